// The page's query is its command line: ?help and ?version show their text, the options that
// cannot apply in a page are said in a line and the page starts as usual, and ?replay=PATH
// replays a key log of the page's own site (an instructor's prepared dive), refusing any other.
// No query leaves the page black or throws.
import assert from 'node:assert/strict';
import { cp, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { after, before, describe } from 'node:test';
import {
  advance, expectPicture, paths, period_ms, sharedBrowser, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// A copy of the site with prepared dives in dives/: one that replays, and one that does not read.
let root;
before(async () => {
  root = await mkdtemp(join(tmpdir(), 'divesim-query-site-'));
  await cp(paths.site, root, { recursive: true });
  await writeFile(join(root, 'dives-down-left.keys'), 'divesim-key-log 1\npage 1 down\npage 2 left\n');
  await cp(join(root, 'dives-down-left.keys'), join(root, 'lessons', 'down-left.keys'));
  await writeFile(join(root, 'lessons', 'notes.txt'), 'a shopping list\n');
  // Key logs of exactly the largest size the page reads (1 MiB), one byte more, and 2 MiB: the
  // same two keys after comment lines that fill them out.
  for (const [name, size] of [['exactly-1mib.keys', largestLog], ['1mib-and-1.keys', largestLog + 1],
    ['2mib.keys', 2 * largestLog]]) {
    await writeFile(join(root, name), paddedLog(size));
  }
});
after(async () => {
  await rm(root, { recursive: true, force: true });
});

// The largest key log the page reads, and a log of `size` bytes whose keys are a down arrow that
// ends page 1 and a left arrow that ends page 2.
const largestLog = 1 << 20;
function paddedLog(size) {
  const head = 'divesim-key-log 1\n';
  const keys = 'page 1 down\npage 2 left\n';
  let fill = size - head.length - keys.length;
  const comments = [];
  while (fill > 0) {
    // Comment lines of 4000 bytes with their newline, the last one of 2 ('#\n') to 4002.
    const length = fill > 4002 ? 4000 : fill;
    comments.push(`#${'x'.repeat(length - 2)}\n`);
    fill -= length;
  }
  const log = head + comments.join('') + keys;
  assert.equal(Buffer.byteLength(log), size);
  return log;
}

const note = (page) => page.locator('.note');
const expectNote = (page, text) => note(page).filter({ hasText: text }).first()
  .waitFor({ state: 'attached' });

// The page as it stands: its state and its message, and the errors nobody caught.
async function shown(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    message: document.getElementById('message').hidden ? '' :
      document.getElementById('message-text').textContent,
    canvas: !document.getElementById('screen').hidden,
  }));
}

