// A player with only a touch screen: every kind of question answered by taps on the key bar,
// monochrome set, a reload, the quiz ended with the bar's Escape and a new one started.
import { chromium, tabOf } from '../lib/chromium.mjs';
import { check, equal, step } from '../lib/checks.mjs';
import { checkSpokenText, playEveryKind } from '../lib/play.mjs';
import { probeScript } from '../lib/probe.mjs';
import { BLACK, cell, questionShown, row, settle, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

// The key bar's keys with their names and sizes, the console's box and the window's width.
function keyBar() {
  const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, width: r.width, height: r.height }; };
  return {
    shown: !document.getElementById('keybar').hidden,
    keys: [...document.querySelectorAll('#keybar button')].map((b) => ({ key: b.dataset.key, name: b.getAttribute('aria-label'), text: b.textContent, ...rect(b) })),
    console: rect(document.getElementById('screen')),
    width: innerWidth,
    editable: document.querySelectorAll('input, textarea, select, [contenteditable]').length,
  };
}

export default {
  title: 'a phone: the console spans the width, the key bar offers the screen\'s keys',
  alone: true,
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    try {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
      await context.addInitScript({ content: probeScript });
      const page = await context.newPage();
      const tab = tabOf(page);
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(ctx.server.url);
      let s = await waitForQuestion(tab, 0);
      const bar = () => page.evaluate(keyBar);
      let b = await bar();
      check(b.shown, 'the key bar shows on a touch screen');
      check(b.console.left >= 0 && b.console.right <= b.width && b.console.width >= b.width - 8,
        `the console spans the width (${JSON.stringify(b.console)} in ${b.width})`);
      const choices = [1, 2, 3, 4, 5].filter((n) => row(s, 20 + n, 10, 10) === String(n)).map(String);
      equal(b.keys.map((k) => k.key), [...choices, 'S', '\x1b'], 'the bar: the choices\' digits, S and Escape');
      for (const k of b.keys) check(k.width >= 44 && k.height >= 44, `key ${k.name} is at least 44 x 44 (${k.width} x ${k.height})`);
      // The name a speech user says is the text the key shows, first (WCAG 2.5.3).
      for (const k of b.keys) check(k.name.startsWith(k.text), `key ${k.text}: its name ${JSON.stringify(k.name)} starts with what it shows`);
      equal(b.editable, 0, 'nothing that brings up the system keyboard');
      await shot(tab, 'phone-question');
      const tap = (name) => page.getByRole('button', { name, exact: true }).tap();

      step('by taps: a question of every kind answered right from data/');
      const game = await playEveryKind(tab, ctx.judge, null, (digit) => tap(`${digit}: answer`), 'by taps: ');

      step('by taps: S and N set monochrome; a reload keeps it');
      await tap('S: set color');
      s = await waitFor(tab, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
      b = await bar();
      equal(b.keys.map((k) => k.key), ['Y', 'N'], 'the configuration screen\'s bar: Y and N');
      await checkSpokenText(tab, 'KELVO Easy Configuration. Color? Y/N', 'the configuration screen');
      await shot(tab, 'phone-configuration');
      await tap('N: monochrome');
      s = await waitFor(tab, (x) => questionShown(x) && !row(x, 12).includes('KELVO'), 'the quiz back');
      s = await settle(tab);
      equal(cell(s, 1, 20).bg, BLACK, 'monochrome: the question area is black');
      await page.reload();
      s = await waitForQuestion(tab, 0);
      equal(cell(s, 1, 20).bg, BLACK, 'after the reload: still monochrome');
      await shot(tab, 'phone-monochrome');

      step('by taps: Escape shows the score box, Enter starts a new quiz');
      await tap('Esc: end the quiz');
      s = await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box');
      await checkSpokenText(tab, 'Zarnip. Your score is 0 Percent.', 'the score box');
      b = await bar();
      equal(b.keys.map((k) => k.key), ['\r'], 'the score box\'s bar: a key to go on');
      await shot(tab, 'phone-score-box');
      await tap('Enter: go on');
      s = await waitForQuestion(tab, 0);
      equal(row(s, 1, 1, 11), 'Zarnip 1.01', 'a new quiz');
      check(game.asked > 0, 'questions were answered');
      equal(errors, [], 'no script errors');
      await context.close();
    } finally {
      await browser.close();
    }
  },
};
