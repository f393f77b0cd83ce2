// The page embedded in a frame sandboxed without allow-same-origin (sandbox="allow-scripts"), as
// README says to serve it: the quiz starts within a second and plays, the page says once that the
// setting cannot be kept, S shows message A, no script error. Served without the header that
// lets the frame read zarnip.wasm, the frame says so instead of staying blank.
import { chromium, probedTab } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { readScreen } from '../lib/probe.mjs';
import { startServer } from '../lib/server.mjs';
import { site } from '../lib/paths.mjs';
import { shot } from '../lib/shots.mjs';
import { sleep } from '../lib/screen.mjs';
import { playsWithoutStorage, watchNotice } from './without-storage.mjs';

const EMBED = {
  'embed.html': '<!doctype html><title>Zarnip in a frame</title>' +
    '<iframe src="index.html" sandbox="allow-scripts" width="760" height="520" title="Zarnip"></iframe>',
};

// A tab of the quiz in the page's one frame.
async function frameTab(page) {
  const deadline = Date.now() + 10000;
  let frame;
  while (!(frame = page.frames().find((f) => f !== page.mainFrame() && f.url().endsWith('index.html')))) {
    if (Date.now() > deadline) throw new Error('no frame');
    await sleep(25);
  }
  await frame.waitForSelector('#screen');
  return {
    page,
    frame,
    screen: () => frame.evaluate(readScreen),
    evaluate: (fn, arg) => frame.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    screenshot: (file) => page.screenshot({ path: file }),
  };
}

async function inFrame(launch, cors, body) {
  const server = await startServer(site, { embed: EMBED, cors });
  const browser = await chromium.launch(launch);
  try {
    const { tab } = await probedTab(browser, {}, watchNotice);
    await tab.goto(`${server.url}embed.html`);
    await body(await frameTab(tab.page));
    equal(tab.log().errors, [], `${cors ? '' : 'without the header: '}no script errors`);
  } finally {
    await browser.close();
    await server.stop();
  }
}

export default {
  title: 'embedded in a frame sandboxed without allow-same-origin: the quiz plays, S shows message A',
  alone: true,
  engines: chromiumOnly('Chromium only: a browser of its own, reading the frame (playwright)'),
  async run(ctx) {
    await inFrame(ctx.session.launch, true, async (tab) => {
      await tab.frame.focus('#screen');
      ctx.figures.sandboxed_frame_first_question_ms = await playsWithoutStorage(tab, 'in the frame');
      await shot(tab, 'sandboxed-frame');
    });
    await inFrame(ctx.session.launch, false, async (tab) => {
      const deadline = Date.now() + 10000;
      let said = '';
      while (Date.now() < deadline && !(said = await tab.evaluate(() => {
        const n = document.getElementById('notice');
        return n.hidden ? '' : n.textContent;
      }))) await sleep(50);
      check(/zarnip\.wasm/.test(said) && /Access-Control-Allow-Origin/.test(said),
        `without the header: the frame says why it cannot play (${said})`);
    });
  },
};
