// The page's messages stand over the page and never take the picture's room, whatever they say
// and whatever the window's shape: one line of at most about 200 characters, a long word cut with
// "…", gone by itself after some seconds or at once by its button. Messages that come together
// stand one under another: none hides another.
import assert from 'node:assert/strict';
import { describe } from 'node:test';
import {
  advance, expectPicture, sharedBrowser, test, timeout, withSite,
} from './harness.mjs';

const browser = sharedBrowser();

const pictureBox = (page) => page.evaluate(() => {
  const { x, y, width, height } = document.getElementById('screen').getBoundingClientRect();
  return { x, y, width, height };
});

// The page's messages as shown: their texts and boxes, from the top.
const shownNotes = (page) => page.evaluate(() => {
  const toast = document.getElementById('toast');
  return { hidden: toast.hidden, notes: [...toast.querySelectorAll('.toast-entry')].map((entry) => {
    const { x, y, width, height } = entry.getBoundingClientRect();
    return { text: entry.querySelector('.note').textContent, box: { x, y, width, height } };
  }) };
});
// The one message the page shows.
const shownNote = async (page) => {
  const { hidden, notes } = await shownNotes(page);
  assert.ok(notes.length <= 1, `${notes.length} messages: ${notes.map((note) => note.text)}`);
  return { hidden, ...(notes[0] ?? { text: '' }) };
};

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
          await page.locator('.note').filter({ hasText: says }).waitFor({ state: 'visible' });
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
      await page.locator('.note').waitFor({ state: 'visible' });
      await advance(page, 9_000);
      assert.equal((await shownNote(page)).hidden, false, 'gone before its time');
      await advance(page, 1_000);
      assert.equal((await shownNote(page)).hidden, true, 'still there after ten seconds');
      // A new message starts its own ten seconds, and the same one again starts them afresh,
      // in its place.
      await share.click();
      await page.locator('.note').waitFor({ state: 'visible' });
      await advance(page, 5_000);
      await page.locator('.toast-entry').evaluate((entry) => { entry.dataset.old = ''; });
      await share.click();
      await page.waitForFunction(() => {
        const entries = document.querySelectorAll('#toast .toast-entry');
        return entries.length === 1 && entries[0].dataset.old === undefined;
      }, null, { timeout, polling: 20 }).catch(async () => {
        assert.fail(`not one message in place of the old: ${JSON.stringify(await shownNotes(page))}`);
      });
      await advance(page, 9_000);
      assert.equal((await shownNote(page)).hidden, false, 'the same message again kept its old time');
      await advance(page, 1_000);
      assert.equal((await shownNote(page)).hidden, true, 'still there ten seconds after it came again');
      await share.click();
      await page.locator('.note').waitFor({ state: 'visible' });
      await page.getByRole('button', { name: 'Dismiss the message' }).click();
      assert.equal((await shownNote(page)).hidden, true, 'still there after its button');
      // The button took neither the focus nor the keys.
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
    });
  });

  test('a long message on a phone wraps in at most three rows, with an ellipsis, and a tap shows it whole', { timeout: 30_000 }, async () => {
    // A log of a long name with blanks in it, missing: the message is about 150 characters.
    const name = Array(8).fill('the class notes').join(' ');
    await withSite(browser(), { query: `?replay=${encodeURIComponent(name)}.keys`,
      context: { viewport: { width: 320, height: 568 }, hasTouch: true } }, async ({ page }) => {
      const note = page.locator('.note').filter({ hasText: 'cannot be replayed' });
      await note.waitFor({ state: 'visible' });
      const measure = () => note.evaluate((element) => ({
        text: element.textContent,
        rows: Math.round(element.clientHeight / parseFloat(getComputedStyle(element).lineHeight)),
        cut: element.scrollHeight > element.clientHeight + 1,
        right: element.getBoundingClientRect().right,
        clamp: getComputedStyle(element).webkitLineClamp,
      }));
      const shown = await measure();
      assert.ok(shown.text.length > 140 && shown.text.length <= 200, shown.text);
      assert.match(shown.text, /the server answered 404 Not Found\.$/);
      assert.ok(shown.rows <= 3 && shown.right <= 320, JSON.stringify(shown));
      // Cut short, it says so with an ellipsis (the clamp), and a tap shows the reason.
      assert.ok(shown.cut && shown.clamp === '3', JSON.stringify(shown));
      await note.tap();
      const whole = await measure();
      assert.ok(!whole.cut && whole.rows > 3, JSON.stringify(whole));
    });
  });

  // [what, the page's query, what its messages say, from the top]
  const together = [
    ['an option that does not apply and a replay', '?scale=3&replay=lessons/saw-tooth.keys',
      [/^\?scale does not apply in a page/, /^Replaying \S*saw-tooth\.keys/]],
    ['an option that does not apply, twice, and one that is none', '?scale=2&fast&scale=3',
      [/^\?scale does not apply in a page/, /^'\?fast' is no option of the page/]],
  ];
  for (const [what, query, says] of together) {
    test(`${what}: each message on a line of its own, none hiding another, each going by itself`, { timeout: 30_000 }, async () => {
      await withSite(browser(), { query }, async ({ page }) => {
        for (const text of says) {
          await page.locator('.note').filter({ hasText: text }).waitFor({ state: 'visible' });
        }
        // Still all there a second on.
        await advance(page, 1_000);
        const { notes } = await shownNotes(page);
        assert.equal(notes.length, says.length, notes.map((note) => note.text).join('\n'));
        notes.forEach((note, at) => {
          assert.match(note.text, says[at]);
          assert.ok([...note.text].length <= 201 && !/[\n\r\t]/.test(note.text), note.text);
          assert.ok(at === 0 || note.box.y >= notes[at - 1].box.y + notes[at - 1].box.height,
            `message ${at} overlaps the one above it: ${JSON.stringify(notes)}`);
        });
        // The first one's button takes that one alone.
        await page.locator('.toast-entry').first()
          .getByRole('button', { name: 'Dismiss the message' }).click();
        assert.deepEqual((await shownNotes(page)).notes.map((note) => note.text),
          notes.slice(1).map((note) => note.text));
        // The others go by themselves.
        await advance(page, 9_000);
        const left = (await shownNotes(page)).notes.map((note) => note.text);
        for (const text of says) {
          assert.ok(!left.some((note) => text.test(note)), `${text} still shown: ${left}`);
        }
      });
    });
  }
});

