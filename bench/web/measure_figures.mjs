// Measures the web page's figures for bench/README.md: the site's size raw and gzipped, the time
// from navigation to the first picture in headless Chromium, and the unpaced tick's cost in the
// page and natively, in one run. Needs the web build (cmake --build --preset web).
//   node bench/web/measure_figures.mjs [--build build/web] [--loads 20]
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { launchBrowser } from '../../tests/web/harness.mjs';
import { serve } from '../../tools/static_server.mjs';

const { values } = parseArgs({
  options: { build: { type: 'string', default: 'build/web' }, loads: { type: 'string', default: '20' } },
});
const build = resolve(values.build);
const site = join(build, 'site');

// The site's own files, and apart from them the lessons put beside them (data, not the page).
const sizes = (names) => {
  const files = names.map((name) => readFileSync(join(site, name)));
  return { count: files.length, raw: files.reduce((sum, file) => sum + file.length, 0),
    gzipped: files.reduce((sum, file) => sum + gzipSync(file, { level: 9 }).length, 0) };
};
const listed = readdirSync(site, { recursive: true })
  .filter((name) => statSync(join(site, name)).isFile());
for (const [what, names] of [['site', listed.filter((name) => !name.startsWith('lessons'))],
  ['lessons', listed.filter((name) => name.startsWith('lessons'))]]) {
  const { count, raw, gzipped } = sizes(names);
  console.log(`${what}: ${count} files, ${(raw / 1024).toFixed(1)} KiB raw, ` +
    `${(gzipped / 1024).toFixed(1)} KiB gzipped (-9)`);
}

const browser = await launchBrowser();
try {
  // Navigation to the first picture: the time of the page's second paint (the first is the
  // screen as it is before the program sets its mode), from the start of the navigation.
  const server = await serve(site);
  const times = [];
  for (let load = 0; load < Number(values.loads); ++load) {
    const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.divesimPaints = [];
      const { putImageData } = CanvasRenderingContext2D.prototype;
      CanvasRenderingContext2D.prototype.putImageData = function paint(...args) {
        const result = putImageData.apply(this, args);
        window.divesimPaints.push(performance.now());
        return result;
      };
    });
    await page.goto(server.url);
    times.push(await page.waitForFunction(() => window.divesimPaints.length >= 2 &&
      window.divesimPaints[1]).then((handle) => handle.jsonValue()));
    await context.close();
  }
  await server.close();
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`navigation to first picture: median ${median.toFixed(0)} ms, ` +
    `${times[0].toFixed(0)} to ${times.at(-1).toFixed(0)} ms over ${times.length} loads`);

  // The unpaced tick in the page (the same code as the site, Asyncify included) and natively.
  const timingServer = await serve(join(build, 'tick-timing-site'));
  const page = await browser.newPage();
  const line = new Promise((found) => page.on('console', (message) => {
    if (message.text().includes('unpaced tick')) {
      found(message.text());
    }
  }));
  await page.goto(timingServer.url);
  console.log(await line);
  await timingServer.close();
  console.log(execFileSync(join(build, 'tests/web/native-twin/tests/web/divesim_tick_timing'),
    { encoding: 'utf8' }).trim());
} finally {
  await browser.close();
}
