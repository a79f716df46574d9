// Keeping a dive in the page: Share puts it into the page's address and the link replays it in
// another page; Save offers its key log as a file, which Load (the file chooser, or a file
// dropped on the page) replays; faults in a link or a file are said on the page, and the page
// goes on. Every picture is compared with the native program's after the same keys.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe } from 'node:test';
import {
  advance, canvasDigest, expectControlsClear, expectPicture, expectTurnedOff, openSite, paths,
  period_ms, sharedBrowser, strikeAtOnce, test, withSite,
} from './harness.mjs';

const browser = sharedBrowser();

const button = (page, name) => page.getByRole('button', { name, exact: true });
const note = (page) => page.locator('.note');

// Waits until a message says `text` (a string it contains, or a pattern).
async function expectNote(page, text) {
  await note(page).filter({ hasText: text }).last().waitFor({ state: 'visible' });
}

// A dive with a page ended by Shift, a pause, twenty keys at once into it (the first ends it,
// sixteen are queued, four dropped) and the pause their left arrow begins in tick 17, then three
// keys into that one, the last of them pausing tick 20: the page `page` flies it and is left in
// that last pause. Every key arrives at a wait, so the keys alone decide every tick. Returns the
// native renderer's events for it.
async function flyADive(page) {
  await expectPicture(page, []);
  await page.keyboard.press('Shift');
  await page.keyboard.press('ArrowLeft');
  await expectPicture(page, ['wait:shift', 'wait:left']);
  const keys = [...Array(15).fill('down'), 'left', ...Array(4).fill('down')];
  await strikeAtOnce(page, keys);
  await advance(page, 20 * period_ms);
  const events = ['wait:shift', 'wait:left', `wait:${keys.join(',')}`];
  await expectPicture(page, events);
  await strikeAtOnce(page, ['space', 'down', 'left']);
  await advance(page, 3 * period_ms);
  events.push('wait:space,down,left');
  await expectPicture(page, events);
  return events;
}

// The key log the page's Save button offers, as text, and the file name it suggests.
async function save(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), button(page, 'Save').click()]);
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), 'utf8') };
}

