// Comparing two dives in the page's chart: Compare with… chooses a lesson (a lesson's partner
// first) or a saved log, and Plot then draws the dive so far with it in one chart, as the desktop
// program's --compare does; a log that does not read is said, and the comparison stays as it was.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe } from 'node:test';
import { expectPicture, sharedBrowser, test, withSite } from './harness.mjs';

const browser = sharedBrowser();

const button = (page, name) => page.getByRole('button', { name, exact: true });
const note = (page) => page.locator('.note');

async function expectNote(page, text) {
  await note(page).filter({ hasText: text }).last().waitFor({ state: 'visible' });
}

// The chart that Plot offers, as text; the file name it suggests is dive.svg.
async function plot(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), button(page, 'Plot').click()]);
  assert.equal(download.suggestedFilename(), 'dive.svg');
  return readFile(await download.path(), 'utf8');
}

// The names that head the chart's dives: the texts of its legend, as the chart writes them.
const names = (svg) => [...svg.matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((found) => found[1]);

describe('Compare with…', () => {
  test('a lesson of a pair offers its partner; chosen by the keyboard, Plot draws both dives', async () => {
    await withSite(browser(), { query: '?replay=lessons/deep-then-shallow.keys' }, async ({ page }) => {
      await expectNote(page, 'Replaying deep-then-shallow.keys');
      // Alone, the lesson's chart says where its partner is.
      const alone = await plot(page);
      assert.ok(names(alone).includes('Deep first, then shallow'), 'the lesson is named');
      assert.equal(alone.includes('Shallow first, then deep'), false, 'no second dive yet');
      await expectNote(page, 'Compare with… offers its partner, shallow-then-deep');
      // The dialog opens with the focus on the partner, which Enter chooses.
      await button(page, 'Compare…').click();
      const dialog = page.getByRole('dialog', { name: 'Compare with…' });
      await dialog.waitFor({ state: 'visible' });
      const partner = dialog.getByRole('button', { name: 'Shallow first, then deep (this lesson\'s partner)' });
      await partner.waitFor({ state: 'visible' });
      assert.equal(await page.evaluate(() => document.activeElement.textContent),
        'Shallow first, then deep (this lesson\'s partner)');
      // Tab stays inside the dialog, round to its first button again.
      const stops = await dialog.getByRole('button').count();
      for (let i = 0; i < stops; ++i) {
        await page.keyboard.press('Tab');
        assert.ok(await page.evaluate(() => document.activeElement.closest('dialog') !== null));
      }
      assert.equal(await page.evaluate(() => document.activeElement.textContent),
        'Shallow first, then deep (this lesson\'s partner)');
      await page.keyboard.press('Enter');
      await expectNote(page, 'Plot now draws this dive with Shallow first, then deep, dashed');
      assert.equal(await dialog.isVisible(), false);
      const both = await plot(page);
      // The dive so far solid, its partner dashed, each named.
      assert.ok(names(both).includes('solid: Deep first, then shallow'), 'the dive so far is named');
      assert.ok(names(both).includes('dashed: Shallow first, then deep'), 'its partner is named');
      assert.match(both, /<title>Deep first, then shallow \(solid\) and Shallow first, then deep \(dashed\)<\/title>/);
      // No comparison: the chart is the dive's alone again.
      await button(page, 'Compare…').click();
      await dialog.getByRole('button', { name: 'No comparison' }).click();
      await expectNote(page, 'Plot now draws this dive alone.');
      assert.equal((await plot(page)).includes('Shallow first, then deep'), false);
    });
  });

  test('a saved log is compared from the file chooser; one that does not read is said', async () => {
    await withSite(browser(), {}, async ({ page }) => {
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      // Any lesson can be chosen, not only a partner.
      await button(page, 'Compare…').click();
      const lessons = page.locator('#compare-list button');
      await lessons.first().waitFor({ state: 'visible' });
      assert.equal(await lessons.count(), 10, 'every lesson is listed');
      assert.equal(await lessons.first().textContent(), 'The minutes remaining do not count the ascent');
      await page.keyboard.press('Escape');
      await page.locator('#compare-dialog').waitFor({ state: 'hidden' });
      const mine = 'divesim-key-log 1\npage 1 space\npage 2 down\ntick 40 right\n';
      const files = [
        // [name, text, what the message says]
        ['mine.keys', mine, 'Plot now draws this dive with mine.keys, dashed, in one chart.'],
        ['notes.txt', 'a shopping list\n',
          'notes.txt:1: not a divesim key log: its first line must be \'divesim-key-log 1\'. Plot still draws this dive with mine.keys.'],
        ['huge.keys', `divesim-key-log 1\n${'#'.repeat(1 << 20)}\n`,
          'huge.keys is too large for a key log. Plot still draws this dive with mine.keys.'],
      ];
      for (const [name, text, says] of files) {
        await page.setInputFiles('#compare-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
        await expectNote(page, says);
        // The dive goes on, not replaced by the log.
        await expectPicture(page, ['wait:space']);
      }
      const svg = await plot(page);
      assert.ok(names(svg).includes('solid: dive.keys'), 'the dive so far is named');
      assert.ok(names(svg).includes('dashed: mine.keys'), 'the saved log is named');
      // Without a comparison, a bad file leaves Plot drawing the dive alone, and says so.
      await button(page, 'Compare…').click();
      await button(page, 'No comparison').click();
      await expectNote(page, 'Plot now draws this dive alone.');
      await page.setInputFiles('#compare-file',
        { name: 'old.keys', mimeType: 'text/plain', buffer: Buffer.from('divesim-key-log 7\n') });
      await expectNote(page, 'old.keys:1: version \'7\' of the key log is not known; this divesim reads version 1. Plot draws this dive alone.');
      const alone = await plot(page);
      assert.ok(names(alone).includes('dive.keys'), 'the dive so far, alone');
      assert.equal(alone.includes('mine.keys'), false);
    });
  });
});
