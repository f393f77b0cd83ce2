// The page loads and asks its first question, in colour, served with the strict policy.
import { equal } from '../lib/checks.mjs';
import { cpuOver } from '../lib/chromium.mjs';
import { checkPixels } from '../lib/pixels.mjs';
import { BLACK, BLUE, BROWN, cell, GREEN, GREY, LIGHT_GREEN, RED, row, settle, waitForQuestion, WHITE,
  YELLOW } from '../lib/screen.mjs';
import { CSP } from '../lib/server.mjs';
import { shot } from '../lib/shots.mjs';

// In the page: whether a script written into it runs (its report of the block is the test's
// own, not one of the page's).
async function inlineScriptRuns() {
  const log = window.zarnipLog.violations, before = log.length;
  const script = document.createElement('script');
  script.textContent = 'window.zarnipInline = true;';
  document.head.append(script);
  await new Promise((r) => setTimeout(r, 100));
  script.remove();
  log.splice(before);
  return window.zarnipInline === true;
}

export default {
  title: 'the page loads and asks its first question',
  async run(ctx) {
    const { tab, figures } = ctx;
    if (ctx.cdp) {
      // The browser's own work for an empty page, to read the figures of the steps against.
      const blank = await ctx.session.context.newPage();
      const blankCdp = await ctx.session.context.newCDPSession(blank);
      await blankCdp.send('Performance.enable', { timeDomain: 'timeTicks' });
      await blank.goto('about:blank');
      figures.cpu_empty_page = await cpuOver(blankCdp, 5000);
      console.log(`   CPU of an empty page: ${JSON.stringify(figures.cpu_empty_page)}`);
      await blank.close();
    }
    const headers = await tab.goto(ctx.server.url);
    const s = await waitForQuestion(tab, 0);
    // The page's own header where the engine shows the response, else the page fetches it again.
    const policy = headers ? headers['content-security-policy']
      : await tab.evaluate(async () => (await fetch(location.href, { cache: 'no-store' })).headers.get('content-security-policy'));
    equal(policy, CSP, 'the server sends the strict policy');
    equal(await tab.evaluate(inlineScriptRuns), false, 'the browser keeps to the policy: an inline script does not run');
    if (figures) {
      // From the start of the navigation to the first frame with a whole question.
      figures.load_to_first_question_ms = Math.round(await tab.evaluate(() => window.zarnipLog.firstQuestion));
      console.log(`   load to first question: ${figures.load_to_first_question_ms} ms`);
    }
    equal(row(s, 1), 'Zarnip 1.01   A Boston Transit Quiz    "S"=set color    Escape to Exit'.padEnd(80), 'the title row');
    equal(cell(s, 60, 1).fg, YELLOW, 'colour: "Escape to Exit" in yellow');
    equal(cell(s, 1, 20).bg, BLUE, 'colour: the question area is blue');
    // The title card's three lamps (red, brown, green), the car's outline and lights and its
    // headlight (a full block), the question band and the status lines, as the canvas has them.
    await checkPixels(tab, 'the first question in colour', { colours: [BLACK, BLUE, GREEN, RED, BROWN, GREY, LIGHT_GREEN, YELLOW, WHITE], blocks: true });
    await shot(tab, 'first-question');
    if (tab.resize) {
      await tab.resize(1920, 1080);
      await settle(tab);
      await shot(tab, 'desktop-1920x1080');
      await tab.resize(1280, 760);
    }
  },
};
