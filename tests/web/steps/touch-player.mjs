// A player with only a touch screen, on a phone held upright: the console at the top, under it
// the question and its choices in readable type (each choice a button), S and Escape on the key
// bar; every kind of question answered by taps on the choices, monochrome set, a reload, the quiz
// ended with the bar's Escape and a new one started. Turned sideways the console has room to be
// read, and the bar takes the digits again.
import { check, equal, step } from '../lib/checks.mjs';
import { chromium, probedTab } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { checkSpokenText, playEveryKind } from '../lib/play.mjs';
import { BLACK, cell, questionShown, row, settle, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

// The key bar's keys with their names and sizes, the console's box, the window's width, and the
// panel under the console: its lines and buttons with their type sizes.
function keyBar() {
  const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height }; };
  const type = (e) => parseFloat(getComputedStyle(e).fontSize);
  const panel = document.getElementById('asked');
  return {
    shown: !document.getElementById('keybar').hidden,
    keys: [...document.querySelectorAll('#keybar button')].map((b) => ({ key: b.dataset.key, name: b.getAttribute('aria-label'), text: b.textContent, ...rect(b) })),
    console: rect(document.getElementById('screen')),
    width: innerWidth,
    editable: document.querySelectorAll('input, textarea, select, [contenteditable]').length,
    panel: panel.hidden ? null : {
      ...rect(panel),
      lines: [...panel.querySelectorAll('p')].map((p) => ({ text: p.textContent, size: type(p) })),
      choices: [...panel.querySelectorAll('button')].map((b) => ({ key: b.dataset.key, text: b.textContent, size: type(b), ...rect(b) })),
    },
  };
}

const words = (text) => text.replace(/\s+/g, ' ').trim();

// The panel says the question and the choices the screen shows, in 16 CSS pixels or more, each
// choice a button of 44 x 44 or more; the console above it, at the top.
function checkPanel(b, s, what) {
  if (!check(b.panel, `${what}: the question and its choices show under the console`)) return;
  check(b.console.top <= 3 && b.console.height / 25 < 12, `${what}: the console at the top, its rows under 12 CSS pixels (${JSON.stringify(b.console)})`);
  check(b.panel.top >= b.console.bottom, `${what}: the panel under the console`);
  const question = words(row(s, 19, 2));
  check(b.panel.lines.some((l) => words(l.text).startsWith(question)), `${what}: the panel says the question ${JSON.stringify(question)} (${JSON.stringify(b.panel.lines)})`);
  const shown = [];
  for (let n = 1; n <= 5 && row(s, 20 + n, 10, 10) === String(n); n++) shown.push(`${n} ${words(row(s, 20 + n, 13))}`);
  equal(b.panel.choices.map((c) => words(c.text)), shown, `${what}: the panel's choices`);
  for (const l of b.panel.lines) check(l.size >= 16, `${what}: ${JSON.stringify(l.text)} in ${l.size} CSS pixels`);
  for (const c of b.panel.choices) {
    check(c.size >= 16 && c.width >= 44 && c.height >= 44, `${what}: choice ${c.key} in ${c.size} CSS pixels, ${c.width} x ${c.height}`);
  }
  equal(b.keys.map((k) => k.key), ['S', '\x1b'], `${what}: the bar: S and Escape`);
}

export default {
  title: 'a phone: the console spans the width, the key bar offers the screen\'s keys',
  alone: true,
  engines: chromiumOnly('Chromium only: a phone with a touch screen needs touch emulation (playwright)'),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    try {
      const { context, tab } = await probedTab(browser,
        { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
      const page = tab.page;
      await page.goto(ctx.server.url);
      let s = await waitForQuestion(tab, 0);
      const bar = () => page.evaluate(keyBar);
      let b = await bar();
      check(b.shown, 'the key bar shows on a touch screen');
      check(b.console.left >= 0 && b.console.right <= b.width && b.console.width >= b.width - 8,
        `the console spans the width (${JSON.stringify(b.console)} in ${b.width})`);
      checkPanel(b, s, 'the first question');
      for (const k of [...b.keys, ...(b.panel ? b.panel.choices : [])]) check(k.width >= 44 && k.height >= 44, `key ${k.name || k.text} is at least 44 x 44 (${k.width} x ${k.height})`);
      // The name a speech user says is the text the key shows, first (WCAG 2.5.3).
      for (const k of b.keys) check(k.name.startsWith(k.text), `key ${k.text}: its name ${JSON.stringify(k.name)} starts with what it shows`);
      equal(b.editable, 0, 'nothing that brings up the system keyboard');
      await shot(tab, 'phone-question');

      step('a phone on its side: the console alone, read on the screen; the bar takes the digits');
      await page.setViewportSize({ width: 844, height: 390 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      b = await bar();
      const choices = [1, 2, 3, 4, 5].filter((n) => row(s, 20 + n, 10, 10) === String(n)).map(String);
      equal(b.panel, null, 'no panel: the console\'s rows are 12 CSS pixels or more');
      check(b.console.height / 25 >= 12, `rows of ${(b.console.height / 25).toFixed(2)} CSS pixels`);
      equal(b.keys.map((k) => k.key), [...choices, 'S', '\x1b'], 'the bar: the choices\' digits, S and Escape');
      check(b.keys.every((k) => k.bottom <= 390), 'the bar in view under the console');
      await shot(tab, 'phone-sideways');
      await page.setViewportSize({ width: 390, height: 844 });
      await page.waitForFunction(() => !document.getElementById('asked').hidden);
      const tap = (name) => page.getByRole('button', { name, exact: true }).tap();

      step('by taps: a question of every kind answered right from data/');
      let asked = 0;
      const answer = async (digit) => {
        checkPanel(await bar(), await tab.screen(), `question ${++asked}`);
        await page.locator(`#asked button[data-key="${digit}"]`).tap();
      };
      const game = await playEveryKind(tab, ctx.judge, null, answer, 'by taps: ');

      step('by taps: S and N set monochrome; a reload keeps it');
      await tap('S: set color');
      s = await waitFor(tab, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
      b = await bar();
      equal(b.keys.map((k) => k.key), ['Y', 'N'], 'the configuration screen\'s bar: Y and N');
      await checkSpokenText(tab, 'KELVO Easy Configuration. Color? Y/N', 'the configuration screen');
      equal(b.panel && b.panel.lines.map((l) => l.text), ['KELVO Easy Configuration. Color? Y/N'], 'the configuration screen\'s panel');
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
      equal(b.panel && b.panel.lines.map((l) => l.text), ['Zarnip. Your score is 0 Percent.'], 'the score box\'s panel');
      await shot(tab, 'phone-score-box');
      await tap('Enter: go on');
      s = await waitForQuestion(tab, 0);
      equal(row(s, 1, 1, 11), 'Zarnip 1.01', 'a new quiz');
      check(game.asked > 0, 'questions were answered');
      equal((await tab.log()).errors, [], 'no script errors');
      await context.close();
    } finally {
      await browser.close();
    }
  },
};
