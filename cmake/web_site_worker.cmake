# Writes SITE/service-worker.js from TEMPLATE: the cache named by the content hash of every other
# file of the site folder, and the list of those files (the folder itself, './', first: it is the
# page), without the template's comments. Run by cmake -P at build time, once the site's files
# are made.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(digests "")
# The list goes between the quotes of the template's placeholder string, which are the first
# file's opening quote and the last one's closing quote.
set(quoted "./")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND quoted "', '${file}")
endforeach()
string(SHA256 hash "${digests}")
string(SUBSTRING ${hash} 0 16 hash)
set(DIVESIM_CACHE_NAME divesim-${hash})
set(DIVESIM_SITE_FILES ${quoted})
# The comments are the template's; the site carries the code alone.
file(READ ${TEMPLATE} template)
string(REGEX REPLACE "(^|\n) *//[^\n]*" "" template "${template}")
string(REGEX REPLACE "^\n+" "" template "${template}")
file(CONFIGURE OUTPUT ${SITE}/service-worker.js CONTENT "${template}" @ONLY)
