// The system's Chromium, headless, driven by playwright-core: the test's tabs on it, a browser of
// a step's own, and the page's CPU as the browser counts it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { buildWeb, testPackages } from './paths.mjs';
import { probeScript, readScreen } from './probe.mjs';
import { sleep } from './screen.mjs';

// playwright-core as the web build installed it (npm ci in build-web/test-node/).
export const { chromium } = createRequire(path.join(testPackages, 'package.json'))('playwright-core');

function findChromium() {
  if (process.env.ZARNIP_CHROMIUM) return process.env.ZARNIP_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), or set ZARNIP_CHROMIUM');
}

export const VIEWPORT = { width: 1280, height: 760 };

// A tab as the steps drive it: the screen it shows, keys, script in the page, navigation and
// screenshots, and the script errors and requests of its pages; page is playwright's, for what
// only Chromium's steps do.
export function tabOf(page) {
  const errors = [], requests = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => requests.push(r.url()));
  return {
    page,
    screen: () => page.evaluate(readScreen),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    // Gives the response's headers.
    goto: async (url) => (await page.goto(url)).headers(),
    reload: () => page.reload(),
    screenshot: (file) => page.screenshot({ path: file }),
    resize: (width, height) => page.setViewportSize({ width, height }),
    log: () => ({ errors, requests }),
    ariaSnapshot: () => page.locator('body').ariaSnapshot(),
    close: () => page.close(),
  };
}

// The browser with a persistent profile, fresh each run, so the page's storage outlives a
// reload: {tab, newTab(), close(), launch, context}.
export async function startChromium() {
  const profile = path.join(buildWeb, 'test-home', 'profile');
  fs.rmSync(profile, { recursive: true, force: true });
  fs.mkdirSync(profile, { recursive: true });
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  const launch = { executablePath: findChromium(), args: flags, headless: true };
  const context = await chromium.launchPersistentContext(profile, { ...launch, viewport: VIEWPORT });
  await context.addInitScript({ content: probeScript });
  const page = context.pages()[0] || await context.newPage();
  return {
    tab: tabOf(page),
    newTab: async () => tabOf(await context.newPage()),
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
    launch,
    context,
  };
}

// A context of its own in browser (with options, the viewport by default), its scripts run before
// the page's own (first the ones given, then the probe), and a tab in it: {context, tab}.
export async function probedTab(browser, options = {}, ...scripts) {
  const context = await browser.newContext({ viewport: VIEWPORT, ...options });
  for (const script of scripts) await context.addInitScript(script);
  await context.addInitScript({ content: probeScript });
  return { context, tab: tabOf(await context.newPage()) };
}

// A browser of its own with a page that has the probe, for body(page, context); options go to
// its context (reducedMotion, say).
export async function inOwnBrowser(launch, body, options = {}) {
  const browser = await chromium.launch(launch);
  try {
    const { context, tab } = await probedTab(browser, options);
    return await body(tab.page, context);
  } finally {
    await browser.close();
  }
}

// The page's main-thread work over ms, as shares of one core.
export async function cpuOver(cdp, ms) {
  const metrics = async () => Object.fromEntries(
    (await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metrics();
  const t0 = performance.now();
  await sleep(ms);
  const b = await metrics();
  const wall = (performance.now() - t0) / 1000;
  // Shares of one core: all the page's main-thread work, the script in it (the program and the
  // widget), and the widget's drawing (style and layout of its rows).
  const share = (name) => Number((100 * (b[name] - a[name]) / wall).toFixed(3));
  return {
    seconds: Number(wall.toFixed(2)),
    task_percent: share('TaskDuration'),
    script_percent: share('ScriptDuration'),
    style_layout_percent: Number((share('RecalcStyleDuration') + share('LayoutDuration')).toFixed(3)),
  };
}
