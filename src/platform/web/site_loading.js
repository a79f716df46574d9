// The three-file site's part of the page's start, run before the program's own JavaScript (the
// one-file page has nothing to fetch, and opens from file:// without any of this). It fetches
// the program, index.wasm, itself, so that a failure says on the page what could not be loaded
// and why; and it offers the site as an app that opens with no network: the manifest, the icon,
// and the service worker that keeps the site's files.
Module['instantiateWasm'] = (imports, receive) => {
  const file = 'index.wasm';
  const failed = (why) => divesimLoadFailed(file, why);
  fetch(file, { credentials: 'same-origin' }).then((response) => {
    if (!response.ok) {
      failed(divesimHttpStatus(response));
      return;
    }
    response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports).then(
      (result) => receive(result.instance, result.module),
      (error) => failed(`it is not the dive computer's program (${error.message})`)),
    () => failed('its download broke off'));
  }, () => failed('the server did not answer'));
  return {};
};

for (const [rel, href, type] of [['icon', 'icon.svg', 'image/svg+xml'],
  ['manifest', 'manifest.webmanifest', 'application/manifest+json']]) {
  const link = document.querySelector(`link[rel="${rel}"]`) || document.createElement('link');
  Object.assign(link, { rel, href, type });
  document.head.append(link);
}

if (navigator.serviceWorker) {
  navigator.serviceWorker.register('service-worker.js').catch((error) => {
    console.warn(`The page works online only: ${error.message}`);
  });
}

// The site carries its lessons beside the page (lessons/index.json): the Lessons control lists
// them.
window.divesimSiteHasLessons = true;
