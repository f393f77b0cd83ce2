// A player who asked for less motion (prefers-reduced-motion): a right answer's reward lasts as
// long, its sign and signal show, but the car never moves: it is only ever in its place or gone.
import { inOwnBrowser, tabOf } from '../lib/chromium.mjs';
import { check } from '../lib/checks.mjs';
import { cardSignature, row, waitFor, waitForQuestion } from '../lib/screen.mjs';

// The track the car runs on, rows 7 to 17 and columns 1 to 55, as text and colours.
const track = (s) => s.text.slice(6, 17).map((t, i) => t.slice(0, 55) + s.colours[6 + i].slice(0, 110)).join('\n');

// Why the other engines leave the step out.
const ALONE = 'a browser of its own through playwright, whose context asks for reduced motion';

export default {
  title: 'less motion asked for: the reward keeps its time and its sign, the car never moves',
  alone: true,
  engines: { chromium: true, firefox: ALONE, webkit: ALONE },
  async run(ctx) {
    await inOwnBrowser(ctx.session.launch, async (page) => {
      const tab = tabOf(page);
      await page.goto(ctx.server.url);
      let s = await waitForQuestion(tab, 0);
      let j = await ctx.judge.ask(s.text);
      for (let asked = 0; j.digit === null && asked < 20;) {  // a question the screen can judge
        await tab.press('1');
        s = await waitForQuestion(tab, ++asked);
        j = await ctx.judge.ask(s.text);
      }
      const asked = Number(/out of (\d+)/.exec(row(s, 3))[1]);
      const card = cardSignature(s);
      await tab.evaluate(() => { window.zarnipLog.full = true; window.zarnipLog.frames = []; });
      await tab.press(String(j.digit));
      await waitFor(tab, (x) => row(x, 25).includes(' is correct!'), 'the echo on row 25', 5000);
      await waitForQuestion(tab, asked + 1);
      const log = await tab.evaluate(() => { window.zarnipLog.full = false; return window.zarnipLog; });
      const key = log.keys[log.keys.length - 1];
      const frames = log.frames.filter((f) => f.t >= key);
      const back = frames.findIndex((f, i) => i > 0 && cardSignature(f.screen) === card);
      const tracks = new Set(frames.slice(0, back < 0 ? frames.length : back).map((f) => track(f.screen)));
      check(tracks.size <= 4, `the car never moves: ${tracks.size} pictures of the track (the card, with the sign, the car in its place, gone)`);
      check(frames.some((f) => row(f.screen, 10, 51, 54) === 'GO!!'), 'the GO!! sign shows');
      const ms = back < 0 ? -1 : frames[back].t - key;
      check(ms >= 1090 && ms < 2500, `the reward lasts about 1.10 s (${ms.toFixed(0)} ms)`);
      console.log(`   less motion: the reward ${(ms / 1000).toFixed(3)} s, ${tracks.size} pictures of the track`);
    }, { reducedMotion: 'reduce' });
  },
};
