// Writing captions in the page: while the dive is paused, the Caption control asks for the text
// in a dialog and keeps it at the paused tick; Save writes it into the key log, and Share
// carries it in the link (version 3), whose replay has it too.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe } from 'node:test';
import {
  advance, canvasDigest, expectPicture, openSite, paths, period_ms, sharedBrowser, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();

const button = (page, name) => page.getByRole('button', { name, exact: true });
const note = (page) => page.locator('.note');

async function expectNote(page, text) {
  await note(page).filter({ hasText: text }).last().waitFor({ state: 'visible' });
}

// The key log the page's Save button offers, as text.
async function save(page) {
  const [download] = await Promise.all([page.waitForEvent('download'),
    button(page, 'Save').click()]);
  return readFile(await download.path(), 'utf8');
}

// The lines of a key log that are events: no comments, no blank lines.
function eventLines(text) {
  return text.split('\n').map((line) => line.replace(/#.*/, '').trim()).filter(Boolean).slice(1);
}

function captionLines(text) {
  return text.split('\n').filter((line) => line.startsWith('# caption'));
}

describe('captions written in the page', () => {
  test('Caption while paused: Save writes it at the paused tick, Share carries it', async () => {
    const first = await openSite(browser());
    const { page } = first;
    await expectPicture(page, []);
    await page.keyboard.press('Shift');
    await page.keyboard.press('Space');
    await advance(page, 10 * period_ms);
    // While the dive runs there is no moment to caption: the control says to pause first.
    await button(page, 'Caption').click();
    await expectNote(page, 'A caption is written while the dive is paused');
    assert.equal(await page.locator('#caption-dialog').isVisible(), false);

    await page.keyboard.press('ArrowLeft');
    await advance(page, 2 * period_ms);
    const paused = await canvasDigest(page);
    // From the keyboard: the control has the focus, Enter opens the dialog, the focus in its text.
    await button(page, 'Caption').focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: /^Caption at tick \d+$/ });
    await dialog.waitFor({ state: 'visible' });
    const tick = Number((await dialog.getByRole('heading').textContent()).match(/\d+/)[0]);
    assert.ok(tick >= 5 && tick <= 14, `paused at tick ${tick}`);
    const text = page.getByRole('textbox', { name: 'The caption\'s text' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'caption-text');

    // One character too many is said in the dialog, which stays open.
    await text.fill('x'.repeat(301));
    await page.keyboard.press('Enter');
    await page.getByRole('alert').filter({ hasText: 'a caption of 301 characters; one may have at most 300' })
      .waitFor({ state: 'visible' });
    assert.equal(await dialog.isVisible(), true);

    // Typed keys are the dialog's: none reaches the paused dive, which would end the pause.
    await text.fill('');
    const caption = 'The dive paused here \u2014 look at the buckets.';
    await page.keyboard.type(`  ${caption}`);
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'hidden' });
    await expectNote(page, `The caption is kept at tick ${tick}`);

    // Another, cancelled by Escape, keeps nothing.
    await button(page, 'Caption').click();
    await dialog.waitFor({ state: 'visible' });
    await page.keyboard.type('Not this one.');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    await advance(page, 5 * period_ms);
    assert.equal(await canvasDigest(page), paused, 'the dive went on while it was captioned');

    const saved = await save(page);
    assert.deepEqual(captionLines(saved), [`# caption tick ${tick}: ${caption}`]);
    assert.ok(saved.includes(`\ntick ${tick} left\n# caption tick ${tick}: ${caption}\n`), saved);
    assert.equal(eventLines(saved).at(-1), `tick ${tick} left`);

    // Share: a link of version 3, whose replay in another page has the caption and the picture.
    await button(page, 'Share').click();
    await expectNote(page, 'address now holds this dive');
    const { hash } = new URL(page.url());
    assert.match(hash, /^#3[A-Za-z0-9_-]+$/);
    const second = await openSite(browser(), { query: hash });
    await expectNote(second.page, 'Replaying the dive in this page\'s address');
    await advance(second.page, 30 * period_ms);
    await expectNote(second.page, 'The replay is over');
    assert.equal(await canvasDigest(second.page), paused);
    const again = await save(second.page);
    assert.deepEqual(captionLines(again), [`# caption tick ${tick}: ${caption}`]);
    assert.deepEqual(eventLines(again), eventLines(saved));
  });

  test('a replay held by Left is captioned at the tick shown, which going back and on shows again', async () => {
    const root = await mkdtemp(join(tmpdir(), 'divesim-caption-site-'));
    try {
      await cp(paths.site, root, { recursive: true });
      await writeFile(join(root, 'lessons', 'held.keys'), 'divesim-key-log 1\n' +
        'page 1 space\npage 2 space\n# caption tick 2: From the lesson.\ntick 3 down\n' +
        'tick 5 down\ntick 60 up\n');
      await withSite(browser(), { root, query: '?replay=lessons/held.keys' }, async ({ page }) => {
        const replayNote = page.locator('#replay-note');
        const replayCaption = page.locator('#replay-caption');
        const heldAt = async (tick, captions = '') => {
          await replayNote.filter({ hasText: new RegExp(`^paused at tick ${tick} of 60${captions}$`) })
            .waitFor();
        };
        await expectNote(page, 'Replaying held.keys');
        await advance(page, 5 * period_ms);
        await heldAt(2, '; caption 1 of 1');
        await page.keyboard.press('Space');
        await advance(page, 8 * period_ms);
        await page.keyboard.press('ArrowLeft');
        await advance(page, 2 * period_ms);
        const tick = Number((await replayNote.textContent()).match(/^paused at tick (\d+) of 60$/)[1]);
        assert.ok(tick > 5 && tick < 20, `held at tick ${tick}`);

        // Caption at the hold: the dialog names the tick shown, and the hold shows it at once.
        await button(page, 'Caption').click();
        const dialog = page.getByRole('dialog', { name: `Caption at tick ${tick}` });
        await dialog.waitFor({ state: 'visible' });
        const mine = 'Held here by the left arrow.';
        await page.keyboard.type(mine);
        await button(page, 'Keep').click();
        await dialog.waitFor({ state: 'hidden' });
        await expectNote(page, `The caption is kept at tick ${tick}`);
        await heldAt(tick, '; caption 2 of 2');
        assert.equal(await replayCaption.textContent(), `caption 2 of 2\n${mine}`);
        assert.deepEqual(await page.locator('#replay-marks option').evaluateAll(
          (options) => options.map((option) => option.value)), ['2', String(tick)]);

        // Home, where no caption goes, then a tick at a time on to it: it shows there again.
        await page.keyboard.press('Home');
        await heldAt(0);
        await button(page, 'Caption').click();
        await expectNote(page, 'The replay stands before its first tick');
        assert.equal(await page.locator('#caption-dialog').isVisible(), false);
        assert.equal(await replayCaption.isHidden(), true);
        for (let at = 1; at < tick; ++at) {
          await page.keyboard.press('.');
          await heldAt(at, at === 2 ? '; caption 1 of 2' : '');
        }
        await page.keyboard.press('.');
        await heldAt(tick, '; caption 2 of 2');
        assert.equal(await replayCaption.textContent(), `caption 2 of 2\n${mine}`);

        // Save: the lesson's caption, then this one; the log reaches its tick with a key that
        // changes nothing.
        const saved = await save(page);
        assert.deepEqual(captionLines(saved),
          ['# caption tick 2: From the lesson.', `# caption tick ${tick}: ${mine}`]);
        assert.deepEqual(eventLines(saved), ['page 1 space', 'page 2 space', 'tick 3 down',
          'tick 5 down', `tick ${tick} modifier`]);

        // Share carries it: the link's replay holds there with it.
        await button(page, 'Share').click();
        await expectNote(page, 'address now holds this dive');
        const { hash } = new URL(page.url());
        assert.match(hash, /^#3[A-Za-z0-9_-]+$/);
        const second = await openSite(browser(), { query: hash });
        await advance(second.page, 5 * period_ms);
        await second.page.locator('#replay-note')
          .filter({ hasText: /^paused at tick 2 of \d+; caption 1 of 2$/ }).waitFor();
        await second.page.keyboard.press('Space');
        await advance(second.page, (tick + 2) * period_ms);
        await second.page.locator('#replay-caption').filter({ hasText: mine }).waitFor();
        assert.match(await second.page.locator('#replay-caption').textContent(),
          /^The lesson is over: any key flies on from here\.\ncaption 2 of 2\n/);
      });
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });

  test('a lesson captioned where it rests: Save keeps its title, its captions and the new one', async () => {
    const root = await mkdtemp(join(tmpdir(), 'divesim-caption-site-'));
    try {
      await cp(paths.site, root, { recursive: true });
      const heading = '# title: A captioned lesson\n# What to watch.\n#\n';
      await writeFile(join(root, 'lessons', 'captioned.keys'), `divesim-key-log 1\n${heading}` +
        'page 1 down\npage 2 space\n# caption tick 2: From the lesson.\ntick 4 left\n');
      await withSite(browser(), { root, query: '?replay=lessons/captioned.keys' }, async ({ page }) => {
        // The replay has begun before the clock moves: its ticks wait for it.
        await expectNote(page, 'Replaying captioned.keys');
        await advance(page, 10 * period_ms);
        // The replay holds at the lesson's caption after tick 2; Space goes on from it.
        await page.locator('#replay-caption').filter({ hasText: 'From the lesson.' }).waitFor();
        await page.keyboard.press('Space');
        await advance(page, 10 * period_ms);
        await expectNote(page, 'The lesson is over');
        await button(page, 'Caption').click();
        const dialog = page.getByRole('dialog', { name: 'Caption at tick 4' });
        await dialog.waitFor({ state: 'visible' });
        await page.keyboard.type('Mine, where the lesson rests.');
        await button(page, 'Keep').click();
        await dialog.waitFor({ state: 'hidden' });
        const saved = await save(page);
        assert.ok(saved.startsWith(`divesim-key-log 1\n${heading}`), saved);
        assert.deepEqual(captionLines(saved),
          ['# caption tick 2: From the lesson.', '# caption tick 4: Mine, where the lesson rests.']);
        assert.deepEqual(eventLines(saved), ['page 1 down', 'page 2 space', 'tick 4 left']);
      });
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });
});
