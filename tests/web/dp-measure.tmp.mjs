// temporary hand measurement, not committed
import { launchBrowser, openSite } from './harness.mjs';
const seconds = Number(process.argv[2] || 72);
const browser = await launchBrowser();
const site = await openSite(browser, { query: '?speed=1000', realClock: true });
const { page } = site;
await page.waitForTimeout(1500);
await page.keyboard.press('Space');
await page.keyboard.press('Space');
await page.keyboard.press('ArrowDown');
await page.waitForTimeout(seconds * 1000);
await page.keyboard.press('ArrowLeft');
await page.waitForTimeout(500);
const before = await page.evaluate(() => (typeof wasmMemory !== 'undefined' ? wasmMemory.buffer.byteLength : -1));
await page.evaluate(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(Math.round(e.duration)); })
    .observe({ type: 'longtask', buffered: false });
  // every task's gap: a 0 ms interval's lateness
  window.gaps = [];
  let last = performance.now();
  const channel = new MessageChannel();
  window.probe = setInterval(() => { const now = performance.now(); window.gaps.push(now - last); last = now; }, 0);
});
const t0 = Date.now();
const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }), page.click('#data')]);
const t1 = Date.now();
const path = await download.path();
const { statSync } = await import('node:fs');
const after = await page.evaluate(() => (typeof wasmMemory !== 'undefined' ? wasmMemory.buffer.byteLength : -1));
const result = await page.evaluate(() => { clearInterval(window.probe); return { longTasks: window.longTasks, maxGap: Math.max(...window.gaps), gaps: window.gaps.length }; });
console.log(JSON.stringify({ seconds, ms: t1 - t0, bytes: statSync(path).size, memoryBefore: before, memoryAfter: after, ...result }));
await site.close();
await browser.close();
