// Every kind of sleep of the program, in the site's program built with Asyncify's checks (the
// checked site): a function on the stack while the program sleeps that Asyncify does not
// instrument traps there at once. A rename that takes a function out of the patterns of
// src/platform/web/CMakeLists.txt fails here, not only in some later, stranger way on the site.
import assert from 'node:assert/strict';
import { before, describe } from 'node:test';
import {
  advance, expectPicture, expectTurnedOff, paths, period_ms, sharedBrowser, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();
before(() => {
  assert.ok(paths.checkedSite, 'the build did not say where the checked site is');
});

// A down arrow that ends page 1 and a left arrow that ends page 2 and pauses tick 2.
const link = '#1AHwBfQ';

// Each case leads the page into its sleeps and back out; the picture after it is the native
// program's after the same keys.
const cases = [
  {
    name: 'the key waits of both pages',
    steps: async (page) => {
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      await page.keyboard.press('ArrowLeft');
    },
    events: ['wait:space', 'wait:left'],
  },
  {
    name: 'the pacer\'s idle wait between ticks, and the pause',
    steps: async (page) => {
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowDown');
      await advance(page, 21 * period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      await page.keyboard.press('ArrowDown');
      await advance(page, 3 * period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
    },
    events: ['wait:space', 'wait:left', 'wait:down', 'tick:23:left', 'wait:left', 'wait:down',
      'tick:27:left'],
  },
  {
    name: 'a replay\'s waits, from a link opened with the page',
    query: link,
    steps: async (page) => {
      await advance(page, 2 * period_ms);
    },
    events: ['wait:down', 'wait:left'],
  },
  {
    name: 'a link put into the address while the dive sleeps: a new run at once',
    steps: async (page) => {
      await page.keyboard.press('Space');
      await page.evaluate((hash) => {
        location.hash = hash;
      }, link);
      await advance(page, 2 * period_ms);
    },
    events: ['wait:down', 'wait:left'],
  },
  {
    name: 'the computer turned off, and turned on by a key and by a link',
    steps: async (page) => {
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await expectTurnedOff(page);
      await page.keyboard.press('Space');
      await expectPicture(page, []);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await expectTurnedOff(page);
      await page.evaluate((hash) => {
        location.hash = hash;
      }, link);
      await advance(page, 2 * period_ms);
    },
    events: ['wait:down', 'wait:left'],
  },
];

describe('sleeps', () => {
  for (const { name, query = '', steps, events } of cases) {
    test(name, async () => {
      await withSite(browser(), { root: paths.checkedSite, query }, async ({ page, messages }) => {
        // A trap shows as an error of the page; say it rather than the picture it left.
        const errors = () => messages.filter((message) => message.startsWith('error'));
        const expectRunning = (fault) => {
          assert.deepEqual(errors(), [], 'the program stopped');
          throw fault;
        };
        if (!query) {
          await expectPicture(page, []).catch(expectRunning);
        }
        await steps(page);
        await expectPicture(page, events).catch(expectRunning);
        assert.deepEqual(errors(), []);
      });
    });
  }
});