describe('messages at their bounds', () => {
  const shownTexts = async (page) => (await shownNotes(page)).notes.map((note) => note.text);
  // A message of the page's own script whose length the test sets: a ?replay path of another
  // site, refused with its path in the message.
  const refusedSuffix = ' is refused: a page replays key logs of its own site, by a path such as lessons/deco.keys.';
  const refusal = (length) => {
    const start = '?replay=https://example.com/';
    const path = `https://example.com/${'a'.repeat(length - start.length - refusedSuffix.length)}`;
    const text = `?replay=${path}${refusedSuffix}`;
    assert.equal([...text].length, length);
    return { query: `?replay=${path}`, text };
  };
  // [its length, what the page shows of it]
  const lengths = [
    [200, (text) => text],
    [201, (text) => `${[...text].slice(0, 199).join('')}…`],
  ];
  for (const [length, shown] of lengths) {
    test(`a message of ${length} characters shows as ${length === 200 ? 'it is' : '199 and "…"'}`, async () => {
      const { query, text } = refusal(length);
      await withSite(browser(), { query }, async ({ page }) => {
        await page.locator('.note').filter({ hasText: 'is refused' }).waitFor({ state: 'visible' });
        assert.deepEqual(await shownTexts(page), [shown(text)]);
      });
    });
  }

  test('a fourth message takes the place of the oldest, and the newest stays', { timeout: 30_000 }, async () => {
    // Two from the query, then two files that do not read.
    await withSite(browser(), { query: '?scale=3&fast' }, async ({ page }) => {
      await page.locator('.note').filter({ hasText: '\'?fast\' is no option' }).waitFor({ state: 'visible' });
      for (const name of ['third.txt', 'fourth.txt']) {
        await loadFile(name, 'a shopping list\n')(page);
        await page.locator('.note').filter({ hasText: `${name}:1:` }).waitFor({ state: 'visible' });
      }
      const texts = await shownTexts(page);
      assert.equal(texts.length, 3, texts.join('\n'));
      assert.match(texts[0], /^'\?fast' is no option/);
      assert.match(texts[1], /^third\.txt:1: /);
      assert.match(texts[2], /^fourth\.txt:1: /);
    });
  });

  test('a message that says another better keeps the time the other had left', { timeout: 30_000 }, async () => {
    // A clipboard that has the link six seconds after Share.
    const lateClipboard = () => {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
        writeText: () => new Promise((resolve) => setTimeout(resolve, 6_000)),
      } });
    };
    await withSite(browser(), { beforeLoad: lateClipboard }, async ({ page }) => {
      await expectPicture(page, []);
      await page.getByRole('button', { name: 'Share', exact: true }).click();
      await page.locator('.note').filter({ hasText: 'copy it to share' }).waitFor({ state: 'visible' });
      await advance(page, 6_000);
      assert.deepEqual(await shownTexts(page),
        ['The page\'s address now holds this dive, and so does the clipboard.']);
      await advance(page, 3_900);
      assert.equal((await shownTexts(page)).length, 1, 'gone before the first one\'s ten seconds');
      await advance(page, 100);
      assert.deepEqual(await shownTexts(page), [], 'still there ten seconds after Share');
    });
  });
});
