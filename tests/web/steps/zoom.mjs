// Browser zoom enlarges: a 1280 x 800 window at 100%, 200% and 400% (a zoom is the window's CSS
// pixels divided and the pixel ratio multiplied by it). The console keeps at least the device
// pixels it has at 100%; the line of help and the button go below it, and the page scrolls
// down, never across.
import { check, equal } from '../lib/checks.mjs';
import { chromium, tabOf } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { probeScript } from '../lib/probe.mjs';
import { waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

const WINDOW = { width: 1280, height: 800 };
const ZOOMS = [1, 2, 4];

function layout() {
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const canvas = document.getElementById('screen'), root = document.documentElement;
  return {
    pixels: { width: canvas.width, height: canvas.height },
    console: box('screen').toJSON(),
    bar: box('bar').toJSON(),
    page: { width: root.scrollWidth, height: root.scrollHeight },
    window: { width: root.clientWidth, height: root.clientHeight },
  };
}


export default {
  title: 'zoom enlarges: the console keeps its device pixels, the page scrolls down only',
  alone: true,
  engines: chromiumOnly('Chromium only: a zoom is emulated by the pixel ratio (playwright)'),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    const figures = {};
    ctx.figures.zoom_console_device_pixels = figures;
    try {
      let atHundred = null;
      for (const zoom of ZOOMS) {
        const where = `${WINDOW.width}x${WINDOW.height} at ${zoom * 100}%`;
        const viewport = { width: WINDOW.width / zoom, height: WINDOW.height / zoom };
        const context = await browser.newContext({ viewport, deviceScaleFactor: zoom });
        await context.addInitScript({ content: probeScript });
        const page = await context.newPage();
        await page.goto(ctx.server.url);
        await waitForQuestion(tabOf(page), 0);
        const m = await page.evaluate(layout);
        figures[`${zoom * 100}%`] = `${m.pixels.width}x${m.pixels.height}`;
        atHundred = atHundred || m.pixels;
        check(m.pixels.width >= atHundred.width && m.pixels.height >= atHundred.height,
          `${where}: the console has ${m.pixels.width}x${m.pixels.height} device pixels, at 100% ${atHundred.width}x${atHundred.height}`);
        check(m.page.width <= m.window.width, `${where}: the page is no wider than the window (${m.page.width} in ${m.window.width})`);
        check(m.console.top >= 0 && m.console.bottom <= m.window.height + 0.01, `${where}: the console in the window (${JSON.stringify(m.console)})`);
        check(m.bar.top >= m.console.bottom, `${where}: the line of help and the button below the console`);
        equal(m.page.height > m.window.height, m.bar.bottom > m.window.height + 0.5,
          `${where}: the page scrolls down exactly when the line of help and the button do not fit`);
        await shot(tabOf(page), `zoom-${zoom * 100}`);
        await context.close();
      }
      console.log(`   the console's device pixels by zoom: ${JSON.stringify(figures)}`);
    } finally {
      await browser.close();
    }
    // With scroll bars that take room (headless Chromium hides them), in windows where the line
    // of help only just does not fit: the page's scroll bar coming or going must not change the
    // console's size, or the two would take turns without end.
    const barred = await chromium.launch({ ...ctx.session.launch, ignoreDefaultArgs: ['--hide-scrollbars'] });
    try {
      for (const height of [745, 748]) {
        const page = await barred.newPage({ viewport: { width: 1280, height } });
        await page.goto(ctx.server.url);
        await waitForQuestion(tabOf(page), 0);
        const sizes = new Set();
        for (let i = 0; i < 10; i++) {
          sizes.add(await page.evaluate(() => document.getElementById('screen').width));
          await page.waitForTimeout(50);
        }
        equal(sizes.size, 1, `1280x${height} with scroll bars: the sizes the console takes (${[...sizes].join(', ')})`);
        await page.close();
      }
    } finally {
      await barred.close();
    }
  },
};
