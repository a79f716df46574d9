// Steering a replay in the page: the keys and the replay's controls pause it, step it a tick or
// a minute, go to its captions, its start and its end, and the timeline jumps; every picture held
// is the one the native headless replay gives after the same tick (--screenshot --at-tick); the
// replay area (its captions, controls and timeline) stands whole beside or below the picture at
// every window shape, and the captions are said by the page's live region, in turns with the
// screen's rows.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import {
  advance, expectControlsClear, openSite, paths, period_ms, sharedBrowser, test, timeout,
} from './harness.mjs';

const browser = sharedBrowser();

// A lesson of 80 ticks: down at 60 ft a minute from tick 3 to 41, up from 50; two captions at
// tick 10, one at 70; it comes to rest after the keys of tick 80.
const lessonText = [
  'divesim-key-log 1',
  '# title: Steered',
  '#',
  'page 1 space',
  'page 2 space',
  ...Array.from({ length: 20 }, (_, i) => `tick ${3 + 2 * i} down`),
  '# caption tick 10: Going down: the buckets begin to fill.',
  '# caption tick 10: A second caption at the same tick.',
  ...Array.from({ length: 15 }, (_, i) => `tick ${50 + 2 * i} up`),
  '# caption tick 70: On the way up.',
  'tick 80 up',
  '',
].join('\n');
const last = 80;

let root;
let lessonPath;
before(async () => {
  root = await mkdtemp(join(tmpdir(), 'divesim-steer-site-'));
  await cp(paths.site, root, { recursive: true });
  lessonPath = join(root, 'lessons', 'steered.keys');
  await writeFile(lessonPath, lessonText);
});
after(async () => {
  await rm(root, { recursive: true, force: true });
});

// The native picture after tick `tick` of the lesson, as the renderer prints it.
function nativeAtTick(tick) {
  const lines = execFileSync(paths.renderKeys, [`replay:${tick}:${lessonPath}`],
    { encoding: 'utf8', timeout }).trim().split('\n');
  const palette = lines[0].split(' ').slice(1).map((rgb) => rgb.split(',').map(Number));
  return { palette, pixels: lines.slice(1).join('') };
}

const note = (page) => page.locator('#replay-note');
const caption = (page) => page.locator('#replay-caption');

// Waits until the replay is held after tick `tick` and the canvas shows the native picture there.
async function expectHeldAt(page, tick) {
  const text = tick === last ? 'The lesson is over: any key flies on from here.' :
    `paused at tick ${tick} of ${last}`;
  await page.waitForFunction((wanted) =>
    document.getElementById('replay-note').textContent.startsWith(wanted), text,
  { timeout, polling: 20 }).catch(async () => {
    assert.fail(`the replay is not held at tick ${tick}: its note says "${
      await note(page).textContent()}"`);
  });
  const expected = nativeAtTick(tick);
  const same = await page.evaluate(({ palette, pixels }) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    for (let i = 0; i < pixels.length; ++i) {
      const [r, g, b] = palette[pixels.charCodeAt(i) - 48];
      if (data[4 * i] !== r || data[4 * i + 1] !== g || data[4 * i + 2] !== b) {
        differ += 1;
      }
    }
    return differ;
  }, expected);
  assert.equal(same, 0, `${same} pixels differ from the native picture after tick ${tick}`);
}

// The replay area's parts (its note, captions, controls and timeline) that stand outside the
// window, over the picture, or outside the controls' own box (scrolled away), as "id: box"
// texts. Runs in the page.
function misplacedReplayParts() {
  const picture = document.getElementById('screen').getBoundingClientRect();
  const controls = document.getElementById('controls').getBoundingClientRect();
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
    b.top < a.bottom;
  const parts = ['replay-note', 'replay-caption', 'replay-timeline',
    ...[...document.querySelectorAll('#replay button')].map((button) => button.id)];
  return parts.map((id) => [id, document.getElementById(id).getBoundingClientRect()])
    .filter(([, box]) => box.width === 0 || box.height === 0 || overlaps(box, picture) ||
      box.left < 0 || box.top < 0 || box.right > window.innerWidth ||
      box.bottom > window.innerHeight || box.left < controls.left || box.top < controls.top ||
      box.right > controls.right || box.bottom > controls.bottom)
    .map(([id, box]) => `${id}: ${box.x},${box.y} ${box.width}x${box.height}`);
}

// Keeps every text the page's live region is given, with the time on the page's clock, in
// window.spokenTexts. Runs in the page before its scripts.
function recordSpokenTexts() {
  window.spokenTexts = [];
  document.addEventListener('DOMContentLoaded', () => {
    const region = document.getElementById('spoken');
    new MutationObserver(() => {
      window.spokenTexts.push({ at: Date.now(), text: region.textContent });
    }).observe(region, { childList: true, characterData: true, subtree: true });
  });
}

