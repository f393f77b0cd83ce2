// The site served as it is on a free port of 127.0.0.1, with the strict policy as a header.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

// The policy the server sends with every file: scripts and styles from the site only, no inline
// script or style, WebAssembly compiled from the site's file.
export const CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
  "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.svg': 'image/svg+xml' };

// A static server for site on a free port of 127.0.0.1, sending the policy above; resolves to
// {url, stop, replaced}: replaced maps a file's name to the contents served in its place (a new
// version of the site, say). With embed, the site as README says to serve it for a frame of
// another page: the policy lets a page of this server frame it, every file may be read by another
// origin (a frame sandboxed without allow-same-origin has one of its own, unless cors is false),
// and embed's pages ({name: html}) are served beside it.
export function startServer(site, { embed = null, cors = true } = {}) {
  const policy = embed ? CSP.replace("frame-ancestors 'none'", "frame-ancestors 'self'") : CSP;
  const shared = embed && cors ? { 'Access-Control-Allow-Origin': '*' } : {};
  const replaced = new Map();
  return new Promise((resolve, reject) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).slice(1) || 'index.html';
      if (embed && Object.hasOwn(embed, name)) {
        res.writeHead(200, { 'Content-Type': TYPES['.html'], 'Cache-Control': 'no-cache' }).end(embed[name]);
        return;
      }
      if (replaced.has(name)) {
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
          'Content-Security-Policy': policy, 'Cache-Control': 'no-cache', ...shared });
        res.end(replaced.get(name));
        return;
      }
      const file = path.join(site, name);
      if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404, { 'Content-Security-Policy': policy }).end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
        'Content-Security-Policy': policy, 'Cache-Control': 'no-cache', ...shared });
      res.end(fs.readFileSync(file));
    });
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const sockets = new Set();
      server.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        replaced,
        stop: () => new Promise((done) => {
          if (!server.listening) return done();
          server.close(() => done());
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
  });
}