// The lines of a key log that are events: no comments, no blank lines.
function eventLines(text) {
  return text.split('\n').map((line) => line.replace(/#.*/, '').trim()).filter(Boolean).slice(1);
}

describe('kept dives', () => {
  test('Share puts the dive into the address; the link replays it in a new page', async () => {
    // Both sites close at the test's end.
    const first = await openSite(browser());
    const events = await flyADive(first.page);
    await button(first.page, 'Share').click();
    await expectNote(first.page, 'address now holds this dive');
    const { hash } = new URL(first.page.url());
    // Compact and URL-safe: two base64url characters or so a key, nothing to escape.
    assert.match(hash, /^#2[A-Za-z0-9_-]+$/);
    assert.ok(hash.length < 3 * 25, `${hash.length} characters for 25 keys`);

    const second = await openSite(browser(), { query: hash });
    const { page } = second;
    await expectNote(page, 'Replaying the dive in this page\'s address');
    // The replay's keys, not the user's: this one is dropped.
    await page.keyboard.press('ArrowDown');
    await advance(page, 30 * period_ms);
    await expectPicture(page, events);
    assert.equal(await canvasDigest(page), await canvasDigest(first.page));

    // The log is over in the last pause: the keys are the user's again, and the message that
    // said it replays has gone.
    await expectNote(page, 'The replay is over');
    assert.deepEqual(await note(page).filter({ hasText: 'Replaying' }).allTextContents(), []);
    await strikeAtOnce(page, ['space', 'left']);
    await advance(page, 2 * period_ms);
    await expectPicture(page, [...events, 'wait:space,left']);
  });

  test('Share from a replayed page links the dive shown, not the page\'s ?replay=', async () => {
    // A lesson of two keys, beside the page: a down arrow ends page 1, a left arrow page 2 and
    // pauses tick 2; the replay is over at once.
    const root = await mkdtemp(join(tmpdir(), 'divesim-kept-site-'));
    try {
      await cp(paths.site, root, { recursive: true });
      await writeFile(join(root, 'lessons', 'down-left.keys'),
        'divesim-key-log 1\npage 1 down\npage 2 left\n');
      const first = await openSite(browser(), { root, query: '?speed=5&repl=lessons/down-left.keys' });
      await expectNote(first.page, 'The replay is over');
      const lesson = ['wait:down', 'wait:left'];
      await expectPicture(first.page, lesson);
      // Flown on from the lesson's end: the dive shown is no longer the lesson.
      // At ?speed=5 a tick is four of the default's: the space ends the pause, the dive runs on
      // to tick 12, where a left arrow pauses it.
      const lessonPicture = await canvasDigest(first.page);
      await first.page.keyboard.press('Space');
      await advance(first.page, 10 * 4 * period_ms);
      await first.page.keyboard.press('ArrowLeft');
      await advance(first.page, 4 * period_ms);
      const flown = await canvasDigest(first.page);
      assert.notEqual(flown, lessonPicture, 'the dive did not fly on from the lesson');
      await button(first.page, 'Share').click();
      await expectNote(first.page, 'address now holds this dive');
      const shared = new URL(first.page.url());
      // The replay's name is gone, the rest of the query stays.
      assert.deepEqual([...shared.searchParams], [['speed', '5']]);
      assert.match(shared.hash, /^#2[A-Za-z0-9_-]+$/);
      const address = `${shared.search}${shared.hash}`;
      // The link shows the dive, and so does one that still names a replay: the address's dive
      // wins over ?replay=.
      for (const query of [address, `?replay=lessons/down-left.keys&${address.slice(1)}`]) {
        await withSite(browser(), { root, query }, async ({ page }) => {
          // The replay has begun (its keys take ticks, which wait for the clock).
          await expectNote(page, 'Replaying the dive in this page\'s address');
          await advance(page, 30 * 4 * period_ms);
          await expectNote(page, 'The replay is over');
          // The dive flown, as the first page shows it, not the lesson's end.
          await page.waitForFunction(() => document.body.dataset.state === 'running');
          assert.equal(await canvasDigest(page), flown);
          assert.equal(await note(page).filter({ hasText: 'down-left.keys' }).count(), 0);
        });
      }
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });

  test('a lesson replayed keeps its heading: Save keeps it and Plot is headed by its title', async () => {
    const root = await mkdtemp(join(tmpdir(), 'divesim-kept-site-'));
    try {
      await cp(paths.site, root, { recursive: true });
      const heading = '# title: A lesson & its <title>\n# What to watch.\n#\n# compare: other\n';
      await writeFile(join(root, 'lessons', 'titled.keys'),
        `divesim-key-log 1\n${heading}# Not the heading.\npage 1 down\npage 2 left\n`);
      await withSite(browser(), { root, query: '?repl=lessons/titled.keys' }, async ({ page }) => {
        // The end of a lesson is said as such.
        await expectNote(page, 'The lesson is over: any key flies on from here.');
        await expectPicture(page, ['wait:down', 'wait:left']);
        const saved = await save(page);
        assert.ok(saved.text.startsWith(`divesim-key-log 1\n${heading}`), saved.text);
        assert.equal(saved.text.includes('Not the heading'), false);
        assert.deepEqual(eventLines(saved.text), ['page 1 down', 'page 2 left']);
        const [plot] = await Promise.all([page.waitForEvent('download'), button(page, 'Plot').click()]);
        const svg = await readFile(await plot.path(), 'utf8');
        assert.match(svg, /<title>A lesson &amp; its &lt;title&gt;<\/title>/);
        // Turned off and on again, the dive is the user's own: no lesson's heading.
        await page.keyboard.press('Space');
        await page.keyboard.press('ArrowRight');
        await advance(page, 2 * period_ms);
        await expectTurnedOff(page);
        await page.keyboard.press('Space');
        await expectPicture(page, []);
        assert.equal((await save(page)).text.includes('# title:'), false);
      });
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });

  test('after a reload the page offers to go on with the dive in progress, or to start afresh', async () => {
    await withSite(browser(), {}, async ({ page }) => {
      const events = await flyADive(page);
      const question = page.locator('.toast-entry').filter({ hasText: 'Go on with the dive you were flying?' });
      for (const [answer, shown] of [['Go on', events], ['Start afresh', []]]) {
        await page.reload();
        await question.waitFor({ state: 'visible' });
        // Until it is answered the page is the fresh one, and a message more leaves it there.
        await expectPicture(page, []);
        await question.getByRole('button', { name: answer }).click();
        assert.equal(await question.count(), 0);
        await advance(page, 30 * period_ms);
        await expectPicture(page, shown);
        if (answer === 'Go on') {
          await expectNote(page, 'The replay is over');
        }
      }
      // Started afresh, with no key yet: nothing is kept, and a reload asks nothing.
      await page.reload();
      await expectPicture(page, []);
      await advance(page, 2 * period_ms);
      assert.equal(await question.count(), 0);
    });
  });

  test('a link that does not decode is said on the page, which starts afresh', async () => {
    const links = [
      ['#1!!', 'cannot be shown: the link\'s key log is damaged: character 2, \'!\', cannot be in it'],
      ['#4AAA', 'the link\'s key log is of version \'4\', which is not known'],
      // Links with a checksum: one character changed, cut short, 200,000 As.
      ['#2AHwBfQ', 'cannot be shown: this link is damaged.'],
      ['#2AAEBAAV8ENamJA', 'cannot be shown: this link is damaged.'],
      ['#2AAEBAAV8ENom', 'cannot be shown: this link is damaged.'],
      [`#2${'A'.repeat(200_000)}`, 'cannot be shown: this link is damaged.'],
      ['#1A', 'the link\'s key log is cut short'],
      // Both pages ended by a modifier, a right arrow at tick 1 and a down arrow after it.
      ['#1AAABAAF-Anw', 'at its key 4, the dive has ended at tick 1'],
    ];
    for (const [hash, says] of links) {
      await withSite(browser(), { query: hash }, async (site) => {
        const { page } = site;
        await expectNote(page, says);
        await expectNote(page, 'The dive computer starts afresh.');
        await expectControlsClear(page, `with the note on ${hash}`);
        await expectPicture(page, []);
        await page.keyboard.press('Space');
        await expectPicture(page, ['wait:space']);
      });
    }
  });

  test('a link put into the address of the open page replays its dive; a bad one is said', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('KeyQ');
      await expectPicture(page, ['wait:q']);
      // Bad: the dive in progress goes on.
      await page.evaluate(() => {
        location.hash = '#1!!';
      });
      await expectNote(page, 'cannot be in it.');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:q', 'wait:left']);
      // A down arrow that ends page 1 and a left arrow that ends page 2 and pauses tick 2 (at 2
      // ft, where the dive in progress is at the surface): the log is over at tick 1, before any
      // time has passed.
      await page.evaluate(() => {
        location.hash = '#1AHwBfQ';
      });
      await expectNote(page, 'The replay is over');
      await advance(page, 2 * period_ms);
      await expectPicture(page, ['wait:down', 'wait:left']);
      // Replayed once: the keys are the user's again, and the wakes they bring and the ticks'
      // timers replay nothing: two down arrows take the dive to 6 ft, where a left arrow pauses.
      await strikeAtOnce(page, ['space', 'down', 'down', 'left']);
      await advance(page, 6 * period_ms);
      await expectPicture(page, ['wait:down', 'wait:left', 'wait:space,down,down,left']);
    });
  });

  test('Save offers the key log; Load replays it, from the file chooser or a dropped file', async () => {
    // The three sites close at the test's end.
    const flown = await openSite(browser());
    const events = await flyADive(flown.page);
    const log = await save(flown.page);
    assert.equal(log.name, 'dive.keys');
    assert.equal(log.text.split('\n')[0], 'divesim-key-log 1');
    assert.deepEqual(eventLines(log.text), [
      'page 1 modifier', 'page 2 left', ...Array(15).fill('pause 1 down'), 'pause 1 left',
      ...Array(4).fill('pause 1 down'), 'pause 17 space', 'pause 17 down', 'pause 17 left']);
    assert.equal(log.text.match(/# dropped: the queue was full/g).length, 4);

    // Chosen while the computer is off: it turns on and replays the log.
    const chosen = await openSite(browser());
    await expectPicture(chosen.page, []);
    await chosen.page.keyboard.press('ArrowRight');
    await chosen.page.keyboard.press('ArrowRight');
    await expectTurnedOff(chosen.page);
    await chosen.page.setInputFiles('#log-file',
      { name: 'dive.keys', mimeType: 'text/plain', buffer: Buffer.from(log.text) });
    await expectNote(chosen.page, 'Replaying dive.keys');
    await advance(chosen.page, 30 * period_ms);
    await expectPicture(chosen.page, events);

    // Dropped on a page in the middle of another dive: that one makes way for the replay.
    const dropped = await openSite(browser());
    const { page } = dropped;
    await expectPicture(page, []);
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowLeft');
    await expectPicture(page, ['wait:space', 'wait:left']);
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'dropped.keys', { type: 'text/plain' }));
      document.body.dispatchEvent(new DragEvent('drop',
        { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, log.text);
    await expectNote(page, 'Replaying dropped.keys');
    await advance(page, 30 * period_ms);
    await expectPicture(page, events);
    assert.equal(await canvasDigest(page), await canvasDigest(flown.page));
  });

  test('a log file that does not read is said on the page, and the dive goes on', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      const files = [
        ['keys.txt', 'divesim-key-log 1\npage 1 space\ntick 40 f13\n', 'keys.txt:3: no key gives \'f13\''],
        ['old.keys', 'divesim-key-log 7\n', 'old.keys:1: version \'7\' of the key log is not known'],
        ['notes.txt', 'a shopping list\n', 'notes.txt:1: not a divesim key log'],
      ];
      for (const [name, text, says] of files) {
        await page.setInputFiles('#log-file', { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
        await expectNote(page, says);
        await expectPicture(page, ['wait:space']);
      }
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
    });
  });

  test('a run started after the right arrow is recorded afresh', async () => {
    await withSite(browser(), {}, async (site) => {
      const { page } = site;
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowLeft');
      await expectPicture(page, ['wait:space', 'wait:left']);
      // The right arrow ends the pause of tick 2 and is taken by tick 3.
      await page.keyboard.press('ArrowRight');
      await advance(page, period_ms);
      await expectTurnedOff(page);
      assert.deepEqual(eventLines((await save(page)).text),
        ['page 1 space', 'page 2 left', 'pause 2 right']);
      assert.ok(await page.evaluate(() => document.activeElement === document.body),
        'the button took the focus');
      // The key that turns it on is not the new run's.
      await page.keyboard.press('Space');
      await expectPicture(page, []);
      await page.keyboard.press('KeyQ');
      await expectPicture(page, ['wait:q']);
      assert.deepEqual(eventLines((await save(page)).text), ['page 1 q']);
    });
  });
});
