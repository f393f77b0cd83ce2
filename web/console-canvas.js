// The 80 x 25 text console drawn on one canvas, as a VGA text screen shows it: cells of 9 x 16
// pixels from the VGA font (vga-font.js), the ninth column repeating the eighth for the line
// glyphs 0xC0-0xDF, the sixteen VGA colours and a blinking underline cursor. The 720 x 400
// picture is scaled to the device's pixels here, so every device pixel is drawn once by the page
// itself: the browser has nothing to resample, and no seam can open between cells. At a device
// pixel or more a font pixel, nearest neighbour; below that, each device pixel of a cell shows
// how much of it the glyph covers, as a grey between ground and ink, so no font row or column is
// dropped and no letter turns into another. Only the cells that change are drawn again.
'use strict';

const VGA_COLOURS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

function makeConsole(canvas, fontBase64) {
  const COLUMNS = 80, ROWS = 25, CELL_W = 9, CELL_H = 16;
  const WIDTH = COLUMNS * CELL_W, HEIGHT = ROWS * CELL_H;
  const CURSOR_FIRST = 13, CURSOR_LAST = 14;  // the VGA's underline: the cell's lines 13 and 14
  // The cursor blinks on the clock of the blinking cells (the program's), shown half of each
  // period, as a terminal's blinking underline does.
  const CURSOR_HALF_PERIOD_MS = 267;

  // Each glyph row as 9 bits, the leftmost pixel in bit 8.
  const font = Uint8Array.from(atob(fontBase64), (ch) => ch.charCodeAt(0));
  const rows9 = new Uint16Array(256 * CELL_H);
  for (let g = 0; g < 256; g++) {
    for (let y = 0; y < CELL_H; y++) {
      const byte = font[g * CELL_H + y];
      rows9[g * CELL_H + y] = (byte << 1) | (g >= 0xC0 && g <= 0xDF ? byte & 1 : 0);
    }
  }
  // The colours as the canvas's pixel words (bytes R, G, B, A in memory).
  const words = new Uint32Array(new ArrayBuffer(4));
  const bytes = new Uint8Array(words.buffer);
  const palette = VGA_COLOURS.map((rgb) => {
    bytes.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255]);
    return words[0];
  });

  // Desynchronized: the canvas's updates go out without a frame of the whole page (half the
  // page's work while the screen saver runs).
  const ctx = canvas.getContext('2d', { alpha: false, desynchronized: true });
  // Each cell as character | attribute << 8; the cursor, 1-based.
  const cells = new Uint16Array(COLUMNS * ROWS).fill(0x0720);  // blanks on black, as the program knows
  const cursor = { column: 1, row: 1, visible: false, shown: true };
  let blinker = null;
  const size = { width: 0, height: 0, cssWidth: 0, cssHeight: 0, scale: 0, ratio: 1 };
  let image = null, pixels = null;
  let columnStart = null, rowStart = null;  // the device pixel each column and row begins at
  let pixelX = null, pixelY = null;        // the cell's pixel column and line each device pixel shows
  let dirty = null;
  let shrunk = false;   // below a device pixel a font pixel: cells drawn by coverage
  const coverages = new Map();  // (cell width, height) -> each glyph's coverage, 0-255 a pixel
  const blends = new Map();     // (ink, ground) -> their 256 mixtures, by coverage

  // The picture's size in a box of cssWidth x cssHeight CSS pixels at the device's pixel ratio:
  // the largest scale that fits with the aspect kept, or the whole number below it when that
  // loses no more than an eighth. Gives {width, height, scale} (device pixels).
  function measure(cssWidth, cssHeight, ratio) {
    const fitW = Math.max(COLUMNS, Math.floor(cssWidth * ratio));
    const fitH = Math.max(ROWS, Math.floor(cssHeight * ratio));
    let scale = Math.min(fitW / WIDTH, fitH / HEIGHT);
    const whole = Math.floor(scale);
    if (whole >= 1 && whole >= scale * 7 / 8) scale = whole;
    return { width: Math.min(fitW, Math.round(WIDTH * scale)), height: Math.min(fitH, Math.round(HEIGHT * scale)), scale };
  }

  // Sizes the picture for a box of cssWidth x cssHeight CSS pixels (as measure() has it).
  function fit(cssWidth, cssHeight, ratio) {
    const { width, height, scale } = measure(cssWidth, cssHeight, ratio);
    if (width === size.width && height === size.height && ratio === size.ratio) return size;
    Object.assign(size, { width, height, scale, ratio, cssWidth: width / ratio, cssHeight: height / ratio });
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${size.cssWidth}px`;
    canvas.style.height = `${size.cssHeight}px`;
    const map = (count, source, cell) => {
      const at = new Uint8Array(count), start = new Int32Array(source / cell + 1);
      let next = 0;
      for (let d = 0; d < count; d++) {
        const s = Math.min(source - 1, Math.floor(((d + 0.5) * source) / count));
        at[d] = s % cell;
        while (next <= s / cell) start[next++] = d;
      }
      while (next < start.length) start[next++] = count;
      return [at, start];
    };
    [pixelX, columnStart] = map(width, WIDTH, CELL_W);
    [pixelY, rowStart] = map(height, HEIGHT, CELL_H);
    shrunk = width < WIDTH || height < HEIGHT;
    coverages.clear();
    image = ctx.createImageData(width, height);
    pixels = new Uint32Array(image.data.buffer);
    // Black first, then every cell that is not a blank on black (at the start, none). A canvas
    // given a new size is black already, so only the cells drawn go out.
    pixels.fill(palette[0]);
    dirty = null;
    const cursorAt = (cursor.row - 1) * COLUMNS + (cursor.column - 1);
    for (let i = 0; i < cells.length; i++) {
      if ((cells[i] & 0x70FF) !== 0x0020 || (cursor.visible && i === cursorAt)) draw(i);
    }
    flush();
    return size;
  }

  // Draws cell i into the picture.
  function draw(i) {
    const column = i % COLUMNS, row = (i / COLUMNS) | 0;
    const value = cells[i];
    const withCursor = cursor.visible && cursor.shown && cursor.column === column + 1 && cursor.row === row + 1;
    const x0 = columnStart[column], x1 = columnStart[column + 1];
    const y0 = rowStart[row], y1 = rowStart[row + 1];
    (shrunk ? drawCovered : drawNearest)(value, withCursor, x0, x1, y0, y1);
    if (!dirty) dirty = { x0, y0, x1, y1 };
    dirty.x0 = Math.min(dirty.x0, x0);
    dirty.y0 = Math.min(dirty.y0, y0);
    dirty.x1 = Math.max(dirty.x1, x1);
    dirty.y1 = Math.max(dirty.y1, y1);
  }

  // Draws a cell at a device pixel or more a font pixel: each device pixel the font pixel under it.
  function drawNearest(value, withCursor, x0, x1, y0, y1) {
    const glyph = (value & 255) * CELL_H;
    const fg = palette[(value >> 8) & 15], bg = palette[(value >> 12) & 7];
    for (let y = y0; y < y1; y++) {
      const line = pixelY[y];
      const bits = withCursor && line >= CURSOR_FIRST && line <= CURSOR_LAST ? 0x1FF : rows9[glyph + line];
      let at = y * size.width + x0;
      if (bits === 0) {  // most lines of most cells: the ground alone
        pixels.fill(bg, at, at + x1 - x0);
        continue;
      }
      for (let x = x0; x < x1; x++) pixels[at++] = bits & (256 >> pixelX[x]) ? fg : bg;
    }
  }

  // A glyph's nine-bit rows, the cursor's lines set when it is there.
  function glyphRows(value, withCursor) {
    const at = (value & 255) * CELL_H;
    const glyph = rows9.subarray(at, at + CELL_H);
    if (!withCursor) return glyph;
    const rows = Uint16Array.from(glyph);
    rows.fill(0x1FF, CURSOR_FIRST, CURSOR_LAST + 1);
    return rows;
  }

  // How much of each of the w x h device pixels of a cell the glyph covers (0-255): the cell's
  // 9 x 16 pixels spread evenly over them, each device pixel the mean of the part it takes.
  function cover(glyph, w, h, out, at) {
    const spanX = CELL_W / w, spanY = CELL_H / h;
    for (let dy = 0; dy < h; dy++) {
      const top = dy * spanY, bottom = top + spanY;
      for (let dx = 0; dx < w; dx++) {
        const left = dx * spanX, right = left + spanX;
        let sum = 0;
        for (let sy = Math.floor(top); sy < bottom; sy++) {
          const wy = Math.min(bottom, sy + 1) - Math.max(top, sy);
          const bits = glyph[sy];
          if (!bits || wy <= 0) continue;
          for (let sx = Math.floor(left); sx < right; sx++) {
            if (bits & (256 >> sx)) sum += wy * (Math.min(right, sx + 1) - Math.max(left, sx));
          }
        }
        out[at + dy * w + dx] = Math.round((255 * sum) / (spanX * spanY));
      }
    }
    return out;
  }

  // Draws a cell of a shrunk picture: each pixel ground and ink mixed by the glyph's coverage.
  function drawCovered(value, withCursor, x0, x1, y0, y1) {
    const w = x1 - x0, h = y1 - y0, n = w * h;
    let coverage;
    if (withCursor) {
      coverage = cover(glyphRows(value, true), w, h, new Uint8Array(n), 0);
    } else {
      const key = w * 64 + h;
      let all = coverages.get(key);
      if (!all) {
        all = new Uint8Array(256 * n);
        for (let g = 0; g < 256; g++) cover(glyphRows(g, false), w, h, all, g * n);
        coverages.set(key, all);
      }
      coverage = all.subarray((value & 255) * n, (value & 255) * n + n);
    }
    const pair = (value >> 8) & 127;
    let mix = blends.get(pair);
    if (!mix) {
      const ink = VGA_COLOURS[pair & 15], ground = VGA_COLOURS[(pair >> 4) & 7];
      mix = new Uint32Array(256);
      for (let c = 0; c < 256; c++) {
        const channel = (shift) => {
          const a = (ground >> shift) & 255, b = (ink >> shift) & 255;
          return Math.round(a + ((b - a) * c) / 255);
        };
        bytes.set([channel(16), channel(8), channel(0), 255]);
        mix[c] = words[0];
      }
      blends.set(pair, mix);
    }
    for (let y = 0, k = 0; y < h; y++) {
      let at = (y0 + y) * size.width + x0;
      for (let x = 0; x < w; x++) pixels[at++] = mix[coverage[k++]];
    }
  }

  function flush() {
    if (!dirty || !image) return;
    ctx.putImageData(image, 0, 0, dirty.x0, dirty.y0, dirty.x1 - dirty.x0, dirty.y1 - dirty.y0);
    dirty = null;
  }

  // The cursor's blink: one timer for each change of phase while it is visible, none while it
  // is hidden.
  function blink() {
    const now = performance.now();
    const shown = Math.floor(now / CURSOR_HALF_PERIOD_MS) % 2 === 0;
    blinker = setTimeout(blink, CURSOR_HALF_PERIOD_MS - (now % CURSOR_HALF_PERIOD_MS) + 1);
    if (shown === cursor.shown) return;
    cursor.shown = shown;
    if (!image) return;
    draw((cursor.row - 1) * COLUMNS + (cursor.column - 1));
    flush();
  }
  function watchCursor() {
    if (cursor.visible && blinker === null) {
      blink();
    } else if (!cursor.visible && blinker !== null) {
      clearTimeout(blinker);
      blinker = null;
    }
  }

  // Takes a frame: the changed cells as (index, character, attribute) triples, and the cursor.
  function present(changes, column, row, visible) {
    const oldCursor = (cursor.row - 1) * COLUMNS + (cursor.column - 1);
    for (let k = 0; k + 2 < changes.length; k += 3) cells[changes[k]] = changes[k + 1] | (changes[k + 2] << 8);
    const moved = column !== cursor.column || row !== cursor.row || visible !== cursor.visible;
    Object.assign(cursor, { column, row, visible });
    watchCursor();
    if (!image) return;
    for (let k = 0; k + 2 < changes.length; k += 3) draw(changes[k]);
    if (moved) {
      if (oldCursor >= 0 && oldCursor < cells.length) draw(oldCursor);
      const at = (row - 1) * COLUMNS + (column - 1);
      if (at >= 0 && at < cells.length) draw(at);
    }
    flush();
  }

  return { present, fit, measure, cells, cursor, size, COLUMNS, ROWS };
}
