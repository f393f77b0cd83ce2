// Escape: the score box, which the live region alone says, with its blinking cursor and the link
// to the quiz just played; then a key starts a new quiz.
import { check, equal } from '../lib/checks.mjs';
import { row, settle, sleep, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

// In the page: the times the cursor's underline (its cell's lines 13 and 14) turned on or off.
async function cursorPhases() {
  const canvas = document.getElementById('screen');
  const ctx = canvas.getContext('2d');
  const { column, row } = window.zarnipConsole.cursor;
  const x = Math.floor(((column - 1) * 9 + 4) * canvas.width / 720);
  const y = Math.floor(((row - 1) * 16 + 13.5) * canvas.height / 400);
  const lit = () => ctx.getImageData(x, y, 1, 1).data[0] > 0;
  const changes = [];
  let last = lit();
  const start = performance.now();
  while (performance.now() - start < 1200) {
    await new Promise((r) => setTimeout(r, 40));
    const now = lit();
    if (now !== last) changes.push(performance.now());
    last = now;
  }
  return { changes };
}

export default {
  title: 'Escape shows the score box; a key starts a new quiz',
  async run(ctx) {
    const { tab, judge, game } = ctx;
    let s = game.screen;
    const j = await judge.ask(s.text);
    if (j.digit !== null) {
      await tab.press(String(j.digit));
      game.asked++;
      game.correct++;
      s = await waitForQuestion(tab, game.asked);
    }
    await tab.press('Escape');
    s = await waitFor(tab, (x) => row(x, 12).includes('Your score is'), 'the score box');
    s = await settle(tab);
    const percent = game.asked ? Math.floor((100 * game.correct) / game.asked) : 0;
    equal(row(s, 10, 36, 41), 'Zarnip', 'score box: the name');
    equal(row(s, 12, 36).trimEnd(), `Your score is ${percent} Percent`, 'score box: the score');
    equal(s.cursor, { x: 1, y: 14 }, 'score box: the cursor below it');
    await shot(tab, 'score-box');
    // What a reader browsing the page meets: the score box's words, nothing of the screens before.
    equal(await tab.evaluate(() => [...document.getElementById('spoken').children].map((p) => p.textContent)),
      [`Zarnip. Your score is ${percent} Percent.`], 'the live region: the score box alone');
    const between = await tab.evaluate(() => ({
      shown: !document.getElementById('between').hidden,
      link: !document.getElementById('share').hidden && document.getElementById('share').href,
      update: !document.getElementById('update').hidden,
    }));
    check(between.shown && /\?seed=\d+$/.test(between.link), `the score box links to its quiz (${JSON.stringify(between)})`);
    equal(between.update, false, 'no new version offered: there is none');
    // The cursor's underline, read from the canvas every 40 ms for 1.2 s: on and off in turns of
    // about 267 ms, as the blinking cells.
    const phases = await tab.evaluate(cursorPhases);
    check(phases.changes.length >= 3, `the cursor blinks (${JSON.stringify(phases)})`);
    const gaps = phases.changes.slice(1).map((t, i) => t - phases.changes[i]);
    check(gaps.every((g) => g > 180 && g < 360), `the cursor's phases last about 267 ms (${gaps.map(Math.round)})`);
    await sleep(500);
    equal(row(await tab.screen(), 12, 36).trimEnd(), `Your score is ${percent} Percent`, 'the score box stays');
    await tab.press('x');
    s = await waitForQuestion(tab, 0);
    equal(row(s, 1, 1, 18), 'Zarnip 1.01   A Bo', 'a new quiz: the title');
    equal(await tab.evaluate(() => document.getElementById('between').hidden), true, 'a new quiz: the link goes');
    await shot(tab, 'new-quiz');
  },
};
