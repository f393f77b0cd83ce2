// Debian's Firefox ESR, headless, driven by puppeteer-core over WebDriver BiDi: the test's tabs
// on it, in a profile of its own, fresh each run.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { buildWeb, testPackages } from './paths.mjs';
import { probeScript, readScreen } from './probe.mjs';

const puppeteer = createRequire(path.join(testPackages, 'package.json'))('puppeteer-core');

export const VIEWPORT = { width: 1280, height: 760 };

// A tab as the steps drive it (see chromium.mjs); errors and requests are the page's own log.
async function tabOf(page) {
  const errors = [], requests = [];
  // Firefox reports what the policy blocks as errors too: the probe lists those apart.
  page.on('pageerror', (e) => { if (!/^Content-Security-Policy:/.test(e.message)) errors.push(e.message); });
  page.on('request', (r) => requests.push(r.url()));
  await page.setViewport(VIEWPORT);
  await page.evaluateOnNewDocument(probeScript);
  return {
    screen: () => page.evaluate(readScreen),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    goto: async (url) => (await page.goto(url)).headers(),
    reload: async () => { await page.reload(); },
    screenshot: (file) => page.screenshot({ path: file }),
    resize: (width, height) => page.setViewport({ width, height }),
    log: () => ({ errors, requests }),
    close: () => page.close(),
  };
}

export async function startFirefox() {
  const profile = path.join(buildWeb, 'test-home', 'firefox-profile');
  fs.rmSync(profile, { recursive: true, force: true });
  fs.mkdirSync(profile, { recursive: true });
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.ZARNIP_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
  });
  const first = (await browser.pages())[0] || await browser.newPage();
  return {
    tab: await tabOf(first),
    newTab: async () => tabOf(await browser.newPage()),
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