// Opens the lesson and lets it play to its first caption's hold, after tick 10.
async function openAtFirstCaption(context = {}) {
  const site = await openSite(browser(), { root, query: '?replay=lessons/steered.keys', context,
    beforeLoad: recordSpokenTexts });
  const { page } = site;
  await page.locator('#replay').waitFor({ state: 'visible' });
  await advance(page, 12 * period_ms);
  await expectHeldAt(page, 10);
  return site;
}

describe('a steered replay', () => {
  test('holds at a caption, shows it beside the picture and says it', async () => {
    const { page } = await openAtFirstCaption();
    assert.equal(await caption(page).textContent(), 'captions 1 and 2 of 3\n' +
      'Going down: the buckets begin to fill.\nA second caption at the same tick.');
    assert.match(await note(page).textContent(), /^paused at tick 10 of 80; captions 1 and 2 of 3$/);
    await expectControlsClear(page, 'a replay held at a caption');
    // The caption is said by the page's live region, which says the screen's rows too (in
    // turns); the caption area is no live region of its own.
    assert.equal(await caption(page).getAttribute('aria-live'), null);
    // A hold holds: no tick runs while the clock goes on.
    await advance(page, 3000);
    await expectHeldAt(page, 10);
  });

  // Each case: the keys pressed one after another from the hold after tick 10, and the tick each
  // one leaves the replay held at.
  const cases = [
    { name: 'a tick back and on', keys: [[',', 9], [',', 8], ['.', 9]] },
    { name: 'a minute on and back', keys: [['>', 70], ['<', 10], ['<', 0]] },
    { name: 'to the captions', keys: [['PageDown', 70], ['PageUp', 10], ['PageUp', 0],
      ['PageDown', 10]] },
    { name: 'to the end and back to the start', keys: [['End', last], ['Home', 0],
      ['End', last], [',', last - 1]] },
  ];
  for (const { name, keys } of cases) {
    test(`keys steer it: ${name}`, async () => {
      const { page } = await openAtFirstCaption();
      for (const [key, tick] of keys) {
        await page.keyboard.press(key);
        await expectHeldAt(page, tick);
      }
    });
  }

  test('goes on from a caption and pauses with the left arrow', async () => {
    const { page } = await openAtFirstCaption();
    await page.keyboard.press('Space');
    await advance(page, 5 * period_ms);
    await page.keyboard.press('ArrowLeft');
    await advance(page, 2 * period_ms);
    const held = Number((await note(page).textContent()).match(/^paused at tick (\d+) of/)[1]);
    assert.ok(held > 10 && held < 70, `held at tick ${held}`);
    await expectHeldAt(page, held);
    assert.equal(await caption(page).isHidden(), true, 'a caption shows where there is none');
  });

  test('the controls steer it from the keyboard; the timeline jumps', async () => {
    const { page } = await openAtFirstCaption();
    const control = (name) => page.getByRole('button', { name, exact: true });
    await control('Tick back').focus();
    await page.keyboard.press('Enter');
    await expectHeldAt(page, 9);
    await control('Next caption').focus();
    await page.keyboard.press('Enter');
    await expectHeldAt(page, 10);
    await page.keyboard.press('Enter');
    await expectHeldAt(page, 70);
    await control('Previous caption').focus();
    await page.keyboard.press('Space');
    await expectHeldAt(page, 10);
    await control('Tick on').focus();
    await page.keyboard.press('Enter');
    await expectHeldAt(page, 11);
    const timeline = page.getByRole('slider', { name: /Replay timeline/ });
    assert.equal(await timeline.getAttribute('max'), String(last));
    assert.deepEqual(await page.locator('#replay-marks option').evaluateAll(
      (options) => options.map((option) => option.value)), ['10', '10', '70']);
    await timeline.focus();
    await page.keyboard.press('ArrowRight');
    await expectHeldAt(page, 12);
    await page.keyboard.press('Home');
    await expectHeldAt(page, 0);
    await page.keyboard.press('End');
    await expectHeldAt(page, last);
    // Take over: the area goes, and the keys fly the dive.
    await control('Take over').focus();
    await page.keyboard.press('Enter');
    await page.locator('#replay').waitFor({ state: 'hidden' });
  });

  // A classroom's projector, a desktop, a phone upright and on its side: the replay's controls,
  // timeline, note and captions show whole without scrolling, clear of the picture, at a caption,
  // while it plays on, and where it rests.
  const shapes = [
    ['a projector, 640 x 480', { viewport: { width: 640, height: 480 } }],
    ['a desktop, 1024 x 768', { viewport: { width: 1024, height: 768 } }],
    ['a phone upright, 390 x 844', { viewport: { width: 390, height: 844 }, hasTouch: true,
      isMobile: true }],
    ['a phone on its side, 844 x 390', { viewport: { width: 844, height: 390 }, hasTouch: true,
      isMobile: true }],
  ];
  for (const [shape, context] of shapes) {
    test(`on ${shape} its controls and timeline show without scrolling, clear of the picture`, async () => {
      const { page } = await openAtFirstCaption(context);
      const expectInView = async (moment) => {
        const misplaced = await page.evaluate(misplacedReplayParts);
        assert.deepEqual(misplaced, [], `on ${shape}, ${moment}`);
      };
      await expectInView('held at the first caption');
      assert.equal(await page.evaluate(() => {
        const controls = document.getElementById('controls');
        return controls.scrollHeight - controls.clientHeight;
      }), 0, `on ${shape} the controls' own box scrolls`);
      await page.keyboard.press('Space');
      await advance(page, 5 * period_ms);
      await expectInView('playing on after the caption');
      await page.keyboard.press('ArrowLeft');
      await advance(page, 2 * period_ms);
      await expectInView('paused');
      await page.keyboard.press('PageDown');
      await expectHeldAt(page, 70);
      await expectInView('held at the last caption');
      await page.keyboard.press('End');
      await expectHeldAt(page, last);
      await expectInView('where the lesson rests');
    });
  }

  // A window too small even for the replay area keeps it reachable: the bar scrolls, and every
  // control of the area and the timeline, scrolled into view, stands inside the window, clear of
  // the picture, as the other controls do.
  for (const [width, height] of [[333, 250], [200, 150], [100, 80]]) {
    test(`in a window of ${width} x ${height} every control of the replay can be scrolled to`, async () => {
      const { page } = await openAtFirstCaption({ viewport: { width, height } });
      const unreachable = await page.evaluate(() => {
        const picture = document.getElementById('screen').getBoundingClientRect();
        const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
          b.top < a.bottom;
        const found = [];
        for (const control of document.querySelectorAll('#controls button, #replay-timeline')) {
          if (control.getClientRects().length === 0) {
            continue;
          }
          control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
          const box = control.getBoundingClientRect();
          if (box.left < 0 || box.top < 0 || box.right > window.innerWidth ||
              box.bottom > window.innerHeight || overlaps(box, picture) || box.width === 0) {
            found.push(`${control.id}: ${box.x},${box.y} ${box.width}x${box.height}`);
          }
        }
        return found;
      });
      assert.deepEqual(unreachable, []);
      const picture = await page.locator('#screen').boundingBox();
      assert.ok(picture.width > 0 && picture.height > 0, `a picture of ${JSON.stringify(picture)}`);
    });
  }

  // The live region takes one text at a time, at least its spacing (2 s) apart: a caption goes
  // before the screen's rows that wait, and one that comes while another waits is said with it.
  const firstCaption = 'captions 1 and 2 of 3. Going down: the buckets begin to fill. ' +
    'A second caption at the same tick.';
  const spoken = (page) => page.evaluate(() => window.spokenTexts);
  const spacing = 2000;
  test('says a caption before the screen\'s rows, in turns with them', async () => {
    const { page } = await openAtFirstCaption();
    await advance(page, 3 * spacing);
    const texts = await spoken(page);
    const at = texts.findIndex(({ text }) => text === firstCaption);
    assert.ok(at > 0, `the caption is not said after the screen's first text: ${JSON.stringify(texts)}`);
    const [previous, said, next] = texts.slice(at - 1, at + 2);
    assert.ok(next && /^8 depth in ft\. /.test(next.text),
      `the rows at the hold are not said after the caption: ${JSON.stringify(texts)}`);
    assert.ok(said.at - previous.at >= spacing && next.at - said.at >= spacing,
      `the texts do not take turns: ${JSON.stringify(texts)}`);
  });

  test('says a caption that comes while another waits with it, dropping neither', async () => {
    const { page } = await openAtFirstCaption();
    assert.equal((await spoken(page)).some(({ text }) => text.startsWith('caption')), false,
      'the first caption was said before its turn could wait');
    await page.keyboard.press('PageDown');
    await expectHeldAt(page, 70);
    await advance(page, 3 * spacing);
    const texts = (await spoken(page)).map(({ text }) => text);
    assert.ok(texts.includes(`${firstCaption} caption 3 of 3. On the way up.`), JSON.stringify(texts));
    assert.match(texts.at(-1), /depth in ft/, 'the rows are not said after the captions');
  });

  test('at its end it says the lesson is over, and a key flies on', async () => {
    const { page } = await openAtFirstCaption();
    await page.keyboard.press('End');
    await expectHeldAt(page, last);
    assert.match(await caption(page).textContent(),
      /^The lesson is over: any key flies on from here\./);
    await page.keyboard.press('ArrowDown');
    await page.locator('#replay').waitFor({ state: 'hidden' });
  });
});
