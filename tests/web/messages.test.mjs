// The page's messages stand over the page and never take the picture's room, whatever they say
// and whatever the window's shape: one line of at most about 200 characters, a long word cut with
// "…", gone by itself after some seconds or at once by its button.
import assert from 'node:assert/strict';
import { describe } from 'node:test';
import { advance, expectPicture, sharedBrowser, test, withSite } from './harness.mjs';

const browser = sharedBrowser();

const pictureBox = (page) => page.evaluate(() => {
  const { x, y, width, height } = document.getElementById('screen').getBoundingClientRect();
  return { x, y, width, height };
});

// The page's message as shown: its text, and its box.
const shownNote = (page) => page.evaluate(() => {
  const toast = document.getElementById('toast');
  const { x, y, width, height } = toast.getBoundingClientRect();
  return { text: document.getElementById('note').textContent, hidden: toast.hidden,
    box: { x, y, width, height } };
});

// What makes the page say something long.
const loadFile = (name, text) => async (page) => {
  await page.setInputFiles('#log-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
};
const causes = [
  // A bad key name of 900 KB in a loaded file.
  ['a 900 KB key name', loadFile('long.keys', `divesim-key-log 1\npage 1 ${'x'.repeat(900_000)}\n`),
    /^long\.keys:2: /],
  // One within the longest line a key log may have.
  ['a 4000-character key name', loadFile('long.keys', `divesim-key-log 1\npage 1 ${'y'.repeat(4000)}\n`),
    /^long\.keys:2: .*'y+…'/],
  // A file name of a thousand characters, in a file that does not read.
  ['a 1000-character file name', loadFile(`${'n'.repeat(996)}.txt`, 'a shopping list\n'),
    /^n+…/],
  // The Share button's note.
  ['the Share note', (page) => page.getByRole('button', { name: 'Share', exact: true }).click(),
    /address now holds this dive/],
];
const windows = [
  ['a desktop window', { viewport: { width: 640, height: 480 } }],
  ['a phone on its side', { viewport: { width: 800, height: 360 }, hasTouch: true, isMobile: true }],
  ['a phone upright', { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true }],
];

describe('messages', () => {
  for (const [windowName, context] of windows) {
    for (const [what, cause, says] of causes) {
      test(`${what} in ${windowName}: one short line over the page, the picture as it was`, { timeout: 30_000 }, async () => {
        await withSite(browser(), { context }, async ({ page }) => {
          await expectPicture(page, []);
          const picture = await pictureBox(page);
          await cause(page);
          await page.locator('#note').filter({ hasText: says }).waitFor({ state: 'visible' });
          const note = await shownNote(page);
          assert.ok([...note.text].length <= 201, `${[...note.text].length} characters`);
          assert.ok(!/[\n\r\t]/.test(note.text), 'more than one line');
          assert.deepEqual(await pictureBox(page), picture, 'the message moved or shrank the picture');
          // Inside the window, and small enough to leave most of the picture to be seen.
          const [innerWidth, innerHeight] = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
          assert.ok(note.box.x >= 0 && note.box.y >= 0 && note.box.x + note.box.width <= innerWidth &&
            note.box.y + note.box.height <= innerHeight, JSON.stringify(note.box));
          assert.ok(note.box.height <= 80, `the message is ${note.box.height} px tall`);
          await expectPicture(page, []);
        });
      });
    }
  }

  test('a message goes by itself after ten seconds, or at once by its button', { timeout: 30_000 }, async () => {
    await withSite(browser(), {}, async ({ page }) => {
      await expectPicture(page, []);
      const share = page.getByRole('button', { name: 'Share', exact: true });
      await share.click();
      await page.locator('#note').waitFor({ state: 'visible' });
      await advance(page, 9_000);
      assert.equal((await shownNote(page)).hidden, false, 'gone before its time');
      await advance(page, 1_000);
      assert.equal((await shownNote(page)).hidden, true, 'still there after ten seconds');
      // A new message starts its own ten seconds.
      await share.click();
      await page.locator('#note').waitFor({ state: 'visible' });
      await page.getByRole('button', { name: 'Dismiss the message' }).click();
      assert.equal((await shownNote(page)).hidden, true, 'still there after its button');
      // The button took neither the focus nor the keys.
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
    });
  });
});
