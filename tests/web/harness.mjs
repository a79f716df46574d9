// What the browser tests share: Debian's Chromium driven headless by playwright-core (one browser
// for each file of tests), the site served on a free loopback port, the page's clock under the
// test's control, the native screen code's picture for the same keys to compare the canvas with,
// and a time limit for every test and every wait, a failure saying what the pages showed.
//
// The build tells where things are (ctest sets these):
//   DIVESIM_SITE_DIR        the three-file site          DIVESIM_SINGLE_FILE  the one-file page
//   DIVESIM_FATAL_SITE_DIR  a page that fails at once    DIVESIM_RENDER_KEYS  the native renderer
//   DIVESIM_CHECKED_SITE_DIR  the site's program with Asyncify's checks
//   DIVESIM_FAILURE_DIR       where a failing test's screenshots go (default: a temporary folder)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test as nodeTest } from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/static_server.mjs';

export const paths = {
  site: process.env.DIVESIM_SITE_DIR,
  singleFile: process.env.DIVESIM_SINGLE_FILE,
  fatalSite: process.env.DIVESIM_FATAL_SITE_DIR,
  checkedSite: process.env.DIVESIM_CHECKED_SITE_DIR,
  renderKeys: process.env.DIVESIM_RENDER_KEYS,
  dataReference: process.env.DIVESIM_DATA_REFERENCE,
};
export function where(name) {
  assert.ok(paths[name], `the build did not say where ${name} is`);
  return paths[name];
}

// Time limits: every wait on the page is on what it shows and gives up after `timeout`, every
// test after `testTimeout`. Both grow on a loaded machine (the load per processor when the file
// starts, up to four times), or by DIVESIM_TIME_SCALE when it is set.
const timeScale = Number(process.env.DIVESIM_TIME_SCALE) ||
  Math.min(4, Math.max(1, Math.ceil(loadavg()[0] / availableParallelism())));
export const timeout = 5_000 * timeScale;
export const testTimeout = 30_000 * timeScale;
// One tick of the page's default pace, 20 ticks per second.
export const period_ms = 50;

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'],
    { encoding: 'utf8' }).trim();
}

// The sites open now, each with what describes it when a test fails.
const openSites = new Set();

// What a site shows, for a failing test's message: the page's state and text, the last of its
// console's messages and a screenshot's path. Bounded in time itself: the page may be stuck.
async function describeSite(site, label) {
  const lines = [];
  const bounded = (promise) => Promise.race([promise, new Promise((_, failed) =>
    setTimeout(() => failed(new Error('no answer within 2 s')), 2000))]);
  try {
    const shown = await bounded(site.page.evaluate(() => ({
      state: document.body.dataset.state,
      text: document.body.innerText.replace(/\s+/g, ' ').trim().slice(0, 400),
      address: location.href,
    })));
    lines.push(`  the page (${shown.address}) is ${shown.state}, and says: ${shown.text || 'nothing'}`);
  } catch (error) {
    lines.push(`  the page does not answer: ${error.message}`);
  }
  try {
    const folder = process.env.DIVESIM_FAILURE_DIR ?? join(tmpdir(), 'divesim-browser-failures');
    mkdirSync(folder, { recursive: true });
    const path = join(folder, `${label.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 80)}.png`);
    await bounded(site.page.screenshot({ path, timeout: 2000 }));
    lines.push(`  its screenshot: ${path}`);
  } catch (error) {
    lines.push(`  no screenshot: ${error.message}`);
  }
  const { messages } = site;
  lines.push(messages.length === 0 ? '  its console said nothing' :
    `  its console said${messages.length > 20 ? ` (the last 20 of ${messages.length})` : ''}:`);
  lines.push(...messages.slice(-20).map((message) => `    ${message.slice(0, 300)}`));
  return lines.join('\n');
}

// A browser test: node's test, with its own time limit, and a failure that says what every site
// still open showed. Call as node's test(name, [options], body).
export function test(name, ...rest) {
  const body = rest.pop();
  const options = rest[0] ?? {};
  const limit = options.timeout ?? testTimeout;
  nodeTest(name, { ...options, timeout: limit + 10_000 }, async (context) => {
    let timer;
    const expired = new Promise((_, failed) => {
      timer = setTimeout(() => failed(new Error(`the test took longer than ${limit} ms`)), limit);
    });
    const run = body(context);
    run.catch(() => {});  // what it says after the time is up is no longer heard
    try {
      await Promise.race([run, expired]);
    } catch (error) {
      const reports = [];
      for (const site of openSites) {
        reports.push(await describeSite(site, `${name}-${reports.length + 1}`));
      }
      if (reports.length > 0) {
        error.message += `\n${reports.join('\n')}`;
      }
      throw error;
    } finally {
      clearTimeout(timer);
      for (const site of [...openSites]) {
        await site.close();
      }
    }
  });
}

