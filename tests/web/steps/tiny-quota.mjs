// A storage quota far below the program file's size: S says message A, the page goes on.
import { inOwnBrowser, tabOf } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { MESSAGE_A, row, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

export default {
  title: 'a storage quota too small for the program file: S shows message A, and nothing freezes',
  alone: true,
  async run(ctx) {
    const url = ctx.server.url;
    await inOwnBrowser(ctx.session.launch, async (page, context) => {
      const tab = tabOf(page);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 2048 });
      await page.goto(url);
      await waitForQuestion(tab, 0);
      await tab.press('S');
      await waitFor(tab, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
      await tab.press('N');
      await waitFor(tab, (x) => x.text.join('').includes(MESSAGE_A), 'message A', 15000);
      const t0 = Date.now();
      equal(await page.evaluate(() => 6 * 7), 42, 'the page answers');
      check(Date.now() - t0 < 1000, 'the page answers at once');
      await shot(tab, 'tiny-quota-message');
      await tab.press('x');
      await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box after message A');
    });
  },
};
