// Plays the browser edition (build-web/site, from scripts/build-web.sh) in one engine against the
// site served on 127.0.0.1: Chromium (the system's, headless, driven by playwright-core), Firefox
// (Debian's firefox-esr, headless, puppeteer-core over WebDriver BiDi) or WebKit (Debian's
// WebKitWebDriver and MiniBrowser under Xvfb). Reads the screen back from the cells the page
// draws (text and colours) and its canvas's pixels, answers a question of every kind right by
// the terminal tests' rules (judge.py, from data/*.tsv), watches the reward animation and the
// screen saver, stores monochrome and finds it kept after a reload and in a new tab, ends with
// Escape, and plays offline; in Chromium also without storage, at every size, by touch, and
// more. The steps are in journey.mjs, one file each in steps/; what they share in lib/. Saves a
// screenshot of each step in build-web/screenshots/ENGINE/ and, from Chromium, the figures it
// measured in build-web/web-figures.json.
//   node tests/web/web_test.mjs [chromium|firefox|webkit]
//     ZARNIP_CHROMIUM, ZARNIP_FIREFOX, ZARNIP_MINIBROWSER name other browsers; ZARNIP_TRAILER the
//     trailer the site ships (build/trailer.bin), ZARNIP_FONT the VGA font; ZARNIP_WEB_SKIP=REGEX
//     leaves out the steps whose titles match, while working on others; ZARNIP_WEB_STEPS=REGEX
//     plays only the steps whose titles match (the others are not this run's, and are not
//     listed); ZARNIP_WEB_SECONDS the most the run may take.
import fs from 'node:fs';
import path from 'node:path';

import { STEPS } from './journey.mjs';
import { currentName, guarded, report, skip, step } from './lib/checks.mjs';
import { ENGINES } from './lib/engines.mjs';
import { startJudge } from './lib/judge.mjs';
import { buildWeb, site } from './lib/paths.mjs';
import { startServer } from './lib/server.mjs';
import { shotList, startShots } from './lib/shots.mjs';

const engine = process.argv[2] || 'chromium';
if (!ENGINES[engine]) throw new Error(`no engine ${engine}: one of ${Object.keys(ENGINES).join(', ')}`);

// Runs the steps in order: a journey step only while the journey before it went through.
async function runSteps(ctx) {
  const leftOut = process.env.ZARNIP_WEB_SKIP ? new RegExp(process.env.ZARNIP_WEB_SKIP) : null;
  const only = process.env.ZARNIP_WEB_STEPS ? new RegExp(process.env.ZARNIP_WEB_STEPS) : null;
  if (only) console.log(`-- the steps matching ${only} alone`);
  let broken = null;
  for (const s of STEPS.filter((s) => !only || only.test(s.title))) {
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
  startShots(path.join(buildWeb, 'screenshots', engine));
  const started = Date.now();
  // What the site weighs, as the build measured it (web/tools/site-sizes.py); the figures are
  // Chromium's.
  const figures = engine === 'chromium'
    ? { site: JSON.parse(fs.readFileSync(path.join(buildWeb, 'site-sizes.json'))).site } : null;
  const server = await startServer(site);
  const judge = startJudge();
  let session = null;
  try {
    session = await ENGINES[engine]();
    let cdp = null;
    if (engine === 'chromium') {
      cdp = await session.context.newCDPSession(session.tab.page);
      await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    }
    await runSteps({ engine, session, tab: session.tab, server, judge, figures, game: null, latencies: [], cdp });
  } finally {
    if (session) await session.close();
    await server.stop();
    judge.stop();
  }
  if (figures) {
    figures.test_seconds = Number(((Date.now() - started) / 1000).toFixed(1));
    figures.screenshots = shotList.map((f) => `${engine}/${f}`);
    fs.writeFileSync(path.join(buildWeb, 'web-figures.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log(JSON.stringify(figures, null, 2));
  }
}

// However the browser behaves, the run ends (ZARNIP_WEB_SECONDS, 230 unless ctest says).
const seconds = Number(process.env.ZARNIP_WEB_SECONDS) || 230;
const watchdog = setTimeout(() => {
  console.log(`FAIL ${currentName()}: the run took more than ${seconds} s`);
  process.exit(1);
}, seconds * 1000);
watchdog.unref();

const who = `web (${engine})`;
main().then(() => process.exit(report(who)), (err) => {
  step('the run');
  guarded(() => { throw err; }).then(() => process.exit(report(who) || 1));
});
