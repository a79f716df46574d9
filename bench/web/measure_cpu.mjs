// Measures the page's share of a processor in headless Chromium, for bench/README.md: the time
// the page's main thread was busy (the DevTools protocol's Performance.getMetrics, TaskDuration)
// over the real time, while the dive runs at the default speed and while it is paused, at two
// window sizes. Needs the web build (cmake --build --preset web).
//   node bench/web/measure_cpu.mjs [--build build/web] [--seconds 10]
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { launchBrowser, openSite } from '../../tests/web/harness.mjs';

const { values } = parseArgs({ options: {
  build: { type: 'string', default: 'build/web' },
  seconds: { type: 'string', default: '10' },
} });
const site = join(resolve(values.build), 'site');
const seconds = Number(values.seconds);

// The main thread's busy seconds so far, and the time now, in seconds.
async function busy(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  const value = (name) => metrics.find((metric) => metric.name === name).value;
  return { task: value('TaskDuration'), at: value('Timestamp') };
}

async function share(page, session) {
  const from = await busy(session);
  await page.waitForTimeout(seconds * 1000);
  const to = await busy(session);
  return (100 * (to.task - from.task)) / (to.at - from.at);
}

const browser = await launchBrowser();
try {
  for (const [width, height] of [[1280, 800], [3840, 2160]]) {
    const { page, close } = await openSite(browser,
      { root: site, realClock: true, context: { viewport: { width, height } } });
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable', { timeDomain: 'timeTicks' });
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await page.keyboard.press('Space');
    await page.keyboard.press('Space');
    // Down to 60 ft, where the buckets fill and the status rows change every tick.
    for (let step = 0; step < 30; ++step) {
      await page.keyboard.press('ArrowDown');
    }
    await page.waitForTimeout(2000);
    const running = await share(page, session);
    await page.keyboard.press('ArrowLeft');
    await page.waitForTimeout(1000);
    const paused = await share(page, session);
    console.log(`${width} x ${height}: running at speed 20 ${running.toFixed(2)} % of a core, ` +
      `paused ${paused.toFixed(3)} % (over ${seconds} s each)`);
    await session.detach();
    await close();
  }
} finally {
  await browser.close();
}
