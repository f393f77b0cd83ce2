// A browser that keeps nothing: the quiz plays in colour as shipped, and only S says message A.
import { chromium, tabOf, VIEWPORT } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { probeScript } from '../lib/probe.mjs';
import { BLUE, cell, MESSAGE_A, row, settle, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

export default {
  title: 'a browser without storage plays; S shows message A',
  alone: true,
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    try {
      const context = await browser.newContext({ viewport: VIEWPORT });
      await context.addInitScript(() => {
        Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
      });
      await context.addInitScript({ content: probeScript });
      const page = await context.newPage();
      const tab = tabOf(page);
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(ctx.server.url);
      let s = await waitForQuestion(tab, 0);
      equal(cell(s, 1, 20).bg, BLUE, 'no storage: the shipped colour setting');
      check(!s.text.join('').includes(MESSAGE_A), 'no message before S');
      await tab.press('S');
      await waitFor(tab, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
      await tab.press('N');
      s = await waitFor(tab, (x) => x.text.join('').includes(MESSAGE_A), 'message A');
      s = await settle(tab);
      check(s.text.join('\n').includes('press any key...'), 'message A asks for a key');
      await shot(tab, 'no-storage-message');
      await tab.press('x');
      s = await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box after message A');
      equal(errors, [], 'no script errors');
    } finally {
      await browser.close();
    }
  },
};
