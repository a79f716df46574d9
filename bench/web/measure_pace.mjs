// Measures the page's pace in headless Chromium, for bench/README.md: for each speed, the ticks
// the dive ran between two keys struck some seconds apart (read from the run's key log, which
// Save offers), over the real time between them, as a share of the speed asked for. Needs the
// web build (cmake --build --preset web).
//   node bench/web/measure_pace.mjs [--build build/web] [--seconds 10] [--speeds 20,200,1000]
import { readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { launchBrowser, openSite } from '../../tests/web/harness.mjs';

const { values } = parseArgs({ options: {
  build: { type: 'string', default: 'build/web' },
  seconds: { type: 'string', default: '10' },
  speeds: { type: 'string', default: '20,200,1000' },
} });
const site = join(resolve(values.build), 'site');
const seconds = Number(values.seconds);

// Strikes the Q key (which the dive takes and ignores) and returns the page's time of it.
const strikeQ = (page) => page.evaluate(() => {
  const time = performance.now();
  for (const type of ['keydown', 'keyup']) {
    window.dispatchEvent(new KeyboardEvent(type, { code: 'KeyQ', key: 'q', bubbles: true,
      cancelable: true }));
  }
  return time;
});

const browser = await launchBrowser();
try {
  for (const speed of values.speeds.split(',').map(Number)) {
    const { page, close } = await openSite(browser,
      { root: site, query: `?speed=${speed}`, realClock: true });
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await page.keyboard.press('Space');
    await page.keyboard.press('Space');
    await page.waitForTimeout(1000);
    const from = await strikeQ(page);
    await page.waitForTimeout(seconds * 1000);
    const to = await strikeQ(page);
    await page.waitForTimeout(200);
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.getByRole('button', { name: 'Save', exact: true }).click()]);
    const log = await readFile(await download.path(), 'utf8');
    const ticks = [...log.matchAll(/^tick (\d+) q$/gm)].map((match) => Number(match[1]));
    await close();
    if (ticks.length !== 2) {
      throw new Error(`speed ${speed}: the log holds ${ticks.length} q keys, not 2:\n${log}`);
    }
    const rate = (ticks[1] - ticks[0]) / ((to - from) / 1000);
    console.log(`speed ${speed}: ${ticks[1] - ticks[0]} ticks in ${((to - from) / 1000).toFixed(3)} s,` +
      ` ${rate.toFixed(1)} a second, ${(100 * rate / speed).toFixed(2)} % of the speed`);
  }
} finally {
  await browser.close();
}