// Once every test of the file is over, whatever still keeps node running would hold the file's
// process until ctest's time-out: a site left open (its server listening) by a test not run
// through test() above is closed, and if node still has not ended in a while, the file fails
// there, naming what holds it.
after(async () => {
  await Promise.race([Promise.all([...openSites].map((site) => site.close())),
    new Promise((done) => setTimeout(done, timeout).unref())]);
  setTimeout(() => {
    const held = process.getActiveResourcesInfo().filter((kind) => kind !== 'TTYWrap');
    process.stderr.write(`harness: the tests are over, but node has not ended: it is held by ${
      held.join(', ') || 'nothing it names'}\n`);
    process.exit(1);
  }, 2 * timeout).unref();
});

// The browser the tests of a file share: launched before the first, closed after the last.
// Returns a function that gives it.
export function sharedBrowser() {
  let browser = null;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  return () => {
    assert.ok(browser, 'the browser did not start');
    return browser;
  };
}

export async function launchBrowser() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return chromium.launch({ executablePath: chromiumPath(), args, timeout });
}

// A page in a context of its own, its console's messages and errors collected in .messages (and
// the errors nobody caught in .uncaught as well), and
// a close() for both: a failing test says what it showed. The page's clock is stopped at a fixed
// time unless `realClock`: time passes for the program only when the test calls advance().
// `beforeLoad` runs in the page before any of its scripts, after the clock is installed.
// `address` is what the page opens, if anything.
export async function openPage(browser, { address = null, context = {}, realClock = false,
  beforeLoad = null, onClose = async () => {} } = {}) {
  const browserContext = await browser.newContext({ viewport: { width: 640, height: 480 },
    ...context });
  const page = await browserContext.newPage();
  page.setDefaultTimeout(timeout);
  const messages = [];
  const uncaught = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => {
    messages.push(`error: ${error.message}`);
    uncaught.push(error.message);
  });
  const site = {
    page, messages, uncaught, context: browserContext,
    close: async () => {
      if (openSites.delete(site)) {
        await browserContext.close();
        await onClose();
      }
    },
  };
  openSites.add(site);
  if (!realClock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  if (beforeLoad) {
    await page.addInitScript(beforeLoad);
  }
  if (address) {
    await page.goto(address);
  }
  return site;
}

// A page of the site (served from `root` on a free loopback port) opened with `query` after its
// address, as openPage opens it. The server's .requests lists what the page asked for.
export async function openSite(browser, { root = where('site'), query = '', ...options } = {}) {
  const server = await serve(root);
  const site = await openPage(browser, { ...options, onClose: server.close });
  site.server = server;
  await site.page.goto(server.url + query);
  return site;
}

// Opens the site as openSite does, runs `use` with it and closes it; a site that failed stays
// open for the test to say what it showed, and closes at the test's end.
export async function withSite(browser, options, use) {
  const site = await openSite(browser, options);
  const result = await use(site);
  await site.close();
  return result;
}

// Lets `ms` of the page's time pass, firing its timers in order.
export async function advance(page, ms) {
  await page.clock.runFor(ms);
}

// The native program's picture after the scripted keys (see render_keys.cpp for the events).
export function nativePicture(events) {
  const lines = execFileSync(where('renderKeys'), events, { encoding: 'utf8', timeout })
    .trim().split('\n');
  assert.notEqual(lines[0], 'ended', `the native run ended before a wait: ${events.join(' ')}`);
  const palette = lines[0].split(' ').slice(1).map((rgb) => rgb.split(',').map(Number));
  return { palette, pixels: lines.slice(1).join('') };
}

// The canvas in colour numbers by `palette`, or null while it is not shown; '?' where a pixel
// has a colour outside the palette.
function canvasPixels(palette) {
  const canvas = document.getElementById('screen');
  if (canvas.hidden || document.body.dataset.state !== 'running') {
    return null;
  }
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 4) {
    const index = palette.findIndex(([r, g, b]) => data[i] === r && data[i + 1] === g &&
      data[i + 2] === b && data[i + 3] === 255);
    text += index < 0 ? '?' : String(index);
  }
  return text;
}

function firstDifference(expected, actual) {
  if (actual === null) {
    return 'the canvas is not shown';
  }
  let count = 0;
  let first = -1;
  for (let i = 0; i < expected.length; ++i) {
    if (expected[i] !== actual[i]) {
      count += 1;
      if (first < 0) {
        first = i;
      }
    }
  }
  if (count === 0) {
    return 'no difference';
  }
  const column = first % 320;
  const row = Math.floor(first / 320);
  return `${count} pixels differ, the first at column ${column}, row ${row}: ` +
    `native ${expected[first]}, page ${actual[first]}`;
}

