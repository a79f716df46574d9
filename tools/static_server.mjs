// A static file server on the loopback address, for the site and its browser tests. It serves
// the files of one folder and nothing else, and answers every other path with 404.
//   node tools/static_server.mjs --root DIR [--port 8000]     (port 0: any free port)
// As a module: `const server = await serve(root, port)`; server.url, server.requests (the paths
// asked for, in order) and server.close().
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.keys': 'text/plain; charset=utf-8',
};

export async function serve(root, port = 0) {
  const folder = resolve(root);
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(path);
    const file = normalize(join(folder, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(folder + sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((started, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', started);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((closed) => server.close(closed)),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: { root: { type: 'string' }, port: { type: 'string', default: '8000' } },
  });
  if (!values.root) {
    console.error('usage: node tools/static_server.mjs --root DIR [--port PORT]');
    process.exit(2);
  }
  const server = await serve(values.root, Number(values.port));
  console.log(`Serving ${resolve(values.root)} at ${server.url} (Ctrl+C stops)`);
}
