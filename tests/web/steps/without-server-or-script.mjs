// Opened as a file, or with JavaScript off, the page says what to do.
import path from 'node:path';

import { chromium, tabOf } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { site } from '../lib/paths.mjs';
import { shot } from '../lib/shots.mjs';

export default {
  title: 'opened as a file, or without JavaScript, the page says what to do',
  alone: true,
  engines: chromiumOnly('Chromium only: JavaScript turned off for a page (playwright)'),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    try {
      const asFile = await browser.newPage();
      await asFile.goto(`file://${path.join(site, 'index.html')}`);
      await asFile.waitForSelector('#notice:not([hidden])', { timeout: 5000 });
      const said = await asFile.textContent('#notice');
      check(/web server/.test(said) && /http\.server/.test(said), `as a file: ${JSON.stringify(said)}`);
      await shot(tabOf(asFile), 'opened-as-file');
      const noScript = await browser.newContext({ javaScriptEnabled: false });
      const page = await noScript.newPage();
      await page.goto(ctx.server.url);
      const text = await page.textContent('body');
      check(/needs JavaScript/.test(text), 'without JavaScript: the page says it needs JavaScript');
      // Only the notice: no dead console, button or key line.
      for (const what of ['#screen', '#fullscreen', '#help', '#keybar'])
        equal(await page.isVisible(what), false, `without JavaScript: ${what} does not show`);
      equal(await page.isVisible('noscript p, p.notice'), true, 'without JavaScript: the notice shows');
      await noScript.close();
    } finally {
      await browser.close();
    }
  },
};
