// The console's real pixels against the sixteen VGA colours and the VGA font: every cell of the
// screen, as the canvas holds it at one pixel a font pixel, must be its glyph (the ninth column
// repeating the eighth for the line glyphs 0xC0-0xDF, blank for the others) in its foreground
// on its ground, the cursor an underline on lines 13 and 14.
import fs from 'node:fs';
import zlib from 'node:zlib';

import { check, equal } from './checks.mjs';

// The VGA's sixteen colours, as the hardware shows them.
export const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// The 256 glyphs of the Linux console's VGA font (Debian's console-data, a PSF 1 font of 8 x 16
// in code page 437 order), 16 bytes each.
let font = null;
export function vgaFont() {
  if (font) return font;
  const data = zlib.gunzipSync(fs.readFileSync(process.env.ZARNIP_FONT || '/usr/share/consolefonts/default8x16.psf.gz'));
  if (data[0] !== 0x36 || data[1] !== 0x04 || data[3] !== 16) throw new Error('the VGA font is not a PSF 1 font of 16 lines');
  font = [...data.subarray(4, 4 + 256 * 16)];
  return font;
}

// In the page: the canvas drawn again at 720 x 400 (then as it was), compared with what its
// cells say. Gives the cells whose pixels differ, the colours seen and the full blocks drawn.
function compare({ palette, glyphs }) {
  const screen = window.zarnipConsole;
  const canvas = document.getElementById('screen');
  const was = { ...screen.size };
  screen.fit(720, 400, 1);
  const data = canvas.getContext('2d').getImageData(0, 0, 720, 400).data;
  screen.fit((was.width + 0.5) / was.ratio, (was.height + 0.5) / was.ratio, was.ratio);
  const wrong = [], seen = new Set();
  let blocks = 0;
  const { cells, cursor } = screen;
  for (let i = 0; i < 80 * 25; i++) {
    const column = i % 80, row = (i / 80) | 0;
    const code = cells[i] & 255, fg = (cells[i] >> 8) & 15, bg = (cells[i] >> 12) & 7;
    const withCursor = cursor.visible && cursor.column === column + 1 && cursor.row === row + 1;
    if (code === 0xDB && fg !== bg) blocks++;
    let bad = 0, first = null;
    for (let y = 0; y < 16; y++) {
      const byte = glyphs[code * 16 + y];
      let bits = (byte << 1) | (code >= 0xC0 && code <= 0xDF ? byte & 1 : 0);
      if (withCursor && (y === 13 || y === 14)) bits = 0x1FF;
      for (let x = 0; x < 9; x++) {
        const colour = bits & (256 >> x) ? fg : bg;
        const at = ((row * 16 + y) * 720 + column * 9 + x) * 4;
        const got = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
        if (got === palette[colour]) {
          seen.add(colour);
        } else {
          bad++;
          if (!first) first = { x, y, got: got.toString(16).padStart(6, '0'), want: palette[colour].toString(16).padStart(6, '0') };
        }
      }
    }
    if (bad) wrong.push({ column: column + 1, row: row + 1, code, fg, bg, bad, first });
  }
  return { wrong, seen: [...seen].sort((a, b) => a - b), blocks };
}

// Checks the canvas of tab pixel by pixel; colours are the colour numbers that must be seen
// among its pixels, only lists the only ones that may be; blocks asks for a full block drawn.
export async function checkPixels(tab, what, { colours = [], only = null, blocks = false } = {}) {
  const got = await tab.evaluate(compare, { palette: VGA, glyphs: vgaFont() });
  equal(got.wrong.slice(0, 5), [], `${what}: cells whose pixels are not their glyph in their colours (${got.wrong.length} in all)`);
  for (const c of colours) check(got.seen.includes(c), `${what}: colour ${c} (${VGA[c].toString(16).padStart(6, '0')}) is drawn`);
  if (only) equal(got.seen.filter((c) => !only.includes(c)), [], `${what}: colours other than ${only.join(', ')}`);
  if (blocks) check(got.blocks > 0, `${what}: a full block (0xDB) is drawn, nine pixels wide`);
}
