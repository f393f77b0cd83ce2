// After one visit the site plays with the server gone: the service worker kept every file.
import fs from 'node:fs';

import { check, equal } from '../lib/checks.mjs';
import { site } from '../lib/paths.mjs';
import { score, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

// The files the service worker keeps.
async function keptFiles() {
  await navigator.serviceWorker.ready;
  const names = await caches.keys();
  const store = await caches.open(names.find((n) => n.startsWith('zarnip-')));
  return (await store.keys()).map((r) => new URL(r.url).pathname.slice(1));
}

export default {
  title: 'the site plays a second time with the server stopped',
  alone: true,
  async run(ctx) {
    const tab = await ctx.session.newTab();
    await tab.goto(ctx.server.url);
    await waitForQuestion(tab, 0);
    const kept = await tab.evaluate(keptFiles);
    for (const name of fs.readdirSync(site).filter((n) => !/\.(gz|br)$|^sw\.js$/.test(n)))
      check(kept.includes(name), `the service worker keeps ${name}`);
    await ctx.server.stop();
    await tab.reload();
    await waitForQuestion(tab, 0);
    await tab.press('1');
    const s = await waitForQuestion(tab, 1);
    equal(Number(score(s)[2]), 1, 'offline: the answer counted');
    await shot(tab, 'offline');
    await tab.close();
  },
};
