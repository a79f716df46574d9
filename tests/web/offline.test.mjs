// The site as an app: its manifest and icons make it installable, its service worker keeps its
// files so that it opens with no network after one visit, and a new build replaces the kept one
// at the next visit. A file of the site that cannot be loaded is named on the page, with what the
// server answered. The one-file page has none of this and opens from file:// as it is.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe } from 'node:test';
import { chromium } from 'playwright-core';
import { expectPicture, paths, sharedBrowser, test, timeout } from './harness.mjs';
import { serve } from '../../tools/static_server.mjs';

const browser = sharedBrowser();

// A copy of the built site in a temporary folder, for a test that changes it; removed by `use`'s
// end whatever happens.
async function withSiteCopy(use) {
  const folder = await mkdtemp(join(tmpdir(), 'divesim-site-'));
  try {
    await cp(paths.site, folder, { recursive: true });
    return await use(folder);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// Waits until the site's service worker has kept the site's files and controls the page.
async function expectKept(page) {
  try {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
      { timeout, polling: 20 });
  } catch {
    assert.fail('no service worker took the page within the time limit');
  }
}

// A new page of `context` that opens `address`, shows the dive's first picture and is taken by
// the site's service worker.
async function firstVisit(context, address) {
  const page = await context.newPage();
  page.setDefaultTimeout(timeout);
  await page.goto(address);
  await expectPicture(page, []);
  await expectKept(page);
  return page;
}

// The names of the page's origin's caches.
const cacheNames = (page) => page.evaluate(() => caches.keys());

// Waits until the origin's caches are exactly `names` (in any order); fails with those it has
// otherwise. (The caches are read in node, between waits: a promise from waitForFunction's
// predicate would count as true at once.)
async function expectCaches(page, names) {
  const wanted = [...names].sort().join('\n');
  const until = Date.now() + timeout;
  let shown = [];
  while (Date.now() < until) {
    shown = (await cacheNames(page)).sort();
    if (shown.join('\n') === wanted) {
      return;
    }
    await new Promise((wait) => setTimeout(wait, 50));
  }
  assert.fail(`the caches are ${shown.join(', ') || 'none'}, not ${[...names].join(', ')}`);
}

// Makes the site in `folder` another build, named `name`: its page says so in a meta element
// (test-build), and its worker's build, `build` until now, is `name`.
async function nextBuild(folder, build, name) {
  const html = join(folder, 'index.html');
  await writeFile(html, (await readFile(html, 'utf8'))
    .replace('<head>', `<head><meta name="test-build" content="${name}">`));
  const worker = join(folder, 'service-worker.js');
  const source = await readFile(worker, 'utf8');
  assert.ok(source.includes(`'${build}'`), `the worker does not name its build ${build}`);
  await writeFile(worker, source.replace(`'${build}'`, `'divesim-${name}'`));
}

describe('offline and installable', () => {
  test('the site is an installable app: manifest, icons, theme colour and service worker', { timeout: 60_000 }, async () => {
    // Chromium installs no app from a private window, which a fresh context is: a profile of
    // the test's own, in a temporary folder.
    const profile = await mkdtemp(join(tmpdir(), 'divesim-profile-'));
    const server = await serve(paths.site);
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'],
        { encoding: 'utf8' }).trim(),
      args: ['--headless', '--disable-gpu', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
      timeout,
    });
    try {
      const page = await firstVisit(context, server.url);
      const session = await context.newCDPSession(page);
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const { url, data } = await session.send('Page.getAppManifest');
      assert.equal(new URL(url).pathname, '/manifest.webmanifest');
      const manifest = JSON.parse(data);
      assert.equal(manifest.name, 'divesim dive computer');
      assert.equal(manifest.short_name, 'divesim');
      assert.equal(manifest.display, 'standalone');
      // The theme is the border's colour, colour 0 as the page paints it around the picture.
      const border = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const hex = border.match(/\d+/g).map((part) => Number(part).toString(16).padStart(2, '0'));
      assert.equal(manifest.theme_color, `#${hex.join('')}`);
      // Every icon is what it says it is: an image of its type, at its size.
      const icons = [
        ['icon.svg', 'image/svg+xml', 'any'],
        ['icon-192.png', 'image/png', '192x192'],
        ['icon-512.png', 'image/png', '512x512'],
      ];
      assert.deepEqual(manifest.icons.map(({ src, type, sizes }) => [src, type, sizes]), icons);
      for (const [src, type, sizes] of icons) {
        const shown = await page.evaluate(async (file) => {
          const response = await fetch(file);
          const image = new Image();
          image.src = URL.createObjectURL(await response.blob());
          await image.decode();
          return { type: response.headers.get('Content-Type'), size: `${image.naturalWidth}x${image.naturalHeight}` };
        }, src);
        assert.equal(shown.type, type, src);
        if (sizes !== 'any') {
          assert.equal(shown.size, sizes, src);
        }
      }
    } finally {
      await context.close();
      await server.close();
      await rm(profile, { recursive: true, force: true });
    }
  });

  test('after one visit the page opens with no network, whatever its address holds', { timeout: 60_000 }, async () => {
    const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
    let server = await serve(paths.site);
    try {
      const page = await firstVisit(context, server.url);
      const { port } = new URL(server.url);
      await server.close();
      server = null;
      // The server is gone: every address of the site opens from what the worker kept.
      // A dive in the address: a down arrow ends page 1, a left arrow page 2 and pauses tick 2.
      const addresses = [
        ['index.html?speed=5#1AHwBfQ', ['wait:down', 'wait:left']],
        ['', []], ['index.html', []], ['?speed=100', []],
      ];
      for (const [address, shown] of addresses) {
        await page.goto(`http://127.0.0.1:${port}/${address}`);
        await expectPicture(page, shown);
      }
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
    } finally {
      await context.close();
      await server?.close();
    }
  });

  test('a new build of the site replaces the kept one at the next visit', { timeout: 60_000 }, async () => {
    await withSiteCopy(async (folder) => {
      const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
      let server = await serve(folder);
      const { port } = new URL(server.url);
      const reopen = async () => {
        await server?.close();
        server = await serve(folder, Number(port));
      };
      const build = (page) => page.evaluate(() =>
        document.querySelector('meta[name="test-build"]')?.content ?? 'first');
      try {
        const page = await firstVisit(context, server.url);
        const [first] = await cacheNames(page);
        // Named by the build and by the worker's scope, the site's folder.
        assert.match(first, /^divesim-[0-9a-f]{16} http:\/\/127\.0\.0\.1:\d+\/$/);
        const [firstBuild, scope] = first.split(' ');
        // The next build: another page, so another worker with another cache.
        await nextBuild(folder, firstBuild, 'second');
        await reopen();
        await page.reload();
        assert.equal(await build(page), 'second', 'the visit after the new build shows the old one');
        await expectPicture(page, []);
        await expectCaches(page, [`divesim-second ${scope}`]);
        // With no network, the new build is what opens.
        await server.close();
        server = null;
        await page.reload();
        assert.equal(await build(page), 'second');
        await expectPicture(page, []);
      } finally {
        await context.close();
        await server?.close();
      }
    });
  });

  test('two copies of the site on one host, one rebuilt, both open with no network', { timeout: 60_000 }, async () => {
    // A course's copy at /physics/ and another's at /biology/, rebuilt since: the second's worker
    // replaces the caches of its own earlier builds, never the other copy's.
    const root = await mkdtemp(join(tmpdir(), 'divesim-host-'));
    const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
    let server = null;
    try {
      for (const course of ['physics', 'biology']) {
        await cp(paths.site, join(root, course), { recursive: true });
      }
      server = await serve(root);
      const page = await firstVisit(context, `${server.url}physics/index.html`);
      const [physics] = await cacheNames(page);
      await page.goto(`${server.url}biology/index.html`);
      await expectPicture(page, []);
      await page.waitForFunction(() => navigator.serviceWorker.controller?.scriptURL
        .endsWith('/biology/service-worker.js'), null, { timeout, polling: 20 });
      await nextBuild(join(root, 'biology'), physics.split(' ')[0], 'rebuilt');
      await page.reload();
      assert.equal(await page.evaluate(() =>
        document.querySelector('meta[name="test-build"]')?.content), 'rebuilt');
      await expectPicture(page, []);
      const biology = `divesim-rebuilt ${server.url}biology/`;
      await expectCaches(page, [physics, biology]);
      const { port } = new URL(server.url);
      await server.close();
      server = null;
      for (const course of ['physics', 'biology']) {
        await page.goto(`http://127.0.0.1:${port}/${course}/index.html`);
        await expectPicture(page, []);
      }
    } finally {
      await context.close();
      await server?.close();
      await rm(root, { recursive: true, force: true });
    }
  });

  test('the one-file page opens from file:// and asks for no worker, manifest or icon', { timeout: 60_000 }, async () => {
    const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(timeout);
      const asked = [];
      page.on('request', (request) => asked.push(request.url()));
      const address = pathToFileURL(paths.singleFile).href;
      await page.goto(address);
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      assert.equal(await page.locator('link[rel="manifest"]').count(), 0);
      // No worker asked for, no manifest, no icon: the page alone.
      assert.deepEqual(asked.filter((url) => !url.startsWith('data:')), [address]);
      // It has no lessons beside it, and offers none; the other controls stand.
      assert.equal(await page.getByRole('button', { name: 'Lessons', exact: true }).count(), 0);
      assert.ok(await page.getByRole('button', { name: 'Save', exact: true }).isVisible());
    } finally {
      await context.close();
    }
  });

  test('the one-file page from file:// says once that ?replay= needs a web server, and starts', { timeout: 60_000 }, async () => {
    const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(timeout);
      await page.goto(`${pathToFileURL(paths.singleFile).href}?replay=lessons/stop-at-100.keys`);
      const note = page.locator('.note');
      await note.filter({ hasText: 'needs the dive computer on a web server' }).waitFor();
      await expectPicture(page, []);
      await page.keyboard.press('Space');
      await expectPicture(page, ['wait:space']);
      const notes = await note.allTextContents();
      assert.equal(notes.length, 1, notes.join('\n'));
      assert.match(notes[0], /^\?replay=lessons\/stop-at-100\.keys needs the dive computer on a web server: .* Load replays a key log from this computer\.$/);
    } finally {
      await context.close();
    }
  });
});

