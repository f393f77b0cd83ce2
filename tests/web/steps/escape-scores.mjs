// Escape: the score box; then a key starts a new quiz.
import { equal } from '../lib/checks.mjs';
import { row, settle, sleep, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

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
    await sleep(500);
    equal(row(await tab.screen(), 12, 36).trimEnd(), `Your score is ${percent} Percent`, 'the score box stays');
    await tab.press('x');
    s = await waitForQuestion(tab, 0);
    equal(row(s, 1, 1, 18), 'Zarnip 1.01   A Bo', 'a new quiz: the title');
    await shot(tab, 'new-quiz');
  },
};
