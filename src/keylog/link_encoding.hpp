// A key log as a few URL-safe characters, for the address of a page that replays the dive.
//
// The text is the version digit "2", then the bytes below in base64url (RFC 4648, section 5:
// A-Z a-z 0-9 - _, no padding). For each event in order: its place as an unsigned LEB128 number
// counted from the place before it (page 1 is 0, page 2 is 1, tick N is 2N, pause N is 2N + 1;
// the first event counts from 0), then one byte for the key: 0 for a key going down with no
// text, otherwise 1 + the key's place in named_keys(). A tick held down costs two bytes a key.
// Last come four bytes, the CRC-32 (that of zlib and PNG) of the events' bytes, most significant
// first: a link changed on its way (a character mistyped, a line cut off) says that it is
// damaged instead of replaying some other dive. Version 1, the same without the checksum, still
// reads.
//
// A log with captions is written as version "3": the same, with the captions before the events
// (and under the checksum): their count, then for each its tick counted from the caption
// before it (the first from 0) and the length of its text in bytes, both unsigned LEB128, and
// the text's bytes of UTF-8. A log without captions is written as version 2, as before. The
// link has no bound of its own on its size beyond what the log's rules give: a caption's text
// is at most caption_longest characters (so at most 4 bytes each), and a link whose caption is
// longer is refused as a file with such a caption is.
#pragma once

#include <string>
#include <string_view>

#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {

inline constexpr char link_encoding_version = '2';
inline constexpr char link_encoding_version_with_captions = '3';

std::string encode_key_log_for_link(const KeyLog& log);

// The log in a link, decoded and checked as read_key_log checks a file. Throws the first fault,
// Fault (bad_input), which names the key by its number in the link (LogOrigin::link: "at its key
// 7, ..."), or says what is wrong with the link as a whole; a link of version 2 whose checksum
// does not match says "this link is damaged"; of a caption of version 3 it says which one is
// damaged and how ("the link's caption 2 is damaged: ...").
CheckedKeyLog decode_key_log_from_link(std::string_view text);

}  // namespace divesim
