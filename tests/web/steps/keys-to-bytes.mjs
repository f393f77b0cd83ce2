// Keys become the bytes a terminal sends; the keys the quiz does not use stay the browser's (their
// default action is not prevented). Synthetic key events: they reach the page's handler but
// never do the browser's own action.
import { check, equal } from '../lib/checks.mjs';
import { inOwnBrowser, tabOf } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { waitForQuestion } from '../lib/screen.mjs';

function pressAll() {
  const sent = [];
  const push = window.Module.zarnip.input.push;
  window.Module.zarnip.input.push = (chunk) => { sent.push(new TextDecoder().decode(chunk.bytes)); return 0; };
  const press = (key, mods = {}) => {
    sent.length = 0;
    const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
    document.getElementById('screen').dispatchEvent(e);
    return { key, mods: Object.keys(mods).join('+'), prevented: e.defaultPrevented, sent: sent.join('') };
  };
  const out = [
    ['ArrowUp'], ['ArrowLeft'], ['Home'], ['PageDown'], ['Delete'], ['F1'], ['F10'], ['Enter'], ['Backspace'], ['y'],
    ['F5'], ['F11'], ['F12'], ['Tab'], ['r', { ctrlKey: true }], ['w', { ctrlKey: true }], ['l', { ctrlKey: true }],
    ['ArrowLeft', { altKey: true }], ['+', { ctrlKey: true }],
  ].map(([key, mods]) => press(key, mods));
  // A held key: its first press answers, its repeats are taken and dropped.
  const held = [press('2'), press('2', { repeat: true }), press('2', { repeat: true })];
  window.Module.zarnip.input.push = push;
  return { out, held };
}

export default {
  title: 'keys as a terminal sends them; reload, close, tab, zoom, tools and history stay the browser\'s',
  alone: true,
  engines: chromiumOnly("Chromium only: a browser of its own (playwright); the keys are the page's own code"),
  async run(ctx) {
    await inOwnBrowser(ctx.session.launch, async (page) => {
      await page.goto(ctx.server.url);
      await waitForQuestion(tabOf(page), 0);
      const { out: got, held } = await page.evaluate(pressAll);
      equal(held.map((k) => [k.sent, k.prevented]), [['2', true], ['', true], ['', true]],
        'a held key: sent once, its repeats taken and dropped');
      const want = {
        ArrowUp: '\x1b[A', ArrowLeft: '\x1b[D', Home: '\x1b[H', PageDown: '\x1b[6~', Delete: '\x1b[3~', F1: '\x1bOP',
        F10: '\x1b[21~', Enter: '\r', Backspace: '\x7f', y: 'y',
      };
      for (const k of got) {
        const name = k.mods ? `${k.mods}+${k.key}` : k.key;
        if (!k.mods && want[k.key] !== undefined) {
          equal(k.sent, want[k.key], `${name}: the bytes sent`);
          check(k.prevented, `${name}: taken by the quiz`);
        } else {
          equal(k.sent, '', `${name}: nothing sent`);
          check(!k.prevented, `${name}: left to the browser`);
        }
      }
      equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'screen', 'the console has the focus from the start');
      const ring = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).outlineStyle);
      equal(ring, 'solid', 'the focus shows');
    });
  },
};
