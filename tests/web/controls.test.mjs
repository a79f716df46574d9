// The page's controls at every window shape and on a touch screen, and the classroom's controls:
// a picture and every control on the screen from 100 x 80 up, a tap on the picture as the space
// bar, the lessons listed with their links, the dive so far downloaded as its numbers and its
// chart, and shown as its key moments, in feet or in metres.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe } from 'node:test';
import {
  advance, expectControlsClear, expectPicture, paths, period_ms, sharedBrowser, test, timeout,
  where, withSite,
} from './harness.mjs';

const shared = sharedBrowser();

const button = (page, name) => page.getByRole('button', { name, exact: true });

// Each control shown, scrolled into the view of its bar: the ones that do not then lie wholly
// inside the window, clear of the picture, as "id: box" texts.
function unreachableControls() {
  const picture = document.getElementById('screen').getBoundingClientRect();
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
    b.top < a.bottom;
  const unreachable = [];
  for (const control of document.querySelectorAll('#controls button')) {
    if (control.getClientRects().length === 0) {
      continue;
    }
    control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = control.getBoundingClientRect();
    if (box.left < 0 || box.top < 0 || box.right > window.innerWidth ||
        box.bottom > window.innerHeight || overlaps(box, picture) || box.width === 0) {
      unreachable.push(`${control.id}: ${box.x},${box.y} ${box.width}x${box.height}`);
    }
  }
  document.getElementById('controls').scrollTop = 0;
  return unreachable;
}

