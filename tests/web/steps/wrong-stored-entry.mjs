// A stored entry of the wrong kind where the program file belongs (a directory, a file of the
// wrong size, one of the right size without the trailer) is replaced with the shipped file: the
// quiz plays and S stores the setting, no message A.
import fs from 'node:fs';

import { chromium, tabOf, VIEWPORT } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { trailer } from '../lib/paths.mjs';
import { probeScript } from '../lib/probe.mjs';
import { BLACK, cell, MESSAGE_A, questionShown, row, settle, waitFor, waitForQuestion } from '../lib/screen.mjs';

// Puts entry where the browser file system keeps the program file, as an earlier visit would
// have left it.
function storeEntry(entry) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('/zarnip', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const value = { timestamp: new Date(), mode: entry.mode };
      if (entry.contents) value.contents = new Uint8Array(entry.contents);
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put(value, '/zarnip/zarnip');
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

export default {
  title: 'a stored entry of the wrong kind is replaced with the shipped file',
  alone: true,
  async run(ctx) {
    const url = ctx.server.url;
    const size = fs.statSync(trailer).size;
    const cases = [
      { name: 'a directory', entry: { mode: 0o40755 } },
      { name: 'a file of the wrong size', entry: { mode: 0o100755, contents: [1, 2, 3] } },
      { name: 'a file without the trailer', entry: { mode: 0o100755, contents: new Array(size).fill(0xFF) } },
    ];
    const browser = await chromium.launch(ctx.session.launch);
    try {
      for (const c of cases) {
        const context = await browser.newContext({ viewport: VIEWPORT });
        await context.addInitScript({ content: probeScript });
        const page = await context.newPage();
        const tab = tabOf(page);
        await page.goto(`${url}not-here`);  // the site's origin, without the program
        await page.evaluate(storeEntry, c.entry);
        await page.goto(url);
        await waitForQuestion(tab, 0);
        await tab.press('S');
        await waitFor(tab, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
        await tab.press('N');
        await waitFor(tab, (x) => (questionShown(x) && !row(x, 12).includes('KELVO')) || x.text.join('').includes(MESSAGE_A), 'the quiz back');
        const s = await settle(tab);
        check(!s.text.join('').includes(MESSAGE_A), `${c.name}: no message A`);
        equal(cell(s, 1, 20).bg, BLACK, `${c.name}: monochrome stored`);
        await context.close();
      }
    } finally {
      await browser.close();
    }
  },
};
