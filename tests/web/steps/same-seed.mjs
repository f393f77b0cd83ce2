// One seed, one quiz: ?seed=N plays the questions `zarnip --seed N` asks in the terminal, 30
// answers by one key rule in each, compared as transcripts; the score box links to the same
// quiz; an address whose seed names no quiz says so and plays a new one.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { check, equal } from '../lib/checks.mjs';
import { here, nativeProgram } from '../lib/paths.mjs';
import { questionShown, row, settle, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

const SEED = 4021, ANSWERS = 30;

// The terminal's transcript (tests/kit/seeded.py, under pyte): each question's rows 19 to 24
// and the key the rule pressed.
async function terminalTranscript() {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const { stdout } = await promisify(execFile)(python,
    [path.join(here, '..', 'kit', 'seeded.py'), nativeProgram, String(SEED), String(ANSWERS)],
    { timeout: 150000, maxBuffer: 1 << 20 });
  return JSON.parse(stdout);
}

// The same rule in the tab: the choices in turn, 1 + answered mod their number.
async function pageTranscript(tab) {
  const transcript = [];
  for (let answered = 0; answered < ANSWERS; answered++) {
    const s = await waitForQuestion(tab, answered);
    let choices = 0;
    while (choices < 5 && row(s, 21 + choices, 10, 12) === `${choices + 1}  `) choices++;
    const key = String(1 + (answered % choices));
    transcript.push({ rows: [19, 20, 21, 22, 23, 24].map((r) => row(s, r).trimEnd()), key });
    await tab.press(key);
  }
  return transcript;
}

export default {
  title: `?seed=${SEED} asks what zarnip --seed ${SEED} asks: ${ANSWERS} answers, one transcript; the score box links to it`,
  alone: true,
  async run(ctx) {
    if (!check(fs.existsSync(nativeProgram), `the terminal edition at ${nativeProgram} (the gcc preset's build)`)) return;
    const terminal = terminalTranscript();
    terminal.catch(() => {});  // awaited below
    const tab = await ctx.session.newTab();
    try {
      await tab.goto(`${ctx.server.url}?seed=${SEED}`);
      const page = await pageTranscript(tab);
      const shown = await terminal;
      equal(page.length, ANSWERS, 'the page: answers played');
      equal(shown.length, ANSWERS, 'the terminal: answers played');
      const first = page.findIndex((q, i) => JSON.stringify(q) !== JSON.stringify(shown[i]));
      check(first < 0, `the transcripts differ from answer ${first + 1}: page ${JSON.stringify(page[first])}, ` +
        `terminal ${JSON.stringify(shown[first])}`);
      console.log(`   ${ANSWERS} answers from seed ${SEED}: ${first < 0 ? 'the same questions' : 'different questions'} in both editions`);

      await waitForQuestion(tab, ANSWERS);
      await tab.press('Escape');
      await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box');
      await settle(tab);
      const link = await tab.evaluate(() => {
        const a = document.getElementById('share');
        const box = a.getBoundingClientRect();
        return { href: a.href, text: a.textContent, shown: !a.hidden && !document.getElementById('between').hidden,
          inView: box.top >= 0 && box.bottom <= document.documentElement.clientHeight };
      });
      equal(link.href, `${ctx.server.url}?seed=${SEED}`, 'the score box: the link to this quiz');
      check(link.shown && link.text.includes(link.href), `the score box shows the link (${JSON.stringify(link)})`);
      check(link.inView, 'the score box: the link in the window, not a scroll away');
      await shot(tab, 'score-box-link');
      await tab.press('x');
      await waitForQuestion(tab, 0);
      equal(await tab.evaluate(() => [document.getElementById('between').hidden, window.scrollY]), [true, 0],
        'a new quiz: the link goes, the console in view from its top');

      // A seed that names no quiz: the page says so, and a new quiz plays.
      await tab.goto(`${ctx.server.url}?seed=12x`);
      const s = await waitFor(tab, questionShown, 'a question after a bad seed');
      const notice = await tab.evaluate(() => !document.getElementById('notice').hidden && document.getElementById('notice').textContent);
      check(notice && notice.includes('?seed=') && notice.includes('4294967295'), `a bad seed is said: ${JSON.stringify(notice)}`);
      check(questionShown(s), 'and the quiz plays');
    } finally {
      await tab.close();
    }
  },
};
