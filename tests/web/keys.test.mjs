// The keyboard of the page in a real browser: each key's effect read back from the canvas and
// compared with the native program's picture after the same keys.
//
// A key that ends a wait (a page or the pause) is queued and taken by a later tick, so keys
// struck at the waits make runs whose every tick is known: the two pages' keys are taken by
// ticks 1 and 2, and a left arrow that ends a pause is taken by the next tick, which pauses again.
// The page's clock stands still unless the test advances it: a tick after a pause waits for its
// turn (at most one period), and one that follows a tick that took a key runs at the start of
// its own turn.
import assert from 'node:assert/strict';
import { describe } from 'node:test';
import {
  advance, expectPicture, expectTurnedOff, period_ms, pressKeypadWithoutNumLock, recordKeyDowns,
  sharedBrowser, strikeAtOnce, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();

describe('keys', () => {
  test('the pages and the dive display are the native pictures after the same keys', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      await page.keyboard.press('ArrowDown');
      // The dive runs its first tick (which takes the space) and, since that tick took a key,
      // its second at once; the third waits for its time.
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:space', 'wait:down', 'tick:3:left']);
    });
  });

  test('cursor and keypad arrows steer; a left arrow that ends the pause pauses again', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await pressKeypadWithoutNumLock(page, 'Numpad2', 'ArrowDown', 40);
      await expectPicture(page, ['wait:down']);
      await pressKeypadWithoutNumLock(page, 'Numpad4', 'ArrowLeft', 37);
      await expectPicture(page, ['wait:down', 'wait:left']);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:down', 'wait:left', 'wait:left']);
      // Up from 2 ft and down again, each followed by a pause.
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowLeft');
      await advance(page, 2 * period_ms);
      await expectPicture(page,
        ['wait:down', 'wait:left', 'wait:left', 'wait:up', 'tick:5:left']);
      await pressKeypadWithoutNumLock(page, 'Numpad8', 'ArrowUp', 38);
      await pressKeypadWithoutNumLock(page, 'Numpad4', 'ArrowLeft', 37);
      await advance(page, 2 * period_ms);
      await expectPicture(page,
        ['wait:down', 'wait:left', 'wait:left', 'wait:up', 'tick:5:left', 'wait:up',
          'tick:7:left']);
      // The right arrow turns the computer off, even from the pause.
      await pressKeypadWithoutNumLock(page, 'Numpad6', 'ArrowRight', 39);
      await advance(page, period_ms);
      await expectTurnedOff(page);
    });
  });

  test('other keys do nothing, keep the page still and the focus where it is', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      const keyDowns = await recordKeyDowns(page);
      // Key as Playwright names it, and as the native renderer does.
      const keys = [
        ['Home', 'home'], ['End', 'end'], ['PageUp', 'pgup'], ['PageDown', 'pgdn'],
        ['Insert', 'ins'], ['Delete', 'del'], ['F1', 'f1'], ['F10', 'f10'], ['Escape', 'esc'],
        ['Enter', 'enter'], ['NumpadEnter', 'enter'], ['Backspace', 'bs'],
        ['KeyQ', 'q'], ['Shift+KeyQ', 'Q'], ['Digit7', '7'], ['Numpad7', '7'], ['Space', 'space'],
        ['Control+KeyA', 'ctrl+a'], ['Alt+KeyA', 'alt+a'], ['F11', null],
      ];
      for (const [name, native] of keys) {
        await expectPicture(page, []);
        if (native === null) {
          // F11 switches full screen and reaches the program not at all: the page still waits.
          await page.keyboard.press(name);
          await page.keyboard.press(name);
          await page.keyboard.press('Space');
          await page.keyboard.press('ArrowLeft');
          await expectPicture(page, ['wait:space', 'wait:left']);
        } else {
          await page.keyboard.press(name);
          await expectPicture(page, [`wait:${native}`]);
          await page.keyboard.press('ArrowLeft');
          await expectPicture(page, [`wait:${native}`, 'wait:left']);
        }
        await page.keyboard.press('ArrowRight');
        await advance(page, period_ms);
        await expectTurnedOff(page);
        await page.keyboard.press('Space');
      }
      assert.ok(await page.evaluate(() => document.activeElement === document.body),
        'a key moved the focus to an element of the page');
      for (const { code, prevented } of await keyDowns()) {
        assert.ok(prevented, `${code} was left to the browser`);
      }
    });
  });

  test('Shift pressed by itself ends a wait and queues nothing', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Shift');
      await expectPicture(page, ['wait:shift']);
      // The left arrow that ends the key-help page is the first key of the dive.
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:shift', 'wait:left']);
      // Shift held over a letter is a capital, not a Shift by itself.
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Shift');
      await page.keyboard.press('Control');
      await page.keyboard.press('Alt');
      await page.keyboard.press('ArrowLeft');
      await advance(page, 2 * period_ms);
      await expectPicture(page, ['wait:shift', 'wait:left', 'wait:A', 'tick:3:left']);
    });
  });

  test('a held key repeats, and each repeat is a press', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      const keyDowns = await recordKeyDowns(page);
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.down('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
      await page.keyboard.down('ArrowLeft');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:space', 'wait:left', 'wait:left']);
      await page.keyboard.down('ArrowLeft');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:space', 'wait:left', 'wait:left', 'wait:left']);
      await page.keyboard.up('ArrowLeft');
      assert.deepEqual((await keyDowns()).map(({ repeat }) => repeat),
        [false, false, true, true]);
    });
  });

  test('the key queue holds 16 keys and drops the rest', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      const pause = ['wait:space', 'wait:left'];
      await expectPicture(page, pause);
      // Twenty keys at once: the first ends the pause, sixteen are queued, four are dropped.
      const keys = [...Array(15).fill('down'), 'left', ...Array(4).fill('down')];
      const prevented = await strikeAtOnce(page, keys);
      assert.ok(prevented.every(Boolean));
      // One tick a period, each taking one key, until the left arrow pauses.
      await advance(page, 20 * period_ms);
      await expectPicture(page, [...pause, `wait:${keys.join(',')}`]);
    });
  });

  test('pause and resume', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
      // A space ends the pause; the dive goes on in its time, until the next left arrow. Tick
      // 3 takes the space at the start of its turn, tick 4 at the start of its own, and from
      // tick 5 on each comes at the end of its turn: after ten periods tick 12 waits for its
      // turn to end, or for a key.
      await page.keyboard.press('Space');
      await advance(page, 10 * period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:space', 'wait:left', 'wait:space', 'tick:12:left']);
    });
  });

  test('the browser keeps its reload and developer-tools keys', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      // Had F5 or F12 reached the program, the first of them would have ended the page.
      assert.deepEqual(await strikeAtOnce(page, ['f5', 'f12']), [false, false]);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
    });
  });

  test('the right arrow turns the computer off; a key or the button starts it afresh', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowRight');
      // Tick 1 descends, tick 2 takes the right arrow.
      await expectTurnedOff(page);
      assert.ok(await page.locator('#screen').isHidden());
      await page.keyboard.press('ArrowRight');
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      // A fresh run: the key that turned it on is not the dive's.
      await expectPicture(page, ['wait:space', 'wait:left']);
      await page.keyboard.press('ArrowRight');
      await advance(page, period_ms);
      await expectTurnedOff(page);
      await page.getByRole('button', { name: 'Turn on' }).click();
      await expectPicture(page, []);
    });
  });
});