describe('controls', () => {
  const devices = [
    ['a desktop', {}],
    ['a touch screen', { hasTouch: true, isMobile: true }],
  ];
  const shapes = [[100, 80], [200, 150], [333, 250], [360, 740], [800, 360], [844, 390],
    [640, 480], [1920, 1080]];
  for (const [device, context] of devices) {
    test(`on ${device}, at every window shape a picture and every control on the screen`, { timeout: 60_000 }, async () => {
      await withSite(shared(), { context }, async ({ page }) => {
        await expectPicture(page, []);
        // The page lays itself out in its own resize handler, which runs before this one: once
        // this one has seen the new shape, the layout is the new shape's.
        await page.evaluate(() => {
          window.addEventListener('resize', () => {
            document.body.dataset.resizedTo = `${window.innerWidth}x${window.innerHeight}`;
          });
        });
        for (const [width, height] of shapes) {
          await page.setViewportSize({ width, height });
          try {
            await page.waitForFunction((want) => document.body.dataset.resizedTo === want,
              `${width}x${height}`, { timeout });
          } catch {
            assert.fail(`the page never saw the window become ${width}x${height}`);
          }
          await expectControlsClear(page, `at ${width}x${height}`);
          const picture = await page.evaluate(() => {
            const { width: w, height: h } = document.getElementById('screen').getBoundingClientRect();
            return { w, h };
          });
          assert.ok(picture.w >= width / 4 && picture.h >= height / 4,
            `a picture of ${picture.w}x${picture.h} at ${width}x${height}`);
          assert.deepEqual(await page.evaluate(unreachableControls), [], `at ${width}x${height}`);
        }
        // The smallest shape still works: the pages go by, the dive pauses.
        await page.setViewportSize({ width: 100, height: 80 });
        await page.keyboard.press('Space');
        await page.keyboard.press('ArrowLeft');
        await expectPicture(page, ['wait:space', 'wait:left']);
      });
    });
  }

  for (const [device, context] of devices) {
    test(`on ${device} in landscape, 844 x 390, the controls stand beside the picture, which takes the whole height`, { timeout: 30_000 }, async () => {
      await withSite(shared(), { context: { ...context, viewport: { width: 844, height: 390 } } },
        async ({ page }) => {
          await expectPicture(page, []);
          await expectControlsClear(page, 'at 844x390');
          const shown = await page.evaluate(() => {
            const box = (id) => document.getElementById(id).getBoundingClientRect();
            return { picture: box('screen'), controls: box('controls'),
              layout: document.getElementById('controls').dataset.layout };
          });
          assert.equal(shown.layout, 'beside', JSON.stringify(shown));
          assert.ok(shown.picture.height === 390 && shown.picture.width === 520,
            `a picture of ${shown.picture.width}x${shown.picture.height}`);
          assert.ok(shown.controls.left >= shown.picture.right && shown.controls.bottom <= 390,
            JSON.stringify(shown));
          assert.deepEqual(await page.evaluate(unreachableControls), []);
        });
    });
  }

  test('on a touch screen a tap on the picture is the space bar; the page says the same', { timeout: 30_000 }, async () => {
    await withSite(shared(), { context: { viewport: { width: 400, height: 700 }, hasTouch: true, isMobile: true } }, async ({ page }) => {
      const picture = page.locator('#screen');
      await expectPicture(page, []);
      await picture.tap();
      await expectPicture(page, ['wait:space']);
      // The second tap ends the key-help page; the Pause button's left arrow pauses tick 3.
      await picture.tap();
      await button(page, 'Pause').tap();
      await advance(page, period_ms);
      await expectPicture(page, ['wait:space', 'wait:space', 'tick:3:left']);
      // A tap ends the pause as the space bar does.
      await picture.tap();
      await button(page, 'Pause').tap();
      await advance(page, 2 * period_ms);
      await expectPicture(page, ['wait:space', 'wait:space', 'tick:3:left', 'wait:space', 'tick:5:left']);
    });
  });

  test('Lessons lists each lesson with its title and description, as a link that replays it', { timeout: 30_000 }, async () => {
    const lessons = JSON.parse(await readFile(join(paths.site, 'lessons', 'index.json'), 'utf8'));
    assert.ok(lessons.length >= 6, `${lessons.length} lessons`);
    await withSite(shared(), {}, async ({ page }) => {
      await expectPicture(page, []);
      await button(page, 'Lessons').click();
      const dialog = page.getByRole('dialog', { name: 'Lessons' });
      await dialog.locator('a').first().waitFor();
      const listed = await dialog.locator('li').evaluateAll((items) => items.map((item) => ({
        title: item.querySelector('a').textContent,
        href: item.querySelector('a').getAttribute('href'),
        description: item.querySelector('p').textContent,
      })));
      assert.deepEqual(listed, lessons.map(({ name, title, description }) => ({
        title, description, href: `index.html?replay=lessons/${name}.keys`,
      })));
      // Each link's log is on the site.
      for (const { href } of listed) {
        const status = await page.evaluate(async (log) => (await fetch(log)).status,
          new URL(href, 'http://x/').searchParams.get('replay'));
        assert.equal(status, 200, href);
      }
      // The focus is on the first lesson, and Tab goes round the dialog, never out of it.
      const focusedText = () => page.evaluate(() => (document.activeElement.closest('dialog') ?
        document.activeElement.textContent : `outside: ${document.activeElement.tagName}`));
      await page.waitForFunction((title) => document.activeElement.textContent === title,
        lessons[0].title);
      for (const { title } of lessons.slice(1)) {
        await page.keyboard.press('Tab');
        assert.equal(await focusedText(), title);
      }
      await page.keyboard.press('Tab');
      assert.equal(await focusedText(), 'Close');
      await page.keyboard.press('Tab');
      assert.equal(await focusedText(), lessons[0].title);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedText(), 'Close');
      // Escape closes the list, and the keys are the dive's again.
      await page.keyboard.press('Escape');
      assert.equal(await dialog.isVisible(), false);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      // A lesson's link opens the page replaying it.
      await button(page, 'Lessons').click();
      await Promise.all([page.waitForURL(/\?replay=lessons\//), dialog.locator('a').first().click()]);
      await page.locator('.note').filter({ hasText: new RegExp(`Replaying \\S*${lessons[0].name}\\.keys`) })
        .waitFor({ state: 'visible' });
    });
  });

  test('the lessons list opened and closed from the keyboard alone gives the keys back to the dive', { timeout: 30_000 }, async () => {
    await withSite(shared(), {}, async ({ page }) => {
      await expectPicture(page, []);
      const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
      // Tab to the Lessons control, Enter opens the list; Tab to its Close button, Enter closes
      // it. The focus then goes back to the control that opened the list, and the page gives
      // the keys back to the dive: the Space that follows is the dive's, not the control's.
      for (let presses = 0; await focused() !== 'lessons-button'; ++presses) {
        assert.ok(presses < 20, `Tab never reached the Lessons control (at ${await focused()})`);
        await page.keyboard.press('Tab');
      }
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: 'Lessons' });
      await dialog.waitFor({ state: 'visible' });
      for (let presses = 0; await focused() !== 'lessons-close'; ++presses) {
        assert.ok(presses < 40, `Tab never reached the list's Close button (at ${await focused()})`);
        await page.keyboard.press('Tab');
      }
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'hidden' });
      // The list's close event (a task of its own, after the list is hidden) gives the keys back.
      await page.waitForFunction(() => document.activeElement === document.body, null,
        { timeout, polling: 20 }).catch(async () => {
        assert.fail(`the focus stayed on '${await focused()}' once the list was closed`);
      });
      await page.keyboard.press('Space');
      assert.equal(await dialog.isVisible(), false, 'the Space opened the list again');
      await expectPicture(page, ['wait:space']);
    });
  });

  test('Data and Plot give the dive so far as its numbers and its chart', { timeout: 30_000 }, async () => {
    await withSite(shared(), {}, async ({ page }) => {
      const download = async (name) => {
        const [file] = await Promise.all([page.waitForEvent('download'), button(page, name).click()]);
        return { name: file.suggestedFilename(), text: await readFile(await file.path(), 'utf8') };
      };
      await expectPicture(page, []);
      // On the first page the dive has no ticks yet: the header alone.
      const empty = await download('Data');
      assert.equal(empty.name, 'dive.csv');
      assert.deepEqual(empty.text.split('\r\n'), [
        'tick,elapsed_min,depth_ft,ambient_atm,tension_5min_atm,tension_10min_atm,' +
          'tension_20min_atm,tension_40min_atm,tension_80min_atm,tension_120min_atm,' +
          'time_left_min,stop_depth_ft', '']);
      // Both pages, three keys down, and a pause at tick 60.
      await page.keyboard.press('Space');
      await page.keyboard.press('Space');
      for (let key = 0; key < 3; ++key) {
        await page.keyboard.press('ArrowDown');
        await advance(page, period_ms);
      }
      await advance(page, 56 * period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);
      const data = await download('Data');
      const rows = data.text.trim().split('\r\n').slice(1).map((row) => row.split(','));
      const last = rows.at(-1);
      assert.equal(rows.length, Number(last[0]), 'one row a tick, from tick 1');
      assert.ok(rows.length >= 58 && rows.length <= 62, `${rows.length} ticks`);
      assert.equal(last[2], '6', 'the depth after three keys down');
      assert.ok(Number(last[4]) > 1, 'the 5-minute tension has risen');
      // Running on, the dive so far grows.
      await page.keyboard.press('Space');
      await advance(page, 20 * period_ms);
      const later = (await download('Data')).text.trim().split('\r\n').length - 1;
      assert.ok(later >= rows.length + 19, `${later} ticks after ${rows.length}`);
      const plot = await download('Plot');
      assert.equal(plot.name, 'dive.svg');
      const parsed = await page.evaluate((text) => {
        const svg = new DOMParser().parseFromString(text, 'image/svg+xml');
        return { error: svg.querySelector('parsererror') !== null, root: svg.documentElement.nodeName };
      }, plot.text);
      assert.deepEqual(parsed, { error: false, root: 'svg' });
    });
  });

  test('a long dive\'s Data comes a piece a task, the page answering between pieces, and is the native CSV to the byte', { timeout: 60_000 }, async () => {
    await withSite(shared(), { query: '?speed=1000' }, async ({ page }) => {
      await expectPicture(page, []);
      // Some thousands of ticks, and a pause: a CSV of many pieces.
      await page.keyboard.press('Space');
      await page.keyboard.press('Space');
      await page.keyboard.press('ArrowDown');
      await advance(page, 3000);
      await page.keyboard.press('ArrowLeft');
      await advance(page, 10);
      const [saved] = await Promise.all([page.waitForEvent('download'), button(page, 'Save').click()]);
      const log = await readFile(await saved.path());
      // Data clicked, then a message posted: the page answers it before the file is offered.
      const offered = page.waitForEvent('download');
      const order = await page.evaluate(() => new Promise((resolve) => {
        const seen = [];
        document.addEventListener('click', (event) => {
          if (event.target.download === 'dive.csv') {
            seen.push('offered');
            resolve([...seen]);
          }
        }, { capture: true });
        const probe = new MessageChannel();
        probe.port1.onmessage = () => seen.push('answered');
        document.getElementById('data').click();
        seen.push('clicked');
        probe.port2.postMessage(null);
      }));
      assert.deepEqual(order, ['clicked', 'answered', 'offered']);
      const csv = await readFile(await (await offered).path());
      // The same bytes as the native program writes for the log the page saved.
      const folder = await mkdtemp(join(tmpdir(), 'divesim-data-'));
      try {
        await writeFile(join(folder, 'dive.keys'), log);
        const reference = execFileSync(where('dataReference'), [join(folder, 'dive.keys')],
          { timeout, maxBuffer: 64 * 1024 * 1024 });
        const rows = reference.toString('latin1').split('\r\n').length - 2;
        assert.ok(rows > 2500, `${rows} ticks`);
        assert.equal(csv.length, reference.length, 'the length of the CSV');
        assert.ok(csv.equals(reference), 'the bytes of the CSV');
      } finally {
        await rm(folder, { recursive: true, force: true });
      }
    });
  });

  test('Report fits a phone\'s width: the table stands inside its dialog, every cell whole', { timeout: 30_000 }, async () => {
    for (const width of [390, 320]) {
      await withSite(shared(), { context: { viewport: { width, height: 700 }, hasTouch: true } }, async ({ page }) => {
        await expectPicture(page, []);
        await button(page, 'Report').click();
        const dialog = page.getByRole('dialog', { name: /^Key moments: / });
        await dialog.waitFor({ state: 'visible' });
        const fit = await dialog.evaluate((box) => {
          const table = box.querySelector('table').getBoundingClientRect();
          const inside = box.getBoundingClientRect();
          return { overflow: box.scrollWidth - box.clientWidth, right: table.right, edge: inside.right };
        });
        assert.ok(fit.overflow <= 0, `at ${width} px the dialog scrolls ${fit.overflow} px sideways`);
        assert.ok(fit.right <= fit.edge, `at ${width} px the table ends at ${fit.right}, the dialog at ${fit.edge}`);
      });
    }
  });

  test('Report shows the key moments of the dive so far as a table, in the units the visit keeps, and Copy copies it', { timeout: 60_000 }, async () => {
    const context = { permissions: ['clipboard-read', 'clipboard-write'] };
    await withSite(shared(), { context }, async ({ page }) => {
      const dialog = page.getByRole('dialog', { name: /^Key moments: / });
      const units = button(page, 'Metric');
      // The table's rows by their first cell, each the other three cells.
      const report = async () => {
        await button(page, 'Report').click();
        await dialog.waitFor({ state: 'visible' });
        const rows = await dialog.locator('tbody tr').evaluateAll((trs) => trs.map(
          (tr) => [...tr.cells].map((cell) => cell.textContent)));
        const header = await dialog.locator('thead th').allTextContents();
        const markdown = await page.locator('#report-markdown').textContent();
        await page.keyboard.press('Escape');
        assert.equal(await dialog.isVisible(), false);
        return { header, rows: new Map(rows.map(([moment, ...rest]) => [moment, rest])), markdown };
      };
      const csv = async () => {
        const [file] = await Promise.all([page.waitForEvent('download'), button(page, 'Data').click()]);
        const lines = (await readFile(await file.path(), 'utf8')).trim().split('\r\n');
        return { header: lines[0].split(','), rows: lines.slice(1).map((row) => row.split(',')) };
      };
      await expectPicture(page, []);
      assert.equal(await units.getAttribute('aria-pressed'), 'false');
      // Both pages, three keys down, and a pause at tick 60.
      await page.keyboard.press('Space');
      await page.keyboard.press('Space');
      for (let key = 0; key < 3; ++key) {
        await page.keyboard.press('ArrowDown');
        await advance(page, period_ms);
      }
      await advance(page, 56 * period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);

      const feet = await report();
      assert.deepEqual(feet.header, ['Moment', 'Tick', 'Minute', 'Value']);
      const data = await csv();
      const last = data.rows.at(-1);
      assert.deepEqual(feet.rows.get('Dive length'), [last[0], last[1], ''], 'the CSV\'s last row');
      const deepest = data.rows.find((row) => row[2] === '6');
      assert.deepEqual(feet.rows.get('Deepest point'), [deepest[0], deepest[1], '6 ft']);
      assert.deepEqual(feet.rows.get('5-minute compartment first full').slice(0, 2), ['never', 'never']);
      assert.deepEqual(feet.rows.get('Stop first needed'), ['never', 'never', '']);
      assert.match(feet.markdown, /^# Key moments: .*\n\n\| Moment \| Tick \| Minute \| Value \|\n\|---\|/);
      const [feetPlot] = await Promise.all([page.waitForEvent('download'), button(page, 'Plot').click()]);
      assert.match(await readFile(await feetPlot.path(), 'utf8'), /Depth \(ft\)/);
      // The keys are the dive's again once the report is closed.
      await page.keyboard.press('Space');
      await advance(page, period_ms);
      await page.keyboard.press('ArrowLeft');
      await advance(page, period_ms);

      // Metric, from the keyboard: the same moments in metres, the CSV too.
      await page.focus('#units');
      await page.keyboard.press('Space');
      assert.equal(await units.getAttribute('aria-pressed'), 'true');
      await page.keyboard.press('Escape');
      const metric = await report();
      assert.deepEqual(metric.rows.get('Deepest point'), [deepest[0], deepest[1], '1.8288 m']);
      const metricData = await csv();
      assert.equal(metricData.header[2], 'depth_m');
      assert.equal(metricData.header[3], 'ambient_bar');
      const [plot] = await Promise.all([page.waitForEvent('download'), button(page, 'Plot').click()]);
      const svg = await readFile(await plot.path(), 'utf8');
      assert.match(svg, /Depth \(m\)/, 'the chart in metres too');
      assert.match(svg, /Tension \(bar\)/);

      // Copy puts the Markdown on the clipboard.
      await button(page, 'Report').click();
      await dialog.waitFor({ state: 'visible' });
      await button(page, 'Copy').click();
      await page.locator('.note').filter({ hasText: 'The report is copied' }).waitFor({ state: 'visible' });
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(copied, await page.locator('#report-markdown').textContent());
      assert.match(copied, /\| Deepest point \| \d+ \| [\d.]+ \| 1\.8288 m \|\n/);
      await button(page, 'Close').click();
      assert.equal(await dialog.isVisible(), false);

      // The visit keeps the units: the page opened again still gives metres.
      await page.reload();
      await expectPicture(page, []);
      assert.equal(await units.getAttribute('aria-pressed'), 'true');
      assert.equal((await csv()).header[2], 'depth_m');
      await units.click();
      assert.equal(await units.getAttribute('aria-pressed'), 'false');
      assert.equal((await csv()).header[2], 'depth_ft');
    });
  });
});
