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
        ['Insert', 'ins'], ['Delete', 'del'], ['Escape', 'esc'],
        ['Enter', 'enter'], ['NumpadEnter', 'enter'], ['Backspace', 'bs'],
        ['KeyQ', 'q'], ['Shift+KeyQ', 'Q'], ['Digit7', '7'], ['Numpad7', '7'], ['Space', 'space'],
        ['F11', null],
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

  test('while a control has the focus the arrows steer the dive; Tab, Enter, Space and Escape stay with it', async () => {
    await withSite(browser(), {}, async ({ page }) => {
      await expectPicture(page, []);
      const focused = () => page.evaluate(() => document.activeElement.id);
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'lessons-button');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'save');
      // Shift+Tab, a modifier then Tab: neither reaches the dive, still on its first page.
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'save');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'load');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'share');
      await expectPicture(page, []);
      // An arrow is the dive's, and the focus stays on the control.
      await page.keyboard.press('ArrowDown');
      await expectPicture(page, ['wait:down']);
      assert.equal(await focused(), 'share');
      // Enter is the control's: Share, and the dive does not see it.
      await page.keyboard.press('Enter');
      await page.locator('.note').filter({ hasText: 'address now holds this dive' }).first()
        .waitFor({ state: 'visible' });
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:down', 'wait:left']);
      assert.equal(await focused(), 'share');
      // Escape gives the keys back; the arrows are the dive's as before.
      await page.keyboard.press('Escape');
      assert.equal(await focused(), '');
      await strikeAtOnce(page, ['space', 'down', 'left']);
      await advance(page, 3 * period_ms);
      await expectPicture(page, ['wait:down', 'wait:left', 'wait:space,down,left']);
    });
  });

  test('the live region says the pause when it begins and when it ends', async () => {
    await withSite(browser(), {}, async ({ page }) => {
      const spoken = () => page.locator('#spoken').textContent();
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('Space');
      await advance(page, 4 * period_ms);
      await page.keyboard.press('ArrowLeft');
      // The live region says at most one text every two seconds.
      await advance(page, 2_000);
      await page.waitForFunction(() => document.getElementById('spoken').textContent
        .endsWith(' Paused.'));
      assert.match(await spoken(), /^0 depth in ft\. 0 minutes since start of dive\. .* Paused\.$/);
      await page.keyboard.press('Space');
      await advance(page, 2_000);
      await page.waitForFunction(() => document.getElementById('spoken').textContent
        .startsWith('Going on. '));
      assert.match(await spoken(), /^Going on\. 0 depth in ft\. 0 minutes since start of dive\./);
    });
  });

  test('the browser keeps its keys: every one with Ctrl, Alt or Meta, F1 to F10 and F12', async () => {
    // [what, KeyboardEvent fields]
    const browserKeys = [
      ['Ctrl+= (zoom in)', { code: 'Equal', key: '=', ctrlKey: true }],
      ['Ctrl+- (zoom out)', { code: 'Minus', key: '-', ctrlKey: true }],
      ['Ctrl+0 (zoom reset)', { code: 'Digit0', key: '0', ctrlKey: true }],
      ['Ctrl+F (find)', { code: 'KeyF', key: 'f', ctrlKey: true }],
      ['Ctrl+P (print)', { code: 'KeyP', key: 'p', ctrlKey: true }],
      ['Ctrl+L (address bar)', { code: 'KeyL', key: 'l', ctrlKey: true }],
      ['Ctrl+R (reload)', { code: 'KeyR', key: 'r', ctrlKey: true }],
      ['Ctrl+Shift+I (developer tools)', { code: 'KeyI', key: 'I', ctrlKey: true, shiftKey: true }],
      ['Ctrl+Down', { code: 'ArrowDown', key: 'ArrowDown', ctrlKey: true }],
      ['Alt+Left (back)', { code: 'ArrowLeft', key: 'ArrowLeft', altKey: true }],
      ['Alt+Right (forward)', { code: 'ArrowRight', key: 'ArrowRight', altKey: true }],
      ['Alt+D', { code: 'KeyD', key: 'd', altKey: true }],
      ['Meta+R', { code: 'KeyR', key: 'r', metaKey: true }],
      ...['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F12']
        .map((name) => [name, { code: name, key: name }]),
    ];
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      // Had any of them reached the program, the first would have ended the page.
      const prevented = await page.evaluate((keys) => keys.map(([, fields]) => {
        const down = new KeyboardEvent('keydown', { ...fields, bubbles: true, cancelable: true });
        window.dispatchEvent(down);
        window.dispatchEvent(new KeyboardEvent('keyup', { ...fields, bubbles: true,
          cancelable: true }));
        return down.defaultPrevented;
      }), browserKeys);
      assert.deepEqual(browserKeys.map(([what], i) => [what, prevented[i]]).filter(([, kept]) => kept),
        [], 'keys the page kept from the browser');
      await advance(page, 10 * period_ms);
      await expectPicture(page, []);
      // A modifier pressed and released alone is still the page's, and ends a page (a key going
      // down with no text, as Shift alone is for the native program).
      await page.keyboard.press('Control');
      await expectPicture(page, ['wait:shift']);
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:shift', 'wait:left']);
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
