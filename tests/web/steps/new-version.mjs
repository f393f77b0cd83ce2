// A new version of the site, found by the service worker while a quiz is played: nothing changes
// during the quiz (a reload still shows the version in use, every file of it); at the score box
// the page offers "A new version is ready: reload", and taking it loads the new version whole.
import fs from 'node:fs';
import path from 'node:path';

import { inOwnBrowser, tabOf } from '../lib/chromium.mjs';
import { equal } from '../lib/checks.mjs';
import { site } from '../lib/paths.mjs';
import { startServer } from '../lib/server.mjs';
import { row, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

const MARK = '<meta name="zarnip-test-version" content="new">';

// What the page shows of the two versions: the mark of the new page, and the stores kept.
const versionShown = () => caches.keys().then((stores) => ({
  page: Boolean(document.querySelector('meta[name="zarnip-test-version"]')),
  stores: stores.filter((n) => n.startsWith('zarnip-')),
  offer: !document.getElementById('update').hidden && !document.getElementById('between').hidden &&
    document.getElementById('update').textContent,
}));

// Plays the old version while the new one arrives, then takes it at the score box.
async function play(page, server) {
  const tab = tabOf(page);
  await page.goto(server.url);
  await waitForQuestion(tab, 0);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  const before = await page.evaluate(versionShown);
  equal(before.stores.length, 1, 'the first visit: one store');

  // The new version: another page, and a worker of another version.
  const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const version = /const VERSION = '([^']*)'/.exec(worker)[1];
  server.replaced.set('index.html', fs.readFileSync(path.join(site, 'index.html'), 'utf8').replace('<head>', `<head>\n${MARK}`));
  server.replaced.set('sw.js', worker.replace(`'${version}'`, `'${version}-new'`));
  await page.evaluate(async () => {
    window.sameDocument = true;
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    for (let i = 0; i < 200 && !registration.waiting; i++) await new Promise((r) => setTimeout(r, 50));
  });
  await page.keyboard.press('1');
  await waitForQuestion(tab, 1);
  let now = await page.evaluate(versionShown);
  equal(now.offer, false, 'during the quiz: no offer');
  equal(await page.evaluate(() => window.sameDocument === true), true, 'during the quiz: the page is not reloaded');
  equal(now.stores.length, 2, 'the new version stored beside the one in use');

  // A reload during the quiz still plays the version in use, all of it.
  await page.reload();
  await waitForQuestion(tab, 0);
  now = await page.evaluate(versionShown);
  equal(now.page, false, 'a reload: the page of the version in use');

  await page.keyboard.press('Escape');
  await waitFor(tab, (s) => row(s, 12).includes('Your score is'), 'the score box');
  await page.waitForFunction(() => !document.getElementById('update').hidden, null, { timeout: 5000 });
  now = await page.evaluate(versionShown);
  equal(now.offer, 'A new version is ready: reload', 'the score box offers the new version');
  await shot(tab, 'new-version-offered');
  await Promise.all([page.waitForEvent('load', { timeout: 10000 }), page.click('#update')]);
  await waitForQuestion(tab, 0);
  now = await page.evaluate(versionShown);
  equal(now.page, true, 'after the reload: the new page');
  equal(now.stores, [`zarnip-${version}-new`], 'after the reload: the new store alone');
  equal(now.offer, false, 'nothing more to offer');
}

// Why the other engines leave the step out.
const ALONE = 'a browser of its own through playwright, whose service worker it updates';

export default {
  title: 'a new version waits for the score box: offered there, never forced during a quiz, loaded whole',
  alone: true,
  engines: { chromium: true, firefox: ALONE, webkit: ALONE },
  async run(ctx) {
    // A server of its own, whose files can be changed under the running page.
    const server = await startServer(site);
    try {
      await inOwnBrowser(ctx.session.launch, (page) => play(page, server));
    } finally {
      await server.stop();
    }
  },
};
