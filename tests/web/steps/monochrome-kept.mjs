// S then N: the screen turns monochrome, no message; after a reload it still is.
import fs from 'node:fs';

import { check, equal } from '../lib/checks.mjs';
import { trailer } from '../lib/paths.mjs';
import { checkPixels } from '../lib/pixels.mjs';
import { BLACK, BLUE, cell, configurationShown, GREY, MESSAGE_A, questionShown, RED, row, settle, waitFor,
  waitForQuestion, WHITE } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

// What the browser stored: the keys of the store, the program file's size and its record's
// five bytes.
export function storedEntry(trailerSize) {
  return new Promise((resolve) => {
    const open = indexedDB.open('/zarnip');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        const file = store.get('/zarnip/zarnip');
        file.onsuccess = () => {
          const bytes = file.result ? file.result.contents : new Uint8Array();
          const at = bytes.length - trailerSize;
          resolve({ keys: keys.result, size: bytes.length, record: Array.from(bytes.slice(at, at + 5)) });
          open.result.close();
        };
      };
    };
  });
}

// No cell in a colour but black, grey and white.
export function colouredCells(s) {
  let coloured = 0;
  for (let r = 1; r <= 25; r++) {
    for (let c = 1; c <= 80; c++) {
      const x = cell(s, c, r);
      if (![0, 7, 15].includes(x.bg) || (x.char.trim() && ![0, 7, 15].includes(x.fg))) coloured++;
    }
  }
  return coloured;
}

export default {
  title: 'S N stores monochrome; a reload and a new tab find it kept',
  async run(ctx) {
    const { tab } = ctx;
    // Where the steps before were left out, the question the tab shows.
    const game = ctx.game || (ctx.game = { asked: 0, correct: 0, screen: await settle(tab) });
    let s = game.screen;
    equal(cell(s, 1, 20).bg, BLUE, 'colour: the question area is blue');
    equal(cell(s, 65, 9).bg, RED, 'colour: the red lamp of the signal');
    await tab.press('S');
    s = await waitFor(tab, configurationShown, 'the configuration screen');
    await shot(tab, 'configuration');
    await tab.press('N');
    s = await waitFor(tab, (x) => !row(x, 12).includes('KELVO') && questionShown(x), 'the quiz back');
    s = await settle(tab);
    check(!s.text.join('').includes(MESSAGE_A), 'no message: the setting was stored');
    equal(cell(s, 1, 20).bg, BLACK, 'monochrome: the question area is black');
    await shot(tab, 'monochrome');
    // The program file alone (no copy left behind), its record's colour byte cleared and the
    // other four as shipped.
    const size = fs.statSync(trailer).size;
    const stored = await tab.evaluate(storedEntry, size);
    const shipped = [...fs.readFileSync(trailer).subarray(0, 5)];
    equal(stored && stored.keys, ['/zarnip/zarnip'], 'stored: the program file alone');
    equal(stored && stored.size, size, 'stored: the whole trailer');
    equal(stored && stored.record, [0, ...shipped.slice(1)], 'stored: colour off, the rest as shipped');
    if (ctx.latencies) ctx.latencies.push(...await tab.evaluate(() => window.zarnipLog.latencies));
    await tab.reload();
    s = await waitForQuestion(tab, 0);
    equal(cell(s, 1, 20).bg, BLACK, 'after the reload: the question area is black');
    equal(cell(s, 65, 9).bg, BLACK, 'after the reload: no red lamp');
    equal(cell(s, 60, 1).fg, WHITE, 'after the reload: "Escape to Exit" white, not yellow');
    equal(colouredCells(s), 0, 'after the reload: no coloured cell');
    await checkPixels(tab, 'after the reload, monochrome', { colours: [BLACK, WHITE], only: [BLACK, GREY, WHITE], blocks: true });
    await shot(tab, 'monochrome-after-reload');
    // A second tab of the same browser reads the same storage.
    const other = await ctx.session.newTab();
    await other.goto(ctx.server.url);
    const t = await waitForQuestion(other, 0);
    equal(cell(t, 1, 20).bg, BLACK, 'in a new tab: the question area is black');
    equal(colouredCells(t), 0, 'in a new tab: no coloured cell');
    await shot(other, 'monochrome-new-tab');
    await other.close();
    game.asked = 0;
    game.correct = 0;
    game.screen = s;
  },
};