// [query, what the page says (a note while the dive runs, or the message in its place), the
// native events its picture shows then (null: no picture, the message instead)]
const cases = [
  // The page's own help: its query, its keys and its controls, not the desktop's command line.
  ['?help', /^The dive computer in a web page\n(?:(?!--)[^])*\?replay=PATH(?:(?!--)[^])*Share/, null],
  ['?h', /^The dive computer in a web page/, null],
  ['?version', /^divesim \d+\.\d+/, null],
  ['?record=dive.keys', '?record does not apply in a page: use Save', []],
  // Names abbreviated as the command line abbreviates them.
  ['?rec=x.keys', '?record does not apply in a page: use Save', []],
  ['?les', '?lessons does not apply in a page: the Lessons button lists them', []],
  ['?full', '?fullscreen does not apply in a page: use the Full screen button or F11', []],
  ['?repl=lessons/down-left.keys', 'The replay is over', ['wait:down', 'wait:left']],
  ['?sp=5&repl=dives-down-left.keys', 'The replay is over', ['wait:down', 'wait:left']],
  ['?rep=lessons/down-left.keys', '\'?rep\' could be ?replay or ?report', []],
  ['?re=x.keys', '\'?re\' could be ?record, ?replay or ?report', []],
  // Seven options a page cannot apply: one message names them all.
  ['?record=a&screenshot=b&at-tick=4&scale=2&fullscreen&data=c&plot=d',
    '?record, ?screenshot, ?at-tick, ?scale, ?fullscreen, ?data and ?plot do not apply in a page',
    []],
  ['?screenshot=dive.png', '?screenshot does not apply in a page', []],
  ['?at-tick=40', '?at-tick does not apply in a page', []],
  ['?scale=3', '?scale does not apply in a page: the page fits the picture to the window', []],
  ['?fullscreen', '?fullscreen does not apply in a page: use the Full screen button or F11', []],
  ['?data=dive.csv', '?data does not apply in a page', []],
  ['?plot=dive.svg', '?plot does not apply in a page', []],
  ['?lessons', '?lessons does not apply in a page: the Lessons button lists them', []],
  ['?scale=2&scale=3&fullscreen', '?scale and ?fullscreen do not apply in a page', []],
  // The instructor's prepared dive, beside the page or in a folder of the site.
  // (Its two keys are over at once: a message says so under the one that said it replays.)
  ['?replay=dives-down-left.keys', 'The replay is over', ['wait:down', 'wait:left']],
  ['?replay=lessons/down-left.keys', 'The replay is over', ['wait:down', 'wait:left']],
  ['?replay=./lessons/../lessons/down-left.keys&speed=5', 'The replay is over',
    ['wait:down', 'wait:left']],
  // A repeated option: the last one counts, as on the desktop.
  ['?replay=missing.keys&replay=dives-down-left.keys', 'The replay is over',
    ['wait:down', 'wait:left']],
  ['?replay=missing.keys', 'missing.keys cannot be replayed: the server answered 404', []],
  ['?replay=lessons/notes.txt', 'notes.txt:1: not a divesim key log', []],
  ['?replay=', '?replay= is refused', []],
  ['?replay=https://example.com/deco.keys', 'is refused: a page replays key logs of its own site', []],
  ['?replay=//example.com/deco.keys', 'is refused', []],
  ['?replay=javascript:alert(1)', 'is refused', []],
  ['?replay=data:text/plain,divesim-key-log%201', 'is refused', []],
  // A backslash that the address reads as a slash: another origin, refused before any fetch.
  ['?replay=/%5Cexample.com/deco.keys', '/\\example.com/deco.keys is refused: a page replays key logs of its own site', []],
  ['?replay=%5C%5Cexample.com/deco.keys', 'is refused', []],
  // The largest log the page reads replays; one byte more, or twice as much, is refused unread.
  ['?replay=exactly-1mib.keys', 'The replay is over', ['wait:down', 'wait:left']],
  ['?replay=1mib-and-1.keys', '1mib-and-1.keys is too large for a key log', []],
  ['?replay=2mib.keys', '2mib.keys is too large for a key log', []],
  // A wrong query: the program's verdict in a note, pointing to ?help, and the page starts
  // without what was wrong.
  ['?speed=abc', '?speed takes a whole number from 1 to 1000, not \'abc\': the page leaves it out; ?help', []],
  ['?speed=100&speed=5000', '?speed takes a whole number from 1 to 1000, not \'5000\'', []],
  ['?no-such-option', '\'?no-such-option\' is no option of the page; ?help lists', []],
  // A name that ends the options (a NUL: '--'), and names that are empty: the dive as usual.
  ['?%00=%ff', 'names no option', []],
  ['?=&&=x', 'A part of the query names no option (\'=x\')', []],
];

// The findings of axe-core on the page as it is now that are serious or critical.
async function seriousFindings(page) {
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations.filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .map(({ id, help, nodes }) => `${id}: ${help} (${nodes.map((node) => node.target).join(', ')})`);
}

describe('the page\'s help', () => {
  for (const [width, height] of [[390, 844], [320, 480], [844, 390]]) {
    test(`?help at ${width} x ${height}: wrapped to the window, reachable by the keyboard where it scrolls`, async () => {
      // The page's own clock: axe-core waits on timers of its own.
      await withSite(browser(), { root, query: '?help', realClock: true,
        context: { viewport: { width, height } } },
        async ({ page }) => {
          await page.locator('#message-text').filter({ hasText: 'Controls:' }).waitFor();
          const box = await page.evaluate(() => {
            const message = document.getElementById('message');
            return { scrollWidth: message.scrollWidth, clientWidth: message.clientWidth,
              scrolls: message.scrollHeight > message.clientHeight,
              textRight: document.getElementById('message-text').getBoundingClientRect().right };
          });
          assert.ok(box.scrollWidth <= box.clientWidth && box.textRight <= width,
            `the help is ${box.scrollWidth} px wide in ${box.clientWidth} (${JSON.stringify(box)})`);
          // As the program prints it, its blank lines between the parts kept.
          assert.match(await page.locator('#message-text').textContent(),
            /A teaching model, not a dive planner\.\n\nThe page's address/);
          assert.deepEqual(await seriousFindings(page), []);
          await page.keyboard.press('Tab');
          assert.equal(await page.evaluate(() => document.activeElement.id), 'message');
          if (box.scrolls) {
            await page.keyboard.press('PageDown');
            await page.waitForFunction(() => document.getElementById('message').scrollTop > 0);
          }
        });
    });
  }
});

describe('the query', () => {
  for (const [query, says, events] of cases) {
    test(query, async () => {
      await withSite(browser(), { root, query }, async ({ page, messages, uncaught }) => {
        if (events === null) {
          await page.locator('#message-text').filter({ hasText: says }).waitFor();
          const { state, message, canvas } = await shown(page);
          assert.ok(!canvas && message.length > 0, `${state}: ${message}`);
        } else {
          if (says !== null) {
            await expectNote(page, says);
          }
          await advance(page, 2 * period_ms);
          await expectPicture(page, events);
          if (events.length === 0) {
            // The page started as usual: its keys are the dive's.
            await page.keyboard.press('Space');
            await expectPicture(page, ['wait:space']);
          }
        }
        assert.deepEqual(uncaught, [], messages.join('\n'));
      });
    });
  }
});