// Waits until the canvas shows exactly the native picture for `events`, pixel by pixel and in
// the palette's exact colours; fails with the first differing pixel otherwise.
export async function expectPicture(page, events) {
  const expected = nativePicture(events);
  const shows = ({ palette, pixels }) => {
    const canvas = document.getElementById('screen');
    if (canvas.hidden || document.body.dataset.state !== 'running') {
      return false;
    }
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < pixels.length; ++i) {
      const [r, g, b] = palette[pixels.charCodeAt(i) - 48];
      if (data[4 * i] !== r || data[4 * i + 1] !== g || data[4 * i + 2] !== b ||
          data[4 * i + 3] !== 255) {
        return false;
      }
    }
    return true;
  };
  try {
    await page.waitForFunction(shows, expected, { timeout, polling: 20 });
  } catch {
    const actual = await page.evaluate(canvasPixels, expected.palette);
    assert.fail(`the canvas does not show the native picture after ${events.join(' ') ||
      'no keys'}: ${firstDifference(expected.pixels, actual)}`);
  }
}

// A digest of the canvas's pixels as the page shows them (FNV-1a over the RGBA bytes): equal
// pictures, equal digests.
export async function canvasDigest(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0x811c9dc5;
    for (const byte of data) {
      hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
    }
    return hash;
  });
}

// The page's controls that cover the picture (or the message in its place) or stand outside the
// window, as "id: x,y widthxheight" texts; none on a page laid out right. Runs in the page.
function misplacedControls() {
  const screen = document.getElementById('screen');
  const picture = (screen.hidden ? document.getElementById('message') : screen)
    .getBoundingClientRect();
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
    b.top < a.bottom;
  // A bar of controls cut short scrolls: its buttons count where it shows them, and the bar
  // itself stands clear of the picture and inside the window.
  const controls = document.getElementById('controls');
  const bar = controls.getBoundingClientRect();
  const inBar = (box) => DOMRect.fromRect({ x: Math.max(box.left, bar.left),
    y: Math.max(box.top, bar.top),
    width: Math.min(box.right, bar.right) - Math.max(box.left, bar.left),
    height: Math.min(box.bottom, bar.bottom) - Math.max(box.top, bar.top) });
  const shown = [...document.querySelectorAll('#controls button')]
    .filter((element) => element.getClientRects().length > 0);
  return [...(shown.length > 0 ? [[controls, bar]] : []),
    ...shown.map((element) => [element, inBar(element.getBoundingClientRect())])
      .filter(([, box]) => box.width > 0 && box.height > 0)]
    .filter(([, box]) => overlaps(box, picture) || box.left < 0 || box.top < 0 ||
      box.right > window.innerWidth || box.bottom > window.innerHeight)
    .map(([element, box]) => `${element.id}: ${box.x},${box.y} ${box.width}x${box.height}`);
}

// Waits until none of the page's controls covers the picture or stands outside the window (the
// page lays itself out again after a resize); fails with those that do otherwise.
export async function expectControlsClear(page, situation) {
  try {
    await page.waitForFunction(`(${misplacedControls})().length === 0`, null,
      { timeout, polling: 20 });
  } catch {
    assert.fail(`controls misplaced ${situation}: ${(await page.evaluate(misplacedControls)).join('; ')}`);
  }
}

// Waits until the page says the computer is off.
export async function expectTurnedOff(page) {
  await page.locator('#message-text').filter({ hasText: 'The dive computer is turned off.' })
    .waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'off');
}

// KeyboardEvent fields of the keys the tests strike by name.
const events = {
  up: { code: 'ArrowUp', key: 'ArrowUp' },
  down: { code: 'ArrowDown', key: 'ArrowDown' },
  left: { code: 'ArrowLeft', key: 'ArrowLeft' },
  right: { code: 'ArrowRight', key: 'ArrowRight' },
  space: { code: 'Space', key: ' ' },
  enter: { code: 'Enter', key: 'Enter' },
  f5: { code: 'F5', key: 'F5' },
  f12: { code: 'F12', key: 'F12' },
};

// Strikes the keys one after the other within one task of the page, so that the program runs
// only once they are all queued, as keys typed faster than it takes them.
export async function strikeAtOnce(page, names) {
  const strokes = names.map((name) => {
    assert.ok(events[name], `no key named ${name}`);
    return events[name];
  });
  return page.evaluate((list) => list.map(({ code, key }) => {
    const down = new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true });
    window.dispatchEvent(down);
    window.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true,
      cancelable: true }));
    return down.defaultPrevented;
  }), strokes);
}

// A key of the numeric keypad as Chromium reports it with Num Lock off: the keypad's code, the
// cursor key's meaning.
export async function pressKeypadWithoutNumLock(page, code, key, virtualKeyCode) {
  const session = await page.context().newCDPSession(page);
  for (const type of ['rawKeyDown', 'keyUp']) {
    await session.send('Input.dispatchKeyEvent',
      { type, code, key, windowsVirtualKeyCode: virtualKeyCode, location: 3 });
  }
  await session.detach();
}

// Records, for every keydown that reaches the window, its code, whether it repeats and whether
// the page kept the browser from acting on it.
export async function recordKeyDowns(page) {
  await page.evaluate(() => {
    window.divesimTestKeys = [];
    window.addEventListener('keydown', (event) => window.divesimTestKeys.push(
      { code: event.code, repeat: event.repeat, prevented: event.defaultPrevented }));
  });
  return () => page.evaluate(() => window.divesimTestKeys);
}
