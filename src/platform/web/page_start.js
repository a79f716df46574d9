// The page's start, run before any other script of the page: what a failure to load or to run
// says on the page, and the page's query read as the program's command line. The build puts this
// file into index.html's first script (so that the one-file page has it too), where it runs as a
// classic script: its top-level names are the page's, read by site_loading.js and page.js.
/* exported divesimLoadFailed, divesimHttpStatus */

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

// A script of the page that did not load: what the server said of it. One that loaded but did
// not run (a host's HTML page answered in its place, a file cut short) says so too, while the
// page still loads: its error comes to the window, with the script's address.
window.addEventListener('error', (event) => {
  const script = event.target;
  if (script === window && event.filename && document.body.dataset.state === 'loading') {
    const file = new URL(event.filename).pathname.split('/').pop();
    divesimLoadFailed(file, `it did not run (${event.message})`);
    return;
  }
  if (!(script instanceof HTMLScriptElement) || !script.src) {
    return;
  }
  const file = new URL(script.src).pathname.split('/').pop();
  fetch(script.src, { cache: 'no-store' }).then(
    (response) => divesimLoadFailed(file, response.ok ? 'it did not run' :
      divesimHttpStatus(response)),
    () => divesimLoadFailed(file, 'the server did not answer'));
}, true);

// The page's query is the command line: ?speed=100 is --speed=100, ?help is --help. The program
// reads each name by the command line's rules (?sp=100 is --speed=100), says what a page cannot
// apply once the page runs, and fetches the key log ?replay=PATH names.
const divesimQuery = {
  args: [...new URLSearchParams(location.search)].map(([name, value]) =>
    (value === '' ? `--${name}` : `--${name}=${value}`)),
};

// What the program says before it runs (its help and version, a wrong query) shows on the page:
// in the state `state` ('said' for what it prints, 'failed' for its complaints).
// What it prints is a text to read, which may scroll: the box takes the focus from the keyboard
// (Tab), and the arrows then scroll it.
function divesimBeforeRunning(text, state) {
  const shown = document.body.dataset.state;
  if (shown === 'loading' || shown === 'said') {
    // Line by line, blank lines kept.
    const before = shown === 'loading' ? '' :
      `${document.getElementById('message-text').textContent}\n`;
    divesimMessage(`${before}${text}`);
    document.body.dataset.state = state;
    const message = document.getElementById('message');
    if (state === 'said') {
      message.tabIndex = 0;
      message.setAttribute('role', 'region');
      message.setAttribute('aria-label', 'What the dive computer says');
    }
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
