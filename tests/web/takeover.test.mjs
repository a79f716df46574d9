// Keys struck all at once as a replay in the page comes to rest or is taken over: the dive the
// page saves and shares is the dive it showed. Its saved log, replayed natively without a
// window, gives the page's picture after the tick it was left paused in, and its link, opened in
// a new page, replays to the same picture.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import {
  advance, canvasDigest, openSite, paths, period_ms, sharedBrowser, strikeAtOnce, test, timeout,
  withSite,
} from './harness.mjs';

const browser = sharedBrowser();

// Down 2 ft at ticks 3 and 5: the replay comes to rest before tick 6. Down at tick 3 and a pause
// at tick 5: it rests in that pause. A log that plays on to tick 300, captioned at tick 8.
const logs = {
  'rests-before-a-tick': 'divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n' +
    'tick 5 down\n',
  'rests-in-a-pause': 'divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n' +
    'tick 5 left\n',
  'plays-on': 'divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n' +
    '# caption tick 8: Held here.\ntick 300 down\n',
};

let root;
before(async () => {
  root = await mkdtemp(join(tmpdir(), 'divesim-takeover-site-'));
  await cp(paths.site, root, { recursive: true });
  for (const [name, text] of Object.entries(logs)) {
    await writeFile(join(root, 'lessons', `${name}.keys`), text);
  }
});
after(async () => {
  await rm(root, { recursive: true, force: true });
});

const button = (page, name) => page.getByRole('button', { name, exact: true });
const replayNote = (page) => page.locator('#replay-note');

async function expectReplayNote(page, start) {
  await page.waitForFunction((wanted) =>
    document.getElementById('replay-note').textContent.startsWith(wanted), start,
  { timeout, polling: 20 }).catch(async () => {
    assert.fail(`the replay's note says "${await replayNote(page).textContent()}", not "${start}…"`);
  });
}

async function save(page) {
  const [download] = await Promise.all([page.waitForEvent('download'),
    button(page, 'Save').click()]);
  return readFile(await download.path(), 'utf8');
}

// How many of the canvas's pixels differ from the native headless picture after tick `tick` of
// the key log `file` (--replay FILE --screenshot --at-tick TICK).
async function pixelsDifferingFromNative(page, file, tick) {
  const lines = execFileSync(paths.renderKeys, [`replay:${tick}:${file}`],
    { encoding: 'utf8', timeout }).trim().split('\n');
  const palette = lines[0].split(' ').slice(1).map((rgb) => rgb.split(',').map(Number));
  return page.evaluate(({ colours, pixels }) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    for (let i = 0; i < pixels.length; ++i) {
      const [r, g, b] = colours[pixels.charCodeAt(i) - 48];
      if (data[4 * i] !== r || data[4 * i + 1] !== g || data[4 * i + 2] !== b) {
        differ += 1;
      }
    }
    return differ;
  }, { colours: palette, pixels: lines.slice(1).join('') });
}

const keyOf = { down: 'ArrowDown', left: 'ArrowLeft', escape: 'Escape' };

// Each case: the log, the keys struck and how (`atOnce`: in one task of the page, so that the
// program takes them all in one wake; `pressed`: one key press after another, the program
// running between them), and whether they are struck where the replay rests (`end`) or at its
// caption's hold (`hold`).
const cases = [
  { log: 'rests-before-a-tick', keys: ['down', 'down', 'down'], how: 'atOnce', at: 'end' },
  { log: 'rests-before-a-tick', keys: ['left', 'down'], how: 'atOnce', at: 'end' },
  { log: 'rests-before-a-tick', keys: ['left', 'left'], how: 'pressed', at: 'end' },
  { log: 'rests-in-a-pause', keys: ['down', 'down', 'down'], how: 'pressed', at: 'end' },
  { log: 'rests-in-a-pause', keys: ['left', 'down'], how: 'atOnce', at: 'end' },
  { log: 'rests-in-a-pause', keys: ['left', 'left'], how: 'atOnce', at: 'end' },
  { log: 'plays-on', keys: ['escape', 'down', 'down', 'down'], how: 'pressed', at: 'hold' },
];

describe('keys struck at once as a replay ends', () => {
  for (const { log, keys, how, at } of cases) {
    test(`${log}: ${keys.join(' ')} ${how === 'atOnce' ? 'at once' : 'pressed one by one'}`,
      async () => {
        const { page } = await openSite(browser(), { root, query: `?replay=lessons/${log}.keys` });
        await page.locator('#replay').waitFor({ state: 'visible' });
        await advance(page, 12 * period_ms);
        await expectReplayNote(page, at === 'end' ? 'The lesson is over' : 'paused at tick 8');
        if (how === 'atOnce') {
          // Escape stays with the page's controls; the cases strike it one press at a time.
          await strikeAtOnce(page, keys);
        } else {
          for (const key of keys) {
            await page.keyboard.press(keyOf[key]);
          }
        }
        await page.locator('#replay').waitFor({ state: 'hidden' });
        // Fly on: a space for any pause the keys began, some ticks, then a pause to look at.
        for (let i = 0; i < 2; ++i) {
          await advance(page, 10 * period_ms);
          await page.keyboard.press('Space');
        }
        await advance(page, 10 * period_ms);
        await page.keyboard.press('ArrowLeft');
        await advance(page, 3 * period_ms);
        const shown = await canvasDigest(page);

        const text = await save(page);
        const file = join(root, `saved-${log}-${keys.join('-')}-${how}.keys`);
        await writeFile(file, text);
        const last = text.trim().split('\n').at(-1);
        const paused = Number(last.match(/^(?:tick|pause) (\d+) left$/)?.[1]);
        assert.ok(paused > 0, `the saved log does not end in the left arrow: ${text}`);
        assert.equal(await pixelsDifferingFromNative(page, file, paused), 0,
          `the page's picture is not the saved log's after tick ${paused}:\n${text}`);

        // The link replays the same dive, to the same picture, in a new page.
        await button(page, 'Share').click();
        await page.waitForFunction(() => window.location.hash.length > 2);
        const { hash } = new URL(page.url());
        await withSite(browser(), { root, query: hash }, async (other) => {
          await other.page.locator('#replay').waitFor({ state: 'visible' });
          for (let i = 0; i < 4; ++i) {
            // Past the caption the log may keep, then to where the link's dive rests.
            await advance(other.page, 30 * period_ms);
            if ((await replayNote(other.page).textContent()).startsWith('paused')) {
              await other.page.keyboard.press('Space');
            }
          }
          await expectReplayNote(other.page, 'The lesson is over');
          assert.equal(await canvasDigest(other.page), shown,
            `the link replays another dive than the one shown:\n${text}`);
        });
      });
  }
});