// A server of the site that gives `answers[path]` for some of its files: a status, 'garbage' (200
// with bytes that are no program), 'html' (200 with a host's HTML page, as many send for a file
// they do not have), 'cut' (200 with the first half of the file) or 'hang up' (the connection
// closed without an answer). A file asked for while the test closes the site (the site's own
// server gone) is answered by a closed connection, not by an error of the test's.
async function answeringServer(root, answers) {
  const files = await serve(root);
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const answer = answers[path];
    if (answer === 'hang up') {
      request.socket.destroy();
    } else if (answer === 'garbage') {
      response.writeHead(200, { 'Content-Type': 'application/wasm' }).end('not a program');
    } else if (answer === 'html') {
      response.writeHead(200, { 'Content-Type': 'text/html' })
        .end('<!doctype html><title>Not here</title><p>This page is not here.</p>');
    } else if (answer === 'cut') {
      fetch(files.url + path.slice(1)).then(async (fetched) => {
        const bytes = Buffer.from(await fetched.arrayBuffer());
        response.writeHead(200, { 'Content-Type': fetched.headers.get('Content-Type') ?? '' })
          .end(bytes.subarray(0, bytes.length >> 1));
      }).catch(() => response.destroy());
    } else if (typeof answer === 'number') {
      response.writeHead(answer).end();
    } else {
      fetch(files.url + path.slice(1)).then(async (fetched) => {
        response.writeHead(fetched.status, { 'Content-Type': fetched.headers.get('Content-Type') ?? '' })
          .end(Buffer.from(await fetched.arrayBuffer()));
      }).catch(() => response.destroy());
    }
  });
  await new Promise((started) => server.listen(0, '127.0.0.1', started));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: async () => {
      server.closeAllConnections();
      await new Promise((closed) => server.close(closed));
      await files.close();
    },
  };
}

