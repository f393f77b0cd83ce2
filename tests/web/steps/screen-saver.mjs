// Waits 21 s on a question (the CPU measured while it waits), sees the saver (and its CPU),
// wakes it with the digit that answers.
import { check, equal } from '../lib/checks.mjs';
import { cpuOver } from '../lib/chromium.mjs';
import { cardSignature, row, score, sleep, waitFor, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';

export default {
  title: 'the screen saver after 20 idle seconds, woken by a digit that answers',
  async run(ctx) {
    const { tab, judge, game, figures } = ctx;
    let s = game.screen;
    let j = await judge.ask(s.text);
    while (j.digit === null) {  // a question the screen cannot decide: take the next
      await tab.press('1');
      game.asked++;
      s = await waitForQuestion(tab, game.asked);
      game.correct = Number(score(s)[1]);
      j = await judge.ask(s.text);
    }
    const card = cardSignature(s);
    const idleStart = Date.now();
    await sleep(1000);
    if (ctx.cdp) {
      figures.cpu_waiting = await cpuOver(ctx.cdp, 15000);
      console.log(`   CPU while a question waits: ${JSON.stringify(figures.cpu_waiting)}`);
    } else {
      await sleep(15000);
    }
    check(cardSignature(await tab.screen()) === card, 'nothing moves before 20 idle seconds');
    await sleep(Math.max(0, 21000 - (Date.now() - idleStart)));
    // Up to 10 s more: an engine on a busy machine may take a while to draw the first frame.
    s = await waitFor(tab, (x) => cardSignature(x) !== card, 'the screen saver', 10000);
    console.log(`   the saver seen ${((Date.now() - idleStart) / 1000).toFixed(1)} s after the wait began`);
    check(row(s, 19, 2).trimEnd() === j.question, 'the question stays below the saver');
    await shot(tab, 'screen-saver');
    if (ctx.cdp) {
      figures.cpu_saver = await cpuOver(ctx.cdp, 20000);
      console.log(`   CPU while the saver runs: ${JSON.stringify(figures.cpu_saver)}`);
    }
    // The key comes in one of the saver's pauses, while the car stands still: it must end the
    // pause at once, not when the pause is over.
    const still = await tab.evaluate(async () => {
      for (let i = 0; i < 400; i++) {
        if (performance.now() - window.zarnipLog.lastWrite > 120) return true;
        await new Promise((r) => setTimeout(r, 25));
      }
      return false;
    });
    check(still, 'the saver pauses between its runs');
    await tab.press(String(j.digit));
    game.asked++;
    game.correct++;
    s = await waitFor(tab, (x) => row(x, 25).includes(' is correct!'), 'the saver\'s key answering', 5000);
    check(j.echoes.some((e) => row(s, 25, 2).trimEnd() === `${e} is correct!`), 'the waking digit answered right');
    s = await waitForQuestion(tab, game.asked);
    equal([Number(score(s)[1]), Number(score(s)[2])], [game.correct, game.asked], 'the score after the saver');
    game.screen = s;
  },
};
