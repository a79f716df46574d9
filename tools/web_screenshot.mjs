// Takes the README's picture of the page, docs/screenshots/web.png, in headless Chromium: a
// dive to 60 ft and some twenty simulated minutes there (a minute of the page's time), paused.
// Needs the web build.
//   node tools/web_screenshot.mjs [--build build/web] [--out docs/screenshots/web.png]
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { advance, launchBrowser, openSite, period_ms } from '../tests/web/harness.mjs';

const { values } = parseArgs({ options: {
  build: { type: 'string', default: 'build/web' },
  out: { type: 'string', default: 'docs/screenshots/web.png' },
} });

const browser = await launchBrowser();
try {
  const site = await openSite(browser, { root: join(resolve(values.build), 'site'),
    context: { viewport: { width: 1024, height: 640 } } });
  const { page } = site;
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.keyboard.press('Space');
  await page.keyboard.press('Space');
  for (let step = 0; step < 30; ++step) {
    await page.keyboard.press('ArrowDown');
    await advance(page, period_ms);
  }
  await advance(page, 60 * 1000);
  await page.keyboard.press('ArrowLeft');
  await advance(page, period_ms);
  await page.mouse.move(0, 0);
  await page.screenshot({ path: values.out });
  await site.close();
  console.log(`wrote ${values.out}`);
} finally {
  await browser.close();
}
