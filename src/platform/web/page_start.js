// The page's start, run before any other script of the page: what a failure to load or to run
// says on the page, and the page's query read as the program's command line. The build puts this
// file into index.html's first script (so that the one-file page has it too), where it runs as a
// classic script: its top-level names are the page's, read by site_loading.js and page.js.
/* exported divesimLoadFailed, divesimHttpStatus, divesimQuery */

// Scripts run: the message for a browser without them goes.
document.getElementById('no-script').remove();

function divesimMessage(text) {
  document.getElementById('screen').hidden = true;
  document.getElementById('message').hidden = false;
  document.getElementById('message-text').textContent = text;
  document.body.dataset.state = 'failed';
}

// A file of the page that could not be loaded, and why, in plain words.
function divesimLoadFailed(file, why) {
  divesimMessage(`The dive computer could not load ${file}: ${why}.`);
}

function divesimHttpStatus(response) {
  return `the server answered ${response.status} ${response.statusText}`.trim();
}

// A script of the page that did not load: what the server said of it.
window.addEventListener('error', (event) => {
  const script = event.target;
  if (!(script instanceof HTMLScriptElement) || !script.src) {
    return;
  }
  const file = new URL(script.src).pathname.split('/').pop();
  fetch(script.src, { cache: 'no-store' }).then(
    (response) => divesimLoadFailed(file, response.ok ? 'it did not run' :
      divesimHttpStatus(response)),
    () => divesimLoadFailed(file, 'the server did not answer'));
}, true);

// The page's query is the command line: ?speed=100 is --speed=100, ?help is --help; a repeated
// option is the program's to judge, as on the desktop (the last one counts). The options that
// cannot apply in a page are left out, each said in a line once the page runs (notes), and
// ?replay=PATH names a key log of the page's own site, which the page fetches (replay).
const divesimQuery = (() => {
  const inPageInstead = {
    record: 'use Save, which keeps the dive\'s keys as a file',
    screenshot: 'the desktop program writes a replayed dive\'s picture',
    'at-tick': 'the desktop program stops a replayed dive there for its picture, data or chart',
    scale: 'the page fits the picture to the window: use the browser\'s zoom',
    fullscreen: 'use the Full screen button or F11',
    data: 'the desktop program writes a dive\'s data',
    plot: 'the desktop program draws a dive\'s chart',
    lessons: 'the Lessons button lists them',
  };
  const query = { args: [], notes: [], replay: null };
  const said = new Set();
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (Object.hasOwn(inPageInstead, name)) {
      if (!said.has(name)) {
        said.add(name);
        query.notes.push(`?${name} does not apply in a page: ${inPageInstead[name]}.`);
      }
    } else if (name === 'replay') {
      query.replay = value;
    } else {
      query.args.push(value === '' ? `--${name}` : `--${name}=${value}`);
    }
  }
  return query;
})();

// What the program says before it runs (its help and version, a wrong query) shows on the page:
// in the state `state` ('said' for what it prints, 'failed' for its complaints).
function divesimBeforeRunning(text, state) {
  const shown = document.body.dataset.state;
  if (shown === 'loading' || shown === 'said') {
    divesimMessage(`${document.getElementById('message-text').textContent}\n${text}`.trim());
    document.body.dataset.state = state;
  }
}

// The program's JavaScript (emscripten's) takes its arguments and its output from the page's
// Module object.
window.Module = {
  arguments: divesimQuery.args,
  print: (text) => {
    console.log(text);
    divesimBeforeRunning(text, 'said');
  },
  printErr: (text) => {
    console.error(text);
    divesimBeforeRunning(text, 'failed');
  },
};

if (typeof WebAssembly !== 'object') {
  divesimMessage('The dive computer needs a browser with WebAssembly.');
}
