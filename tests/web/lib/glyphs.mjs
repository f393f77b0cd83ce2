// Reads glyphs back from the console's pixels: which of the font's 256 glyphs each cell shows.
// A glyph's true picture in a cell of w x h device pixels is the share of each device pixel its
// 9 x 16 pixels cover, spread evenly over the cell; a cell as drawn is read as the glyph whose
// true picture it correlates with best. A letter drawn without one of its font rows or columns
// correlates better with another letter.
import { VGA, vgaFont } from './pixels.mjs';

const COLUMNS = 80, CELL_W = 9, CELL_H = 16, WIDTH = 720, HEIGHT = 400;

// The glyphs' nine-bit rows (the leftmost pixel in bit 8; the ninth column repeats the eighth
// for 0xC0-0xDF).
let rows = null;
function glyphRows() {
  if (rows) return rows;
  const font = vgaFont();
  rows = new Uint16Array(256 * CELL_H);
  for (let g = 0; g < 256; g++) {
    for (let y = 0; y < CELL_H; y++) {
      const byte = font[g * CELL_H + y];
      rows[g * CELL_H + y] = (byte << 1) | (g >= 0xC0 && g <= 0xDF ? byte & 1 : 0);
    }
  }
  return rows;
}

// The device pixel each cell begins at, for `device` pixels across `source` font pixels: a
// device pixel belongs to the cell its middle falls in. One more entry: the end.
function starts(device, source, cell) {
  const out = [];
  for (let c = 0, d = 0; c <= source / cell; c++) {
    while (d < device && (2 * d + 1) * source < 2 * c * cell * device) d++;
    out.push(d);
  }
  return out;
}

// Glyph g's true picture in a w x h cell.
function truePicture(g, w, h) {
  const bits = glyphRows();
  const out = new Float64Array(w * h);
  const spanX = CELL_W / w, spanY = CELL_H / h;
  for (let sy = 0; sy < CELL_H; sy++) {
    for (let sx = 0; sx < CELL_W; sx++) {
      if (!(bits[g * CELL_H + sy] & (256 >> sx))) continue;
      // The font pixel [sx, sx + 1) x [sy, sy + 1) shared among the device pixels it overlaps.
      for (let dy = Math.floor(sy / spanY); dy < h && dy * spanY < sy + 1; dy++) {
        const wy = Math.min(sy + 1, (dy + 1) * spanY) - Math.max(sy, dy * spanY);
        for (let dx = Math.floor(sx / spanX); dx < w && dx * spanX < sx + 1; dx++) {
          const wx = Math.min(sx + 1, (dx + 1) * spanX) - Math.max(sx, dx * spanX);
          if (wx > 0 && wy > 0) out[dy * w + dx] += (wx * wy) / (spanX * spanY);
        }
      }
    }
  }
  return out;
}

// A picture less its mean, scaled to length 1 (null for a picture of one shade), and its mean.
function normalised(picture) {
  const mean = picture.reduce((s, x) => s + x, 0) / picture.length;
  const centred = picture.map((x) => x - mean);
  const length = Math.sqrt(centred.reduce((s, x) => s + x * x, 0));
  return { mean, unit: length < 1e-6 ? null : centred.map((x) => x / length) };
}

const pictures = new Map();  // "w,h" -> the 256 glyphs' true pictures, normalised
function picturesOf(w, h) {
  const key = `${w},${h}`;
  if (!pictures.has(key)) {
    pictures.set(key, Array.from({ length: 256 }, (_, g) => {
      const picture = truePicture(g, w, h);
      return { picture, ...normalised(picture) };
    }));
  }
  return pictures.get(key);
}

const same = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-9);

// The glyph a cell shows: the best correlation among the 256; a cell of one shade (a blank, a
// full block) as the one-shade glyph nearest its shade.
function nearest(seen, all) {
  const { mean, unit } = normalised(seen);
  let best = 0, bestScore = -Infinity;
  for (let g = 0; g < 256; g++) {
    let score;
    if (unit === null) score = all[g].unit === null ? -Math.abs(mean - all[g].mean) : -Infinity;
    else if (all[g].unit === null) score = -Infinity;
    else score = unit.reduce((s, x, i) => s + x * all[g].unit[i], 0);
    if (score > bestScore) { bestScore = score; best = g; }
  }
  return best;
}

// The cells of an RGBA picture of width x height device pixels that read as another glyph than
// their own; cells lists {index, glyph, ink, ground} (VGA colour numbers). Gives {index, glyph,
// seen, w, h} for each, a glyph that looks the same as its own (a blank for a blank) counting as
// its own.
export function misread(rgba, width, height, cells) {
  const x = starts(width, WIDTH, CELL_W), y = starts(height, HEIGHT, CELL_H);
  const wrong = [];
  for (const { index, glyph, ink, ground } of cells) {
    const column = index % COLUMNS, row = Math.floor(index / COLUMNS);
    const x0 = x[column], y0 = y[row], w = x[column + 1] - x0, h = y[row + 1] - y0;
    // The channel in which ink and ground differ most tells how much ink a pixel holds.
    const [shift, from, to] = [16, 8, 0].map((s) => [s, (VGA[ground] >> s) & 255, (VGA[ink] >> s) & 255])
      .reduce((a, b) => (Math.abs(b[2] - b[1]) > Math.abs(a[2] - a[1]) ? b : a));
    if (from === to) continue;  // ink of the ground's colour shows nothing
    const seen = new Float64Array(w * h);
    for (let dy = 0; dy < h; dy++) {
      for (let dx = 0; dx < w; dx++) {
        seen[dy * w + dx] = (rgba[((y0 + dy) * width + x0 + dx) * 4 + 2 - shift / 8] - from) / (to - from);
      }
    }
    const all = picturesOf(w, h);
    const read = nearest(seen, all);
    if (!same(all[read].picture, all[glyph].picture)) wrong.push({ index, glyph, seen: read, w, h });
  }
  return wrong;
}

// The picture as the canvas drew it before, nearest neighbour at every size: each device pixel
// the font pixel under its middle. The reader must find glyphs drawn so as others.
export function nearestPicture(width, height, cells) {
  const bits = glyphRows();
  const rgba = new Uint8Array(width * height * 4);
  const x = starts(width, WIDTH, CELL_W), y = starts(height, HEIGHT, CELL_H);
  for (const { index, glyph, ink, ground } of cells) {
    const column = index % COLUMNS, row = Math.floor(index / COLUMNS);
    for (let dy = y[row]; dy < y[row + 1]; dy++) {
      const sy = Math.min(HEIGHT - 1, Math.floor(((dy + 0.5) * HEIGHT) / height)) % CELL_H;
      for (let dx = x[column]; dx < x[column + 1]; dx++) {
        const sx = Math.min(WIDTH - 1, Math.floor(((dx + 0.5) * WIDTH) / width)) % CELL_W;
        const rgb = bits[glyph * CELL_H + sy] & (256 >> sx) ? VGA[ink] : VGA[ground];
        rgba.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255], (dy * width + dx) * 4);
      }
    }
  }
  return rgba;
}

// A cell as the page keeps it (character | attribute << 8) as misread() takes it.
export const cellOf = (index, value) => ({ index, glyph: value & 255, ink: (value >> 8) & 15, ground: (value >> 12) & 7 });
