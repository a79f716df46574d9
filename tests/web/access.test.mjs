// The page for keyboard and screen-reader users: Tab and Shift+Tab move the focus through the
// controls, which Enter and Space then activate without the dive seeing them; Escape, or a click
// on the picture, gives the keys back to the dive. The canvas has a name, a live region says the
// screen's text (the pages, then the status rows: a new depth once it has settled, the minutes at
// most every five seconds, never two texts within two seconds), and an automated check finds
// nothing serious on the page in any of its states.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe } from 'node:test';
import {
  advance, expectPicture, expectTurnedOff, period_ms, sharedBrowser, test, withSite,
} from './harness.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const shared = sharedBrowser();

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
const spoken = (page) => page.locator('#spoken').textContent();

// The findings of axe-core on the page as it is now that are serious or critical, as
// "rule: what (where)" texts.
async function seriousFindings(page) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) {
    await page.addScriptTag({ path: axePath });
  }
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations.filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .map(({ id, help, nodes }) => `${id}: ${help} (${nodes.map((node) => node.target).join(', ')})`);
}

describe('keyboard and screen readers', () => {
  test('Tab and Shift+Tab go through the controls, whose focus shows; the dive sees neither', { timeout: 30_000 }, async () => {
    await withSite(shared(), {}, async ({ page }) => {
      await expectPicture(page, []);
      const order = ['lessons-button', 'save', 'load', 'share', 'caption', 'data', 'plot', 'compare',
        'report', 'units', 'full-screen'];
      for (const id of order) {
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), id);
        const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
        assert.notEqual(outline, 'none', `the focus on ${id} does not show`);
      }
      for (const id of order.slice(0, -1).reverse()) {
        await page.keyboard.press('Shift+Tab');
        assert.equal(await focused(page), id);
      }
      // The dive is still on its first page: neither Tab nor Shift ended it.
      await page.keyboard.press('Escape');
      assert.equal(await focused(page), 'BODY');
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
    });
  });

  const activations = [
    ['share', 'Enter', (page) => page.locator('.note').filter({ hasText: 'address now holds this dive' })
      .waitFor({ state: 'visible' })],
    ['save', 'Space', async (page, pressed) => {
      const download = await Promise.all([page.waitForEvent('download'), pressed()]);
      assert.equal(download[0].suggestedFilename(), 'dive.keys');
    }],
    ['full-screen', 'Enter', (page) => page.waitForFunction(() => document.fullscreenElement !== null)],
    // Not paused: the control says to pause first.
    ['caption', 'Space', (page) => page.locator('.note')
      .filter({ hasText: 'A caption is written while the dive is paused' }).waitFor({ state: 'visible' })],
  ];
  for (const [id, key, happens] of activations) {
    test(`${key} on the focused ${id} control activates it and does not reach the dive`, { timeout: 30_000 }, async () => {
      await withSite(shared(), {}, async ({ page }) => {
        await expectPicture(page, []);
        await page.focus(`#${id}`);
        const press = () => page.keyboard.press(key);
        if (key === 'Space' && id === 'save') {
          await happens(page, press);
        } else {
          await press();
          await happens(page);
        }
        await advance(page, period_ms);
        await expectPicture(page, []);
        // A click on the picture gives the keys back.
        await page.mouse.click(200, 100);
        assert.equal(await focused(page), 'BODY');
        await page.keyboard.press('Space');
        await expectPicture(page, ['wait:space']);
      });
    });
  }

  test('the canvas has a name and the page a description', { timeout: 30_000 }, async () => {
    await withSite(shared(), {}, async ({ page }) => {
      await page.getByRole('img', { name: 'The dive computer\'s screen' }).waitFor({ state: 'visible' });
      const description = await page.locator('meta[name="description"]').getAttribute('content');
      assert.match(description, /dive-computer simulator/);
    });
  });

  test('the live region says the pages, then the status rows: a new depth once it has settled, the minutes every five seconds at most, never two texts within two seconds', { timeout: 60_000 }, async () => {
    await withSite(shared(), {}, async ({ page }) => {
      await expectPicture(page, []);
      const firstPage = await spoken(page);
      assert.match(firstPage, /^This is a dive computer based on the U\.S\. NAVY decompression model\. It uses .* The right cursor turns off the computer\. hit the spacebar to continue\.$/);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      await advance(page, 2_000);
      const helpPage = await spoken(page);
      assert.notEqual(helpPage, '');
      assert.notEqual(helpPage, firstPage);
      // Every change of the region from here on, with the page's time of it.
      await page.evaluate(() => {
        window.divesimTestSaid = [];
        const region = document.getElementById('spoken');
        new MutationObserver(() => window.divesimTestSaid.push(
          { at: performance.now(), text: region.textContent }))
          .observe(region, { childList: true, characterData: true, subtree: true });
      });
      const said = () => page.evaluate(() => window.divesimTestSaid);
      await page.keyboard.press('Space');
      await advance(page, 2_000 + period_ms);
      assert.equal(await spoken(page),
        '0 depth in ft. 0 minutes since start of dive. >1000 minutes remaining at depth.');
      // Three simulated minutes in nine seconds: the minutes go by faster than they are said.
      await advance(page, 9_000);
      const running = await said();
      assert.ok(running.length >= 2 && running.length <= 3, JSON.stringify(running));
      for (let i = 1; i < running.length; ++i) {
        assert.ok(running[i].at - running[i - 1].at >= 5_000, JSON.stringify(running));
      }
      // Down held for three seconds, the keyboard repeating it with every tick: the depths are
      // not said while they change.
      await page.keyboard.down('ArrowDown');
      for (let held = 0; held < 3_000; held += period_ms) {
        await advance(page, period_ms);
        await page.keyboard.down('ArrowDown');
      }
      await page.keyboard.up('ArrowDown');
      const holding = await said();
      assert.ok(holding.length - running.length <= 2, JSON.stringify(holding.slice(running.length)));
      // A second after the last change the depth reached is said, once.
      await advance(page, 1_000 + 2 * period_ms);
      const settled = await said();
      assert.equal(settled.length, holding.length + 1, JSON.stringify(settled.slice(running.length)));
      const [, depth] = settled.at(-1).text.match(/^(\d+) depth in ft\. \d+ minutes since start of dive\./);
      assert.ok(Number(depth) > 10, settled.at(-1).text);
      // The pause: said with the rows as they stand, the depth reached.
      await page.keyboard.press('ArrowLeft');
      await advance(page, 2_000);
      assert.match(await spoken(page), new RegExp(`^${depth} depth in ft\\. .* Paused\\.$`));
      const all = await said();
      for (let i = 1; i < all.length; ++i) {
        assert.ok(all[i].at - all[i - 1].at >= 2_000, JSON.stringify(all));
      }
    });
  });

  const states = [
    ['the first page', {}, async () => {}],
    ['the dive display', {}, async (page) => {
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
    }],
    ['a message', {}, async (page) => {
      await page.getByRole('button', { name: 'Share', exact: true }).click();
      await page.locator('.note').waitFor({ state: 'visible' });
    }],
    ['the report', {}, async (page) => {
      await page.getByRole('button', { name: 'Report', exact: true }).click();
      await page.getByRole('dialog', { name: /^Key moments: / }).locator('tbody tr').first().waitFor();
    }],
    ['the caption dialog', {}, async (page) => {
      await page.keyboard.press('Space');
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      // The pause begins at the next tick: until then Caption says to pause first.
      const dialog = page.getByRole('dialog', { name: /^Caption at tick \d+$/ });
      const notPaused = page.locator('.note').filter({ hasText: 'while the dive is paused' });
      while (!await dialog.isVisible()) {
        await page.getByRole('button', { name: 'Caption', exact: true }).click();
        await dialog.or(notPaused).first().waitFor({ state: 'visible' });
        await notPaused.evaluateAll((notes) => notes.forEach((shown) => shown.parentElement.remove()));
      }
      await page.keyboard.type('The first caption.');
    }],
    ['Compare with…', {}, async (page) => {
      await page.getByRole('button', { name: 'Compare…', exact: true }).click();
      await page.getByRole('dialog', { name: 'Compare with…' }).locator('#compare-list button').first()
        .waitFor();
    }],
    ['the computer turned off', {}, async (page) => {
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await expectTurnedOff(page);
    }],
    ['a phone', { context: { viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true } },
      async () => {}],
  ].map(([what, options, reach]) => [what, { ...options, realClock: true }, reach]);
  for (const [what, options, reach] of states) {
    test(`the accessibility check finds nothing serious on ${what}`, { timeout: 30_000 }, async () => {
      await withSite(shared(), options, async ({ page }) => {
        await expectPicture(page, []);
        await reach(page);
        assert.deepEqual(await seriousFindings(page), []);
      });
    });
  }
});
