// Playing the quiz as a player would: a question of every kind answered right, the reward
// watched, and what the accessibility tree says at each question.
import { check, currentStep, equal, resume, step } from './checks.mjs';
import { cardSignature, cell, GREEN, row, score, waitFor, waitForQuestion, WHITE } from './screen.mjs';
import { shot } from './shots.mjs';

// What the accessibility tree holds: the question on the screen and each of its choices.
const words = (text) => text.replace(/\s+/g, ' ').trim();
export async function checkSpoken(tab, s, what) {
  const tree = words((await tab.ariaSnapshot()).replace(/\\"/g, '"'));
  const question = words(row(s, 19, 2));
  check(tree.includes(question), `${what}: the accessibility tree says ${JSON.stringify(question)}`);
  for (let n = 1; n <= 5 && row(s, 20 + n, 10, 10) === String(n); n++) {
    const choice = words(row(s, 20 + n, 13));
    check(tree.includes(`${n}: ${choice}.`), `${what}: the accessibility tree says choice ${n}: ${choice}`);
  }
}

// The accessibility tree holds the text.
export async function checkSpokenText(tab, text, what) {
  const tree = (await tab.ariaSnapshot()).replace(/\\"/g, '"');
  check(tree.includes(text), `${what}: the accessibility tree says ${JSON.stringify(text)}`);
}

// Answers right (one question of every kind) with press(digit), watching the first reward
// closely when figures are wanted; after each answer the accessibility tree says the question
// (where the engine shows it). Gives the game: {asked, correct, screen}.
export async function playEveryKind(tab, judge, figures, press = (key) => tab.press(key), who = '') {
  const right = new Set();
  let asked = 0, correct = 0;
  let s = await waitForQuestion(tab, 0);
  for (let n = 0; n < 120 && right.size < 5; n++) {
    const j = await judge.ask(s.text);
    for (const p of j.problems) check(false, `${j.question}: ${p}`);
    const wanted = j.digit !== null && !right.has(j.kind);
    // Kinds already answered right get a wrong answer: no animation, a quicker game. A question
    // the screen cannot judge gets any answer, and the score line says how it went.
    const digit = wanted ? j.digit : (j.wrong || 1);
    const first = right.size === 0 && wanted;
    if (first && figures) await tab.evaluate(() => { window.zarnipLog.full = true; window.zarnipLog.frames = []; });
    const before = s;
    if (tab.ariaSnapshot) await checkSpoken(tab, s, `question ${asked + 1}`);
    await press(String(digit));
    asked++;
    if (wanted) {
      s = await waitFor(tab, (x) => row(x, 25).includes(' is correct!'), 'the echo on row 25', 5000);
      const echo = row(s, 25, 2).trimEnd();
      check(j.echoes.some((e) => echo === `${e} is correct!`),
        `${j.question}: echo ${JSON.stringify(echo)}, want one of ${JSON.stringify(j.echoes)}`);
      correct++;
      right.add(j.kind);
      if (right.size === 1) await shot(tab, `${who ? 'phone-' : ''}reward-${j.kind}`);
    }
    s = await waitForQuestion(tab, asked);
    if (!wanted && !j.wrong) correct = Number(score(s)[1]);
    equal(score(s) && [Number(score(s)[1]), Number(score(s)[2])], [correct, asked], 'the score line');
    if (first && figures) {
      await tab.evaluate(() => { window.zarnipLog.full = false; });
      const playing = currentStep();
      step('the reward: GO!! blinks, the card comes back, its length');
      await checkReward(tab, before, figures);
      resume(playing);
    }
    if (wanted && figures) await shot(tab, `question-after-${j.kind}`);
  }
  equal([...right].sort(), ['bus', 'commuter', 'line', 'point', 'trivia'], 'kinds answered right');
  return { asked, correct, screen: s };
}

// The reward run of the first right answer: the blinking GO!! sign, the restored card, and its
// length from the key to the restored card.
async function checkReward(tab, before, figures) {
  const log = await tab.evaluate(() => window.zarnipLog);
  const key = log.keys[log.keys.length - 1];
  const frames = log.frames.filter((f) => f.t >= key);
  const go = frames.filter((f) => row(f.screen, 10, 51, 54) === 'GO!!' && row(f.screen, 12, 51, 54) === 'GO!!');
  const lit = go.filter((f) => cell(f.screen, 51, 10).fg === WHITE);
  const dark = go.filter((f) => cell(f.screen, 51, 10).fg === cell(f.screen, 51, 10).bg);
  check(lit.length > 0, 'the GO!! sign shows, white');
  check(dark.length > 0, 'the GO!! sign blinks: shown in its ground colour too');
  if (lit.length) equal(cell(lit[0].screen, 50, 10).bg, GREEN, 'the sign is green');
  const card = cardSignature(before);
  const moved = frames.findIndex((f) => cardSignature(f.screen) !== card);
  const back = moved < 0 ? -1 : frames.findIndex((f, i) => i > moved && cardSignature(f.screen) === card);
  check(moved >= 0, 'the car moves');
  check(back >= 0, 'the card is restored exactly, text and colours');
  if (back >= 0) {
    const ms = frames[back].t - key;
    figures.reward_seconds = Number((ms / 1000).toFixed(3));
    figures.reward_frames = back;
    console.log(`   reward: ${figures.reward_seconds} s from the key to the restored card (nominal 1.10 s), ${back} frames`);
    check(ms >= 1090 && ms < 2500, `the reward animation lasts about 1.10 s (${ms.toFixed(0)} ms)`);
  }
}
