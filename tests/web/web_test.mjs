// Plays the browser edition (build-web/site, from scripts/build-web.sh) in the system's Chromium,
// headless, driven by playwright-core, against the site served on 127.0.0.1. Reads the screen
// back from the cells the page draws (text and colours), answers a question of every kind right
// by the terminal tests' rules (judge.py, from data/*.tsv), watches the reward animation and the
// screen saver, stores monochrome and finds it kept after a reload, ends with Escape, and plays
// in a browser without storage. Saves a screenshot of each step in build-web/screenshots/ and
// the figures it measured in build-web/web-figures.json. The steps are in journey.mjs, one file
// each in steps/; what they share in lib/.
//   node tests/web/web_test.mjs        (ZARNIP_CHROMIUM names another browser, ZARNIP_TRAILER the
//                                       trailer the site ships: build/trailer.bin, ZARNIP_FONT
//                                       the VGA font; ZARNIP_WEB_SKIP=REGEX leaves out the steps
//                                       whose titles match, while working on others)
import fs from 'node:fs';
import path from 'node:path';

import { STEPS } from './journey.mjs';
import { startChromium } from './lib/chromium.mjs';
import { currentName, guarded, report, skip, step } from './lib/checks.mjs';
import { startJudge } from './lib/judge.mjs';
import { buildWeb, site } from './lib/paths.mjs';
import { startServer } from './lib/server.mjs';
import { shotList, startShots } from './lib/shots.mjs';

const engine = 'chromium';

// Runs the steps in order: a journey step only while the journey before it went through.
async function runSteps(ctx) {
  const leftOut = process.env.ZARNIP_WEB_SKIP ? new RegExp(process.env.ZARNIP_WEB_SKIP) : null;
  let broken = null;
  for (const s of STEPS) {
    const here = s.engines ? s.engines[engine] : true;
    if (here !== true) {
      skip(s.title, here || `not in ${engine}`);
    } else if (leftOut && leftOut.test(s.title)) {
      skip(s.title, 'left out by ZARNIP_WEB_SKIP');
    } else if (broken && !s.alone) {
      skip(s.title, `the journey stopped at "${broken}"`);
    } else {
      step(s.title);
      if (!await guarded(() => s.run(ctx)) && !s.alone) broken = s.title;
    }
  }
}

async function main() {
  if (!fs.existsSync(path.join(site, 'zarnip.wasm'))) throw new Error(`no site in ${site}: run scripts/build-web.sh`);
  startShots(path.join(buildWeb, 'screenshots'));
  const started = Date.now();
  // What the site weighs, as the build measured it (web/tools/site-sizes.py).
  const figures = { site: JSON.parse(fs.readFileSync(path.join(buildWeb, 'site-sizes.json'))).site };
  const server = await startServer(site);
  const judge = startJudge();
  const session = await startChromium();
  try {
    const page = session.tab.page;
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    const cdp = await session.context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    await runSteps({ engine, session, tab: session.tab, server, judge, figures, game: null,
      latencies: [], errors, requests, cdp });
  } finally {
    await session.close();
    await server.stop();
    judge.stop();
  }
  figures.test_seconds = Number(((Date.now() - started) / 1000).toFixed(1));
  figures.screenshots = shotList;
  fs.writeFileSync(path.join(buildWeb, 'web-figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures, null, 2));
}

// However the browser behaves, the run ends.
const watchdog = setTimeout(() => {
  console.log(`FAIL ${currentName()}: the run took more than 230 s`);
  process.exit(1);
}, 230000);
watchdog.unref();

main().then(() => process.exit(report('web')), (err) => {
  step('the run');
  guarded(() => { throw err; }).then(() => process.exit(report('web') || 1));
});
