// A question of every kind answered right, by the terminal tests' rules.
import { playEveryKind } from '../lib/play.mjs';

export default {
  title: 'a question of every kind answered right from data/',
  async run(ctx) {
    ctx.game = await playEveryKind(ctx.tab, ctx.judge, ctx.figures);
  },
};
