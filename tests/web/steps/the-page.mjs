// The main tab over the whole journey: no script error, every key taken at once, no other host
// asked, every file of the site loaded, nothing the policy blocks.
import fs from 'node:fs';
import path from 'node:path';

import { check, equal } from '../lib/checks.mjs';
import { site } from '../lib/paths.mjs';

// The files the page itself loads (the service worker and the manifest load apart, the
// compressed copies only when a server sends them).
const pageFile = (name) => !/^(sw\.js|manifest\.webmanifest|icon.*)$|\.(gz|br)$/.test(name);

export default {
  title: 'the page',
  async run(ctx) {
    const { tab, server } = ctx;
    const { errors, requests } = await tab.log();
    equal(errors, [], 'no script errors');
    // A key ends the wait it comes in at once, not at the wait's deadline (the key reader looks
    // at the clock once a second, the saver's pauses last up to three).
    const latencies = [...ctx.latencies, ...await tab.evaluate(() => window.zarnipLog.latencies)];
    latencies.sort((a, b) => a - b);
    if (!check(latencies.length > 0, 'keys were timed')) return;
    const keys = {
      keys: latencies.length,
      median: Number(latencies[latencies.length >> 1].toFixed(1)),
      max: Number(latencies[latencies.length - 1].toFixed(1)),
    };
    if (ctx.figures) ctx.figures.key_to_frame_ms = keys;
    console.log(`   key to the next frame: ${JSON.stringify(keys)}`);
    check(keys.max < 250, `every key is taken at once (the slowest after ${keys.max} ms)`);
    equal(requests.filter((u) => !u.startsWith(server.url) && !/^(data|about):/.test(u)), [],
      'the page asks no other host');
    const asked = new Set(requests.map((u) => u.slice(server.url.length) || 'index.html'));
    for (const name of fs.readdirSync(site).filter(pageFile)) check(asked.has(name), `the page loads ${name}`);
    equal(await tab.evaluate(() => window.zarnipLog.violations), [], 'nothing the policy blocks');
    equal(await tab.evaluate(() => [...document.querySelectorAll('h1')].map((h) => h.textContent)),
      ['Zarnip 1.01: A Boston Transit Quiz'], 'the page\'s one heading');
    // The manifest: an id, icons of 192 and 512 pixels and a maskable one, each file the size it says.
    const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest')));
    check(typeof manifest.id === 'string' && manifest.id !== '', `the manifest has an id (${manifest.id})`);
    const sizes = (purpose) => manifest.icons.filter((i) => (i.purpose || 'any').split(' ').includes(purpose)).map((i) => i.sizes);
    for (const size of ['192x192', '512x512']) check(sizes('any').includes(size), `the manifest: an icon of ${size}`);
    check(sizes('maskable').length > 0, 'the manifest: a maskable icon');
    for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
      const png = fs.readFileSync(path.join(site, icon.src));
      equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, `${icon.src}: its size`);
    }
  },
};
