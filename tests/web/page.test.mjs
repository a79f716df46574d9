// The page around the program in a real browser: the site's files, the letterbox, full screen,
// the touch keys, pacing and idling, a hidden tab, the failure pages and the one-file page.
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';
import { describe } from 'node:test';
import {
  advance, expectControlsClear, expectPicture, expectTurnedOff, openPage, paths, period_ms,
  sharedBrowser, strikeAtOnce, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();

// Counts, in the page, the timers and animation frames asked for, the pictures painted (the
// moments at which the canvas was painted, one or more rectangles at each) and the pixels
// painted.
function countActivity() {
  window.divesimActivity = { timers: 0, frames: 0, paints: 0, pixels: 0, largest: 0 };
  let paintedAt = null;
  const { setTimeout, requestAnimationFrame } = window;
  window.setTimeout = (...args) => {
    window.divesimActivity.timers += 1;
    return setTimeout(...args);
  };
  window.requestAnimationFrame = (...args) => {
    window.divesimActivity.frames += 1;
    return requestAnimationFrame(...args);
  };
  const { putImageData } = CanvasRenderingContext2D.prototype;
  CanvasRenderingContext2D.prototype.putImageData = function paint(...args) {
    const now = performance.now();
    if (now !== paintedAt) {
      window.divesimActivity.paints += 1;
      paintedAt = now;
    }
    const [image, , , , , width = image.width, height = image.height] = args;
    window.divesimActivity.pixels += width * height;
    window.divesimActivity.largest = Math.max(window.divesimActivity.largest, width * height);
    return putImageData.apply(this, args);
  };
}

const activity = (page) => page.evaluate(() => ({ ...window.divesimActivity }));

describe('page', () => {
  test('the site asks for its own files and nothing else; the title is "Dive computer"', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page, server, messages } = site;
      await expectPicture(page, []);
      // The page, its script and its program; then the service worker, the manifest and the
      // icons, and what the worker keeps: all of them files of the site.
      const files = ['/', ...(await readdir(paths.site, { recursive: true })).map((file) => `/${file}`)];
      for (const file of ['/', '/index.js', '/index.wasm']) {
        assert.ok(server.requests.includes(file), `${file} was not asked for`);
      }
      assert.deepEqual(server.requests.filter((path) => !files.includes(path)), []);
      assert.equal(await page.title(), 'Dive computer');
      assert.ok(await page.locator('#touch').isHidden(), 'touch keys on a desktop');
      assert.deepEqual(messages.filter((message) => message.startsWith('error')), []);
    });
  });

  test('the picture is the largest 4:3 box beside or above the controls, which never cover it', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      const sizes = [
        // Exactly 4:3: the buttons wrap to two rows in a bar, so a column beside the picture
        // takes less off it; the picture is centred in the height it leaves.
        { window: [640, 480], picture: { x: 0, y: 36, width: 544, height: 408 } },
        // Wider: the buttons stand in a column at the right and the picture keeps the full
        // height, moved left as far as the column needs, or centred when it fits the border.
        { window: [1000, 600], picture: { x: 100, y: 0, width: 800, height: 600 } },
        { window: [1920, 1080], picture: { x: 240, y: 0, width: 1440, height: 1080 } },
        // Portrait: the bar fits in the border below the picture, which stays centred.
        { window: [500, 700], picture: { x: 0, y: 162, width: 500, height: 375 } },
        // Small: the smaller buttons in a column would be taller than the window; in a bar below
        // they leave the larger picture.
        { window: [333, 250], picture: { x: 55, y: 0, width: 222, height: 167 } },
      ];
      for (const { window: [width, height], picture } of sizes) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction((want) => {
          const box = document.getElementById('screen').getBoundingClientRect();
          return box.x === want.x && box.y === want.y && box.width === want.width &&
            box.height === want.height;
        }, picture);
        await expectControlsClear(page, `at ${width}x${height}`);
      }
      const look = await page.evaluate(() => ({
        border: getComputedStyle(document.body).backgroundColor,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
      }));
      assert.equal(look.border, 'rgb(0, 0, 170)', 'the border shows colour 0, blue');
      assert.equal(look.rendering, 'pixelated');
      assert.deepEqual(look.scroll, [333, 250], 'the page is no larger than its window');
      // Turned off, the message stands where the picture was, clear of the controls too.
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await expectTurnedOff(page);
      await expectControlsClear(page, 'turned off');
    });
  });

  test('keys neither scroll a page that could scroll nor move the focus', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.evaluate(() => {
        document.body.style.overflow = 'auto';
        document.body.style.height = '5000px';
      });
      for (const key of ['Space', 'PageDown', 'ArrowDown', 'End']) {
        await page.keyboard.press(key);
      }
      const state = await page.evaluate(() => ({
        scrolled: window.scrollY + document.body.scrollTop,
        focus: document.activeElement === document.body,
      }));
      assert.deepEqual(state, { scrolled: 0, focus: true });
    });
  });

  test('full screen by the button, Alt+Enter and F11, with the keys still the program\'s', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      const fullScreen = (on) => page.waitForFunction((want) =>
        (document.fullscreenElement !== null) === want, on);
      await expectPicture(page, []);
      await page.getByRole('button', { name: 'Full screen' }).click();
      await fullScreen(true);
      await expectControlsClear(page, 'in full screen');
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      // The window's keys do not end the key-help page.
      await page.keyboard.press('Alt+Enter');
      await fullScreen(false);
      await page.keyboard.press('F11');
      await fullScreen(true);
      await page.keyboard.press('Alt+Enter');
      await fullScreen(false);
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
    });
  });

  test('on a touch screen the on-screen keys give the texts of their keys', async () => {
    await withSite(browser(), {
      context: { viewport: { width: 400, height: 700 }, hasTouch: true, isMobile: true },
    }, async (site) => {
      const { page } = site;
      const tap = (name) => page.getByRole('button', { name, exact: true }).tap();
      await expectPicture(page, []);
      assert.ok(await page.locator('#touch').isVisible());
      await tap('Continue');
      await expectPicture(page, ['wait:enter']);
      await tap('Deeper');
      await tap('Pause');
      await advance(page, period_ms);
      await expectPicture(page, ['wait:enter', 'wait:down', 'tick:3:left']);
      await tap('Shallower');
      await tap('Pause');
      await advance(page, 2 * period_ms);
      await expectPicture(page,
        ['wait:enter', 'wait:down', 'tick:3:left', 'wait:up', 'tick:5:left']);
      await tap('Turn off');
      await advance(page, period_ms);
      await expectTurnedOff(page);
      assert.ok(await page.locator('#touch').isHidden(), 'touch keys while turned off');
      await tap('Turn on');
      await expectPicture(page, []);
      // The touch keys join the other controls, clear of the picture, upright or on its side.
      for (const [width, height] of [[400, 700], [800, 400], [600, 450]]) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction((want) => window.innerWidth === want, width);
        await expectControlsClear(page, `at ${width}x${height}`);
      }
    });
  });

  test('twenty ticks a second; nothing runs while the program waits', async () => {
    await withSite(browser(), { beforeLoad: countActivity }, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      // Waiting on a page: ten seconds pass with no timer, no frame and no paint.
      const onThePage = await activity(page);
      await advance(page, 10_000);
      assert.deepEqual(await activity(page), onThePage);

      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
      const inThePause = await activity(page);
      await advance(page, 10_000);
      assert.deepEqual(await activity(page), inThePause);

      // A minute of the dive: tick 3 takes the down arrow at the start of its turn, tick 4
      // comes at the start of its own, and from then on one tick a period. The minute ends
      // with tick 1202; the left arrow pauses tick 1203.
      await page.keyboard.press('ArrowDown');
      await advance(page, period_ms + 60_000);
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left', 'wait:down', 'tick:1203:left']);
      const running = await activity(page);
      assert.ok(running.paints - inThePause.paints <= 1201,
        `${running.paints - inThePause.paints} paints for 1201 ticks`);
      assert.equal(running.frames, 0, 'an animation loop ran');
      // Only what changed: a tick changes a status row, a profile point, a bucket's level.
      const perTick = (running.pixels - inThePause.pixels) / 1201;
      assert.ok(perTick < 0.05 * 320 * 200, `${perTick.toFixed(0)} pixels painted a tick`);
    });
  });

  test('at 1000 ticks a second the canvas is painted at most once a display frame', async () => {
    await withSite(browser(), { query: '?speed=1000', beforeLoad: countActivity }, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
      await page.keyboard.press('ArrowDown');
      await advance(page, 1000);
      const before = await activity(page);
      await advance(page, 5000);
      const after = await activity(page);
      // Five seconds, five thousand ticks: some 300 frames of a 60 Hz display.
      assert.ok(after.paints - before.paints <= 5 * 61, `${after.paints - before.paints} paints`);
      assert.ok(after.paints - before.paints >= 5 * 20, `${after.paints - before.paints} paints`);
      await page.keyboard.press('ArrowLeft');
      // Tick 3 takes the down arrow; 6000 ms are 6000 periods of 1 ms.
      await expectPicture(page, ['wait:space', 'wait:left', 'wait:down', 'tick:6002:left']);
    });
  });

  test('after a frozen background tab or a stalled machine the dive goes on, no catching up', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page, context } = site;
      await expectPicture(page, []);
      // Tick 1 takes the space, tick 2 the down arrow; tick 3 waits for its turn.
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowDown');
      // The tab goes to the background and the browser freezes it, as Chromium does with hidden
      // tabs: no timer fires and no script runs until it is woken.
      const other = await context.newPage();
      await other.bringToFront();
      const session = await context.newCDPSession(page);
      await session.send('Page.setWebLifecycleState', { state: 'frozen' });
      await session.send('Page.setWebLifecycleState', { state: 'active' });
      await page.bringToFront();
      // Ten minutes in which no timer of the page fired: tick 3 runs when they are over, late;
      // the schedule starts again from there, so tick 4 is due a period later. Catching up
      // would run twelve thousand ticks here.
      await page.clock.fastForward(10 * 60_000);
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:down', 'tick:4:left']);
      await session.detach();
      await other.close();
    });
  });

  test('a fatal error shows Illegal function call and its cause, on the page and in the console', async () => {
    await withSite(browser(), { root: paths.fatalSite, realClock: true }, async (site) => {
      const { page, messages } = site;
      await page.locator('#message-text').filter({ hasText: 'Illegal function call' })
        .waitFor({ state: 'visible' });
      // The program located row 26: the console's cause says so, on the same line.
      const lines = (await page.locator('#message-text').innerText()).split('\n');
      assert.equal(lines.length, 1, lines.join('\n'));
      assert.match(lines[0], /^Illegal function call: .*row 26/);
      assert.ok(await page.locator('#screen').isHidden());
      assert.ok(messages.some((message) => message.startsWith('error: divesim: Illegal function call: ')),
        messages.join('\n'));
    });
  });

  test('a browser without WebAssembly or JavaScript gets a plain message', async () => {
    await withSite(browser(), {
      realClock: true,
      beforeLoad: () => {
        delete window.WebAssembly;
      },
    }, async (noWasm) => {
      await noWasm.page.getByText('The dive computer needs a browser with WebAssembly.')
        .waitFor({ state: 'visible' });
    });
    await withSite(browser(), {
      realClock: true, context: { javaScriptEnabled: false },
    }, async (noScript) => {
      await noScript.page.getByText('The dive computer needs JavaScript.')
        .waitFor({ state: 'visible' });
    });
  });

  test('the one-file page opens from file://', async () => {
    const { page } = await openPage(browser(),
      { address: pathToFileURL(paths.singleFile).href, realClock: true });
    await expectPicture(page, []);
    await page.keyboard.press('Space');
    await expectPicture(page, ['wait:space']);
  });

  test('a minute that comes within five seconds of the last text said is said when the five seconds are up', async () => {
    await withSite(browser(), {}, async ({ page }) => {
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      // Every change of the live region from here on, with the page's time of it.
      await page.evaluate(() => {
        window.divesimTestSaid = [];
        const region = document.getElementById('spoken');
        new MutationObserver(() => window.divesimTestSaid.push(
          { at: performance.now(), text: region.textContent }))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
      const said = () => page.evaluate(() => window.divesimTestSaid);
      // The key-help page ends, and tick 1 takes the dive to 2 ft: a new depth, said once it has
      // settled and the two seconds after the last text are up.
      await strikeAtOnce(page, ['space', 'down']);
      await advance(page, 2_000 + 2 * period_ms);
      const deeper = (await said()).at(-1);
      assert.match(deeper.text, /^2 depth in ft\. 0 minutes since start of dive\./);
      // Tick 60, three seconds on, makes it a minute: said five seconds after the new depth, not
      // when the minute came.
      const now = await page.evaluate(() => performance.now());
      await advance(page, deeper.at + 5_000 - now - 1);
      assert.equal((await said()).at(-1).text, deeper.text, 'said sooner than five seconds after the last');
      await advance(page, 2 * period_ms + 1);
      const next = (await said()).filter((entry) => entry.at > deeper.at);
      assert.equal(next.length, 1, JSON.stringify(next));
      // The minutes as the screen shows them when said: tick 120 came a second before.
      assert.match(next[0].text, /^2 depth in ft\. 2 minutes since start of dive\./);
      assert.ok(next[0].at - deeper.at <= 5_000 + period_ms,
        `said ${next[0].at - deeper.at} ms after the last`);
    });
  });
});
