// Letters keep their shape at every size. The page's own console draws a sheet of every glyph
// the program draws (its texts and data are printable ASCII; the car's headlight is the full
// block) at 0.35 to 1 device pixel a font pixel, and every cell read back from the canvas must be
// its own glyph among all 256; the same sheet drawn nearest neighbour, as the page once drew it,
// must read wrong. Then the real page in windows whose console has fewer than 720 x 400 device
// pixels, and at 400% zoom: every cell of its canvas reads as itself.
import { check, equal } from '../lib/checks.mjs';
import { chromium, tabOf } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { cellOf, misread, nearestPicture } from '../lib/glyphs.mjs';
import { probeScript } from '../lib/probe.mjs';
import { waitForQuestion } from '../lib/screen.mjs';

const DRAWN = [...Array.from({ length: 0x7F - 0x20 }, (_, i) => 0x20 + i), 0xDB];
const SCALES = Array.from({ length: 14 }, (_, i) => (35 + 5 * i) / 100);
// Ink on ground as the screens have them: white on black, yellow on blue, black on grey.
const COLOURS = [[15, 0], [14, 1], [0, 7]];
const SHEET = Array.from({ length: 80 * 25 }, (_, index) => {
  const [ink, ground] = COLOURS[Math.floor(index / 80) % COLOURS.length];
  return { index, glyph: DRAWN[index % DRAWN.length], ink, ground };
});
// Windows (CSS pixels, pixel ratio) whose console is shrunk, and a 1280 x 800 one at 400%.
const WINDOWS = [
  { width: 390, height: 844, ratio: 1, touch: true },
  { width: 844, height: 390, ratio: 1, touch: true },
  { width: 640, height: 480, ratio: 1, touch: false },
  { width: 320, height: 200, ratio: 4, touch: false },
];

// In the page: the pixels (base64) and size of a canvas. With a sheet, a console of its own on a
// canvas of its own, w x h device pixels, showing the sheet's changes; without, the page's
// console, with its cells and the cursor's cell (-1 when hidden).
function canvasPixels(sheet) {
  let canvas = document.getElementById('screen'), cells = null, at = -1;
  if (sheet) {
    canvas = document.createElement('canvas');
    const screen = makeConsole(canvas, vgaFont);
    screen.fit(sheet.w + 0.25, sheet.h + 0.25, 1);
    screen.present(sheet.changes, 1, 1, false);
  } else {
    const { cursor } = window.zarnipConsole;
    cells = Array.from(window.zarnipConsole.cells);
    if (cursor.visible) at = (cursor.row - 1) * 80 + cursor.column - 1;
  }
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  return { width: canvas.width, height: canvas.height, rgba: btoa(text), cells, at };
}

const rgbaOf = (got) => new Uint8Array(Buffer.from(got.rgba, 'base64'));
const listed = (wrong) => wrong.slice(0, 6).map((c) => `${String.fromCharCode(c.glyph)} read as ${String.fromCharCode(c.seen)} in ${c.w}x${c.h}`);


export default {
  title: 'letters keep their shape at every size: each glyph read back from the canvas is itself',
  alone: true,
  engines: chromiumOnly('Chromium only: windows at pixel ratios 1 and 4 need device emulation (playwright)'),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    const figures = { scales: SCALES, glyphs: DRAWN.length, misread: {}, nearest_neighbour_misread: {}, windows: {} };
    ctx.figures.glyph_shapes = figures;
    try {
      const page = await browser.newPage();
      await page.goto(ctx.server.url);
      await page.waitForFunction(() => typeof makeConsole === 'function' && typeof vgaFont === 'string');
      const changes = SHEET.flatMap((c) => [c.index, c.glyph, c.ink | (c.ground << 4)]);
      for (const scale of SCALES) {
        const w = Math.round(720 * scale), h = Math.round(400 * scale);
        const got = await page.evaluate(canvasPixels, { w, h, changes });
        equal([got.width, got.height], [w, h], `scale ${scale}: the canvas's size`);
        const wrong = misread(rgbaOf(got), got.width, got.height, SHEET);
        figures.misread[scale] = wrong.length;
        equal(listed(wrong), [], `scale ${scale}: cells of the sheet read as another glyph (${wrong.length} of ${SHEET.length})`);
        const before = misread(nearestPicture(w, h, SHEET), w, h, SHEET);
        figures.nearest_neighbour_misread[scale] = before.length;
        if (scale < 1) check(before.length > 0, `scale ${scale}: the sheet drawn nearest neighbour reads wrong (it reads right)`);
      }
      console.log(`   glyphs misread, drawn nearest neighbour: ${JSON.stringify(figures.nearest_neighbour_misread)}`);
      await page.close();

      for (const { width, height, ratio, touch } of WINDOWS) {
        const where = `${width}x${height} at ${ratio}`;
        const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch });
        await context.addInitScript({ content: probeScript });
        const live = await context.newPage();
        await live.goto(ctx.server.url);
        await waitForQuestion(tabOf(live), 0);
        const got = await live.evaluate(canvasPixels, null);
        const cells = got.cells.map((v, i) => cellOf(i, v)).filter((c) => c.index !== got.at);
        const wrong = misread(rgbaOf(got), got.width, got.height, cells);
        figures.windows[where] = { pixels: `${got.width}x${got.height}`, misread: wrong.length };
        equal(listed(wrong), [], `${where} (${got.width}x${got.height} device pixels): cells of the first question read as another glyph`);
        check(cells.every((c) => DRAWN.includes(c.glyph)), `${where}: the screen draws only the sheet's glyphs`);
        await context.close();
      }
      console.log(`   glyph shapes: ${JSON.stringify(figures.windows)}`);
    } finally {
      await browser.close();
    }
  },
};
