// A browser that keeps nothing for the page, in each way it can: no IndexedDB, one that throws,
// one that refuses to open, one that never answers. The first question comes within a second, in
// colour as shipped; the quiz plays; the page says once, above the console, that the setting
// cannot be kept; S shows message A and the quiz goes on.
import { chromium, probedTab } from '../lib/chromium.mjs';
import { check, equal } from '../lib/checks.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { MESSAGE_A, waitForQuestion } from '../lib/screen.mjs';
import { shot } from '../lib/shots.mjs';
import { configure, nextQuiz, shows } from '../lib/storage.mjs';

// Each runs in the page before its scripts.
const STORAGES = [
  ['no IndexedDB', () => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  }],
  ['IndexedDB throws', () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused', 'SecurityError'); };
  }],
  ['IndexedDB refuses to open', () => {
    IDBFactory.prototype.open = () => {
      const request = { error: new DOMException('refused', 'UnknownError') };
      setTimeout(() => request.onerror && request.onerror({ preventDefault() {} }), 20);
      return request;
    };
  }],
  ['IndexedDB never answers', () => {
    IDBFactory.prototype.open = () => ({});
  }],
];

// Runs in the page before its scripts: keeps each text the notice above the console shows.
export function watchNotice() {
  window.zarnipNotices = [];
  let last = '';
  new MutationObserver(() => {
    const notice = document.getElementById('notice');
    const now = notice && !notice.hidden ? notice.textContent : '';
    if (now !== last) window.zarnipNotices.push(now);
    last = now;
  }).observe(document, { childList: true, characterData: true, subtree: true, attributes: true });
}
export const UNKEPT = /cannot be kept here/;

// The quiz as a browser without storage plays it in tab; what = the case's name.
export async function playsWithoutStorage(tab, what) {
  const s = await waitForQuestion(tab, 0);
  const first = await tab.evaluate(() => window.zarnipLog.firstQuestion);
  check(first < 1000, `${what}: the first question within a second (${Math.round(first)} ms)`);
  equal(shows(s), 'colour', `${what}: the shipped colour setting`);
  check(!s.text.join('').includes(MESSAGE_A), `${what}: no message before S`);
  await tab.press('1');
  await waitForQuestion(tab, 1);
  const got = await configure(tab, 'N');
  check(got.messageA, `${what}: S shows message A`);
  check(got.screen.text.join('\n').includes('press any key...'), `${what}: message A asks for a key`);
  await nextQuiz(tab, 'x');
  const notices = (await tab.evaluate(() => window.zarnipNotices)).filter((n) => n);
  equal(notices.length, 1, `${what}: the page says it once`);
  check(UNKEPT.test(notices[0] || ''), `${what}: the page says the setting cannot be kept here (${notices[0]})`);
  return Math.round(first);
}

export default {
  title: 'a browser without storage (none, throwing, refusing, silent) plays at once; S shows message A',
  alone: true,
  engines: chromiumOnly("Chromium only: browsers of its own with IndexedDB taken away or broken before the page's scripts (playwright)"),
  async run(ctx) {
    const browser = await chromium.launch(ctx.session.launch);
    const firsts = {};
    try {
      for (const [name, storage] of STORAGES) {
        const { context, tab } = await probedTab(browser, {}, storage, watchNotice);
        await tab.goto(ctx.server.url);
        firsts[name] = await playsWithoutStorage(tab, name);
        if (name === STORAGES[0][0]) await shot(tab, 'no-storage');
        equal(tab.log().errors, [], `${name}: no script errors`);
        await context.close();
      }
    } finally {
      await browser.close();
    }
    ctx.figures.without_storage_first_question_ms = firsts;
  },
};
