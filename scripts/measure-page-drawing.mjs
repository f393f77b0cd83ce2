// Measures what the page's drawing costs while the screen saver runs, in windows whose console is
// drawn nearest neighbour (a device pixel or more a font pixel) and drawn by coverage (fewer):
// the site (build-web/site) in the system's Chromium, headless, one tab a window (pixel ratio 1),
// all in the same run; each tab's main-thread work over the same 20 s of saver, as shares of one core.
//   node scripts/measure-page-drawing.mjs      (after scripts/build-web.sh; not while the browser
//                                               test runs: it takes the test's browser profile)
import { cpuOver, startChromium, tabOf } from '../tests/web/lib/chromium.mjs';
import { site } from '../tests/web/lib/paths.mjs';
import { cardSignature, sleep, waitFor, waitForQuestion } from '../tests/web/lib/screen.mjs';
import { startServer } from '../tests/web/lib/server.mjs';

const WINDOWS = [
  { name: '1280x760 (nearest neighbour, 1274 px wide)', width: 1280, height: 760 },
  { name: '640x480 (coverage, 634 px wide)', width: 640, height: 480 },
  { name: '390x844 (coverage, 384 px wide; the phone panel)', width: 390, height: 844 },
];

const server = await startServer(site);
const session = await startChromium();
try {
  const tabs = await Promise.all(WINDOWS.map(async (w) => {
    const page = await session.context.newPage();
    await page.setViewportSize({ width: w.width, height: w.height });
    const cdp = await session.context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    await page.goto(server.url);
    const tab = tabOf(page);
    const card = cardSignature(await waitForQuestion(tab, 0));
    return { ...w, page, cdp, tab, card };
  }));
  // The saver starts after 20 idle seconds.
  await Promise.all(tabs.map((t) => waitFor(t.tab, (s) => cardSignature(s) !== t.card, 'the screen saver', 30000)));
  await sleep(1000);
  const figures = await Promise.all(tabs.map((t) => cpuOver(t.cdp, 20000)));
  const base = figures[0].task_percent;
  console.log('| window | main thread, % of a core | script | against nearest neighbour |');
  console.log('|---|---|---|---|');
  tabs.forEach((t, i) => {
    const f = figures[i];
    console.log(`| ${t.name} | ${f.task_percent} | ${f.script_percent} | ${(f.task_percent / base).toFixed(2)}x |`);
  });
} finally {
  await session.close();
  await server.stop();
}
