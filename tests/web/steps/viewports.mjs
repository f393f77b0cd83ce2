// Every window from 320 to 3840 CSS pixels at pixel ratios 1, 1.25, 1.5 and 2: the console lies
// inside the window at its largest fitting size (the line of help and the button may go below),
// drawn at the device's pixels, the page no wider than the window, and the blue band of row 18
// has no dark pixel, on the canvas and on the screen as the browser shows it.
import { check, equal } from '../lib/checks.mjs';
import { chromium, probedTab } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { decodePng } from '../lib/png.mjs';
import { waitForQuestion } from '../lib/screen.mjs';

const BAND = [0x00, 0x00, 0xAA];
const WIDTHS = [320, 360, 390, 480, 640, 800, 1024, 1280, 1366, 1600, 1920, 2560, 3840];

// The console's box, the window, the room the page leaves it, its pixels, and the dark pixels
// across the band and down the question area on the canvas.
async function measure() {
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const canvas = document.getElementById('screen'), stage = document.getElementById('stage');
  const box = canvas.getBoundingClientRect();
  const ctx = canvas.getContext('2d');
  const margin = parseFloat(getComputedStyle(stage).paddingLeft);
  // Not blue, nor with blueOrWhite white or (in a shrunk console's letters) a mixture of the two.
  const dark = (data, blueOrWhite) => {
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      const blue = r === 0 && g === 0 && b === 0xAA;
      const white = r === g && Math.abs(b - (0xAA + (r * 0x55) / 255)) <= 1;
      if (!(blue || (blueOrWhite && white))) n++;
    }
    return n;
  };
  // The middle line of row 18 across, and a line down rows 18 to 25 through column 40.
  const y = Math.floor((canvas.height * (17 * 16 + 8)) / 400);
  const x = Math.floor((canvas.width * (39 * 9 + 8)) / 720);
  const y0 = Math.ceil((canvas.height * 17 * 16) / 400);
  return {
    box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
    window: { width: innerWidth, height: innerHeight },
    page: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
    // The window less the console's margin, the notice and the key bar (the line of help and the
    // button go below the console).
    stage: {
      width: document.documentElement.clientWidth - 2 * margin,
      height: document.documentElement.clientHeight - 2 * margin -
        ['notice', 'keybar'].reduce((h, id) => h + document.getElementById(id).offsetHeight, 0),
    },
    margin,
    pixels: { width: canvas.width, height: canvas.height },
    across: dark(ctx.getImageData(0, y, canvas.width, 1).data, false),
    down: dark(ctx.getImageData(x, y0, 1, canvas.height - y0).data, true),
  };
}

export default {
  title: 'every window and pixel ratio: the console whole, at its largest, without a seam',
  alone: true,
  engines: chromiumOnly('Chromium only: pixel ratios 1 to 2 need device emulation (playwright)'),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    try {
      for (const ratio of [1, 1.25, 1.5, 2]) {
        const { context, tab } = await probedTab(browser, { deviceScaleFactor: ratio });
        const page = tab.page;
        await page.goto(ctx.server.url);
        await waitForQuestion(tab, 0);
        for (const width of WIDTHS) {
          const height = Math.round(width < 800 ? width * 2.16 : width * 0.5625);
          const where = `${width}x${height} at ${ratio}`;
          await page.setViewportSize({ width, height });
          const m = await page.evaluate(measure);
          const { box, pixels } = m;
          check(box.left >= 0 && box.top >= 0 && box.right <= m.window.width + 0.01 && box.bottom <= m.window.height + 0.01,
            `${where}: the console lies inside the window (${JSON.stringify(box)})`);
          check(m.page.width <= m.window.width, `${where}: the page is no wider than the window (${m.page.width})`);
          check(Math.abs(m.margin * ratio - 3) < 0.01, `${where}: the console's margin is 3 device pixels (${m.margin} CSS pixels)`);
          check(Math.abs(pixels.width - box.width * ratio) < 0.02 && Math.abs(pixels.height - box.height * ratio) < 0.02,
            `${where}: the canvas has a pixel for each device pixel (${pixels.width}x${pixels.height} for ${box.width}x${box.height})`);
          const fits = Math.min(Math.floor(m.stage.width * ratio) / 720, Math.floor(m.stage.height * ratio) / 400);
          check(pixels.width >= Math.floor(720 * fits * 7 / 8) && pixels.width <= Math.ceil(720 * fits) &&
            Math.abs(pixels.width / pixels.height - 1.8) < 0.02,
            `${where}: the console at its largest fitting size with its aspect (${pixels.width}x${pixels.height}, fits ${fits.toFixed(3)})`);
          equal(m.across, 0, `${where}: dark pixels across the blue band on the canvas`);
          equal(m.down, 0, `${where}: dark pixels down the question area on the canvas`);
          // The band as the browser shows it, a CSS pixel in from the console's edges.
          const clip = { x: box.left + 1, y: box.top + (box.height * (17 * 16 + 4)) / 400, width: box.width - 2, height: (box.height * 8) / 400 };
          const shown = decodePng(await page.screenshot({ clip }));
          let seams = 0;
          for (let yy = 0; yy < shown.height; yy++) {
            for (let xx = 0; xx < shown.width; xx++) {
              const [r, g, b] = shown.rgb(xx, yy);
              if (r > 8 || g > 8 || Math.abs(b - BAND[2]) > 8) seams++;
            }
          }
          equal(seams, 0, `${where}: pixels of the band on the screen that are not its blue`);
        }
        await context.close();
      }
    } finally {
      await browser.close();
    }
  },
};