describe('failures to load', () => {
  test('until the first picture the page says that it loads, never blank', { timeout: 30_000 }, async () => {
    const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
    const server = await serve(paths.site);
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(timeout);
      // The program's file held back, as on a slow link, until the page has been looked at.
      let release;
      const held = new Promise((resolve) => {
        release = resolve;
      });
      await page.route('**/index.wasm', async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(server.url);
      const loading = page.locator('#loading');
      await loading.waitFor({ state: 'visible' });
      assert.equal(await loading.textContent(), 'Loading the dive computer…');
      release();
      await expectPicture(page, []);
      assert.equal(await loading.isVisible(), false);
    } finally {
      await context.close();
      await server.close();
    }
  });

  const failures = [
    ['/index.wasm', 404, 'The dive computer could not load index.wasm: the server answered 404 Not Found.'],
    ['/index.wasm', 500, 'The dive computer could not load index.wasm: the server answered 500 Internal Server Error.'],
    ['/index.wasm', 'garbage', /^The dive computer could not load index\.wasm: it is not the dive computer's program \(.+\)\.$/],
    ['/index.wasm', 'hang up', 'The dive computer could not load index.wasm: the server did not answer.'],
    ['/index.js', 404, 'The dive computer could not load index.js: the server answered 404 Not Found.'],
    ['/index.js', 403, 'The dive computer could not load index.js: the server answered 403 Forbidden.'],
    ['/index.js', 'html', /^The dive computer could not load index\.js: it did not run \(.*SyntaxError.*\)\.$/],
    ['/index.js', 'cut', /^The dive computer could not load index\.js: it did not run \(.*SyntaxError.*\)\.$/],
  ];
  for (const [path, answer, says] of failures) {
    test(`${path} answered ${answer} is said on the page`, { timeout: 30_000 }, async () => {
      const server = await answeringServer(paths.site, { [path]: answer });
      const context = await browser().newContext({ viewport: { width: 640, height: 480 } });
      try {
        const page = await context.newPage();
        page.setDefaultTimeout(timeout);
        const errors = [];
        // With its kind: a file cut short fails as a SyntaxError whose words depend on where.
        page.on('pageerror', (error) => errors.push(`${error.name}: ${error.message}`));
        await page.goto(server.url);
        const message = page.locator('#message-text');
        await page.waitForFunction(() => document.body.dataset.state === 'failed', null,
          { timeout, polling: 20 }).catch(async () => assert.fail(
          `the page is ${await page.evaluate(() => document.body.dataset.state)}, not failed`));
        const text = await message.innerText();
        if (says instanceof RegExp) {
          assert.match(text, says);
        } else {
          assert.equal(text, says);
        }
        assert.ok(await message.isVisible());
        assert.equal(await page.locator('#loading').isVisible(), false);
        // A script that did not run threw, and said so; nothing else did.
        assert.deepEqual(errors.filter((error) => !(answer === 'html' || answer === 'cut') ||
          !/SyntaxError|unexpected/i.test(error)), []);
      } finally {
        await context.close();
        await server.close();
      }
    });
  }
});
