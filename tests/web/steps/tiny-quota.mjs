// Storage quotas from far below the program file's size to roomy: at each, every choice either
// is stored whole (the quiz comes back in it) or gives message A within a second, and the store
// then holds a whole program file or none, never part of one. A new quiz and a reload show what
// the store holds.
import { inOwnBrowser, tabOf } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { configure, nextQuiz, shows, stored, storedSetting, toShow } from '../lib/storage.mjs';
import { waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

const QUOTAS = [2048, 100000, 140000, 400000];

export default {
  title: 'storage quotas from 2 KB to 400 KB: each choice is stored whole or gives message A at once',
  alone: true,
  engines: chromiumOnly("Chromium only: the storage quota is set through Chromium's DevTools protocol"),
  async run(ctx) {
    const url = ctx.server.url;
    const table = [];
    for (const quota of QUOTAS) {
      await inOwnBrowser(ctx.session.launch, async (page, context) => {
        const tab = tabOf(page);
        const cdp = await context.newCDPSession(page);
        await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: quota });
        await page.goto(url);
        await waitForQuestion(tab, 0);
        const outcomes = [];
        for (const key of ['N', 'Y', 'N', 'Y']) {
          const wanted = key === 'Y' ? 'colour' : 'monochrome';
          const got = await configure(tab, key);
          const kept = storedSetting(await stored(tab));
          outcomes.push(`${key}: ${got.messageA ? 'message A' : 'stored'} in ${got.ms} ms, store ${kept}`);
          const what = `quota ${quota}, ${key}`;
          check(got.ms < 1000, `${what}: the answer within a second (${got.ms} ms)`);
          check(['nothing', 'colour', 'monochrome'].includes(kept), `${what}: the store holds a whole file or none (${kept})`);
          if (!got.messageA) {
            equal(kept, wanted, `${what}: no message, so the choice is stored`);
            equal(shows(got.screen), wanted, `${what}: the screen shows the choice`);
            continue;
          }
          if (quota === QUOTAS[0] && outcomes.length === 1) await shot(tab, 'tiny-quota-message');
          equal(shows(await nextQuiz(tab, 'x')), toShow(kept), `${what}: the new quiz shows what is stored`);
        }
        const kept = storedSetting(await stored(tab));
        await page.reload();
        const s = await waitForQuestion(tab, 0);
        equal(shows(s), toShow(kept), `quota ${quota}: a reload shows what is stored`);
        table.push(`${quota}: ${outcomes.join('; ')}`);
      });
    }
    ctx.figures.storage_quotas = table;
    for (const line of table) console.log(`   quota ${line}`);
  },
};
