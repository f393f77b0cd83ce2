// A choice is kept the moment the screen shows it: S, then the answer, and a reload 0.3 s after
// the key, three rounds (N, Y, N), then a tab closed as soon after Y. Each write reaches the storage (a transaction asked to be on
// disk) and completes while the configuration screen still shows; each reloaded page shows the
// answer just given, and the storage holds it alone.
import fs from 'node:fs';

import { check, equal } from '../lib/checks.mjs';
import { trailer } from '../lib/paths.mjs';
import { BLACK, BLUE, cell, configurationShown, sleep, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { storedEntry } from './monochrome-kept.mjs';

export default {
  title: 'each choice kept over a reload 0.3 s after its key (N, Y, N) and a tab closed as soon, stored before the screen changes',
  async run(ctx) {
    const { tab } = ctx;
    const size = fs.statSync(trailer).size;
    let colour = cell(await waitForQuestion(tab, 0), 1, 20).bg === BLUE;
    for (const [round, key] of ['N', 'Y', 'N'].entries()) {
      const what = `round ${round + 1}, ${key}`;
      await tab.press('S');
      await waitFor(tab, configurationShown, 'the configuration screen');
      await tab.evaluate(() => { window.zarnipLog.writes = []; });
      const pressed = Date.now();
      await tab.press(key);
      await sleep(Math.max(0, 250 - (Date.now() - pressed)));
      const writes = await tab.evaluate(() => window.zarnipLog.writes);
      // A choice the file holds already may be left as it is.
      if ((key === 'Y') !== colour) check(writes.length > 0, `${what}: the choice is written to the storage`);
      for (const w of writes) {
        equal([w.end, w.durability], ['complete', 'strict'], `${what}: the write's transaction, asked to reach the disk`);
        check(w.row12 && w.row12.includes('KELVO Easy Configuration'),
          `${what}: the write completed while the configuration screen showed (row 12: ${JSON.stringify(w.row12)})`);
      }
      await sleep(Math.max(0, 300 - (Date.now() - pressed)));
      await tab.reload();
      const s = await waitForQuestion(tab, 0);
      colour = key === 'Y';
      equal(cell(s, 1, 20).bg, colour ? BLUE : BLACK, `${what}: after the reload, the question area`);
      const stored = await tab.evaluate(storedEntry, size);
      equal(stored && [stored.keys, stored.record[0]], [['/zarnip/zarnip'], colour ? 1 : 0], `${what}: stored, the program file alone with the colour byte`);
    }
    // A tab closed 0.3 s after the key: the next tab finds the choice.
    const closing = await ctx.session.newTab();
    await closing.goto(ctx.server.url);
    await waitForQuestion(closing, 0);
    await closing.press('S');
    await waitFor(closing, configurationShown, 'the configuration screen');
    const pressed = Date.now();
    await closing.press('Y');
    await sleep(Math.max(0, 300 - (Date.now() - pressed)));
    await closing.close();
    const next = await ctx.session.newTab();
    await next.goto(ctx.server.url);
    equal(cell(await waitForQuestion(next, 0), 1, 20).bg, BLUE, 'a tab closed 0.3 s after Y: the next tab shows colour');
    await next.close();
  },
};
