// Measures the memory of the browser's renderer processes for the site: their proportional set
// size (Pss, /proc/PID/smaps_rollup, summed over every renderer of a fresh browser showing the one
// page), once it asks its first question, against the same for an empty page of the same server,
// in the same run; and the whole browser's (every process) the same way. With two
// site folders (say, a copy of an earlier build), both are measured, turn about, so the machine's
// load falls on each alike. Needs the browser test's packages (build-web/test-node) and Chromium.
//   node scripts/measure-page-memory.mjs build-web/site [other-site ...] [--runs N]
// Prints one figure per line. Nothing here is a test: it reports, it does not judge.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'build-web', 'test-node', 'package.json'))('playwright-core');
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.svg': 'image/svg+xml' };

const args = process.argv.slice(2);
let runs = 3;
const sites = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else sites.push(path.resolve(args[i]));
}
if (!sites.length || !(runs > 0)) {
  console.error('usage: node scripts/measure-page-memory.mjs SITE [SITE ...] [--runs N]');
  process.exit(2);
}

// One server on 127.0.0.1 for a folder; "empty.html" is an empty page.
function serve(folder) {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).slice(1) || 'index.html';
      if (name === 'empty.html') return res.writeHead(200, { 'Content-Type': TYPES['.html'] }).end('<!doctype html><title>empty</title>');
      const file = path.join(folder, name);
      if (!file.startsWith(folder + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' }).end(fs.readFileSync(file));
    });
    server.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${server.address().port}/`, server }));
  });
}

function chromiumPath() {
  if (process.env.ZARNIP_CHROMIUM) return process.env.ZARNIP_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
}

// The Pss of a process in kB.
function pss(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(text)[1]);
}

// Loads url in a fresh browser and gives the Pss in kB of its renderer once the page is ready
// (for the site: a question on the screen) and 2 s have passed.
async function measure(url, site) {
  const browser = await chromium.launch({
    executablePath: chromiumPath(), headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
    // The program's memory, as its module exports it.
    await page.addInitScript(() => {
      const keep = (result) => {
        const instance = result.instance || result;
        for (const value of Object.values(instance.exports)) {
          if (value instanceof WebAssembly.Memory) window.programMemory = value;
        }
        return result;
      };
      for (const name of ['instantiate', 'instantiateStreaming']) {
        const original = WebAssembly[name];
        WebAssembly[name] = (...args) => original.apply(WebAssembly, args).then(keep);
      }
    });
    await page.goto(url);
    if (site) {
      await page.waitForFunction(() => window.zarnipConsole &&
        Array.from(window.zarnipConsole.cells.slice(20 * 80 + 9, 20 * 80 + 10)).every((v) => (v & 255) === 49),
      null, { timeout: 15000 });
    }
    await new Promise((r) => setTimeout(r, 2000));
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    const sum = (list) => list.reduce((total, p) => total + pss(p.id), 0);
    const program = site ? await page.evaluate(() => window.programMemory && window.programMemory.buffer.byteLength) : 0;
    return { kb: sum(processInfo.filter((p) => p.type === 'renderer')), all: sum(processInfo), program };
  } finally {
    await browser.close();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const servers = await Promise.all(sites.map(serve));
const results = sites.map(() => ({ above: [], allAbove: [], program: 0 }));
try {
  for (let run = 0; run < runs; run++) {
    for (let i = 0; i < sites.length; i++) {
      const empty = await measure(`${servers[i].url}empty.html`, false);
      const full = await measure(servers[i].url, true);
      results[i].above.push(full.kb - empty.kb);
      results[i].allAbove.push(full.all - empty.all);
      results[i].program = full.program;
    }
  }
} finally {
  for (const s of servers) s.server.close();
}
for (let i = 0; i < sites.length; i++) {
  const mb = (kb) => (kb / 1024).toFixed(1);
  const name = path.relative(process.cwd(), sites[i]) || sites[i];
  console.log(`${name}: renderers' Pss above an empty page ${mb(median(results[i].above))} MB ` +
    `(median of ${runs}: ${results[i].above.map(mb).join(', ')})`);
  console.log(`${name}: the whole browser's Pss above an empty page ${mb(median(results[i].allAbove))} MB ` +
    `(median of ${runs}: ${results[i].allAbove.map(mb).join(', ')})`);
  console.log(`${name}: the program's memory at its first question ${mb(results[i].program / 1024)} MB`);
}
