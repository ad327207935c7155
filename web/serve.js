// A small static server for the page: node web/serve.js DIR [PORT] [HOST] (port 0: any free).
// Any static server does; this one needs nothing but node and sends the right types.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8000);
const host = process.argv[4] || '127.0.0.1';
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: bad port: ${process.argv[3]} (a number from 0 to 65535)`);
  process.exit(2);
}
if (!fs.statSync(root, { throwIfNoEntry: false })?.isDirectory()) {
  console.error(`serve: no such folder: ${root}`);
  process.exit(2);
}
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8',
};

const server = http.createServer((request, response) => {
  let name, url;
  try {
    url = new URL(request.url, 'http://x');
    name = decodeURIComponent(url.pathname);
  } catch (e) {
    response.writeHead(400).end();
    return;
  }
  const asked = path.join(root, path.normalize(name));
  if (asked !== root && !asked.startsWith(root + path.sep)) {
    response.writeHead(403).end();
    return;
  }
  // A folder without its slash: the page's relative addresses need it.
  if (!name.endsWith('/') && fs.statSync(asked, { throwIfNoEntry: false })?.isDirectory()) {
    response.writeHead(301, { Location: url.pathname + '/' + url.search }).end();
    return;
  }
  const file = name.endsWith('/') ? path.join(asked, 'index.html') : asked;
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    response.end(data);
  });
});
server.on('error', (e) => {
  console.error(`serve: ${host}:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(port, host, () => {
  const address = server.address();
  // The first line tells where (the test reads the port from it when it asked for port 0).
  console.log(`serving ${root} on http://${address.address}:${address.port}/`);
});
