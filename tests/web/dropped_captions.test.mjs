// A replay taken over in the page: the dive flown from there is another dive, and the replayed
// log's captions beyond the tick it was taken over at go with the rest of the log. Save and Share
// keep those up to that tick, its own too (they were shown), and none after, however far the
// flown dive goes: the log's own and one written at a hold alike.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { advance, openSite, paths, period_ms, sharedBrowser, test, timeout, withSite } from './harness.mjs';

const browser = sharedBrowser();

// Down 2 ft at tick 3, captions at ticks 8 and 20, and nothing more until tick 300.
const log = 'divesim-key-log 1\npage 1 space\npage 2 space\ntick 3 down\n' +
  '# caption tick 8: At tick 8.\n# caption tick 20: At tick 20.\ntick 300 down\n';

let root;
before(async () => {
  root = await mkdtemp(join(tmpdir(), 'divesim-dropped-site-'));
  await cp(paths.site, root, { recursive: true });
  await writeFile(join(root, 'lessons', 'two-captions.keys'), log);
});
after(async () => {
  await rm(root, { recursive: true, force: true });
});

const button = (page, name) => page.getByRole('button', { name, exact: true });
const replayNote = (page) => page.locator('#replay-note');

async function heldAt(page, tick, count) {
  await replayNote(page).filter({ hasText: `paused at tick ${tick} of 300; ${count}` })
    .waitFor({ timeout });
}

async function save(page) {
  const [download] = await Promise.all([page.waitForEvent('download'),
    button(page, 'Save').click()]);
  return readFile(await download.path(), 'utf8');
}

function captionLines(text) {
  return text.split('\n').filter((line) => line.startsWith('# caption'));
}

// Escape where the replay stands held at tick 8; flown on well past tick 20 and paused there,
// the saved log and the shared link keep the caption of tick 8 alone.
async function flyOnAndCheck(page) {
  await page.keyboard.press('Escape');
  await page.locator('#replay').waitFor({ state: 'hidden' });
  await advance(page, 30 * period_ms);
  await page.keyboard.press('ArrowLeft');
  await advance(page, 3 * period_ms);
  const saved = await save(page);
  assert.deepEqual(captionLines(saved), ['# caption tick 8: At tick 8.'], saved);
  const last = saved.trim().split('\n').at(-1);
  const paused = Number(last.match(/^(?:tick|pause) (\d+) left$/)?.[1]);
  assert.ok(paused > 20, `the flown dive was paused at tick ${paused}, not past tick 20:\n${saved}`);

  await button(page, 'Share').click();
  await page.waitForFunction(() => window.location.hash.length > 2);
  const { hash } = new URL(page.url());
  await withSite(browser(), { root, query: hash }, async (other) => {
    await other.page.locator('#replay').waitFor({ state: 'visible' });
    await advance(other.page, 12 * period_ms);
    await replayNote(other.page).filter({ hasText: /^paused at tick 8 of \d+; caption 1 of 1$/ })
      .waitFor({ timeout });
  });
}

describe('a replay taken over in the page', () => {
  test('Escape at a caption: the later caption of the log is not saved nor shared', async () => {
    const { page } = await openSite(browser(), { root, query: '?replay=lessons/two-captions.keys' });
    await page.locator('#replay').waitFor({ state: 'visible' });
    await advance(page, 12 * period_ms);
    await heldAt(page, 8, 'caption 1 of 2');
    await flyOnAndCheck(page);
  });

  test('a caption written at a hold beyond the take-over is not saved nor shared', async () => {
    const { page } = await openSite(browser(), { root, query: '?replay=lessons/two-captions.keys' });
    await page.locator('#replay').waitFor({ state: 'visible' });
    await advance(page, 12 * period_ms);
    await heldAt(page, 8, 'caption 1 of 2');
    await page.keyboard.press('Space');
    await advance(page, 16 * period_ms);
    await heldAt(page, 20, 'caption 2 of 2');
    await button(page, 'Caption').click();
    const dialog = page.getByRole('dialog', { name: 'Caption at tick 20' });
    await dialog.waitFor({ state: 'visible' });
    await page.keyboard.type('Mine at tick 20.');
    await button(page, 'Keep').click();
    await dialog.waitFor({ state: 'hidden' });
    await heldAt(page, 20, 'captions 2 and 3 of 3');
    // Back to the caption of tick 8, and taken over there.
    await page.keyboard.press('PageUp');
    await heldAt(page, 8, 'caption 1 of 3');
    await flyOnAndCheck(page);
  });
});
