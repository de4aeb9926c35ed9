// A static server on this machine alone (127.0.0.1): a folder (the built page) as it is, with its
// files' types, and beside it, under /fixtures/, files given from memory (a test's inputs, a
// measurement's page). The page itself, the page's tests and its speed measurement all serve
// through it.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.wav': 'audio/wav',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png',
};

// folder: the site; port: 0 for a free one; fixtures: a Map of name to bytes; headers: added to
// every answer; log: keep every path asked for with its status in `requests`. Resolves to
// { origin, requests, close }.
export function serve(folder, { port = 0, fixtures = new Map(), headers = {}, log = false } = {}) {
  const root = resolve(folder);
  const requests = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const answer = (status, type, body) => {
      if (log)
        requests.push({ path, status });
      response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...headers }).end(body);
    };
    if (path.startsWith('/fixtures/')) {
      const body = fixtures.get(path.slice('/fixtures/'.length));
      return body ? answer(200, types[extname(path)] ?? 'application/octet-stream', body) : answer(404, 'text/plain', 'not found');
    }
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep))
      return answer(403, 'text/plain', 'no');
    try {
      answer(200, types[extname(file)] ?? 'application/octet-stream', await readFile(file));
    } catch {
      answer(404, 'text/plain', 'not found');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(Number(port), '127.0.0.1', () => done({
      origin: `http://127.0.0.1:${server.address().port}`,
      requests,
      close: () => new Promise((closed) => { server.closeAllConnections?.(); server.close(closed); }),
    }));
  });
}
