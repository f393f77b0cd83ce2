// Two tabs choosing in turn: the store keeps the last choice, whichever tab made it and whatever
// the other tab remembers; a new quiz and a reload in either tab show what is stored.
import { check, equal } from '../lib/checks.mjs';
import { configure, nextQuiz, shows, stored, storedSetting } from '../lib/storage.mjs';
import { waitForQuestion } from '../lib/screen.mjs';

// Chromium's headless tabs take keys in the front one.
const toFront = (tab) => (tab.page ? tab.page.bringToFront() : null);

export default {
  title: 'two tabs choosing in turn: the store keeps the last choice, and each tab comes to show it',
  alone: true,
  async run(ctx) {
    const tabs = { A: await ctx.session.newTab(), B: await ctx.session.newTab() };
    try {
      for (const tab of Object.values(tabs)) {
        await tab.goto(ctx.server.url);
        await waitForQuestion(tab, 0);
      }
      // Each tab answers the opposite of what it last saw itself, and then once what it saw.
      for (const [name, key] of [['A', 'N'], ['B', 'Y'], ['A', 'N'], ['B', 'N'], ['A', 'Y']]) {
        const tab = tabs[name];
        await toFront(tab);
        const wanted = key === 'Y' ? 'colour' : 'monochrome';
        const got = await configure(tab, key);
        const what = `tab ${name} answers ${key}`;
        check(!got.messageA, `${what}: no message A`);
        equal(shows(got.screen), wanted, `${what}: the tab shows it`);
        equal(storedSetting(await stored(tab)), wanted, `${what}: the store keeps it`);
        const other = tabs[name === 'A' ? 'B' : 'A'];
        await toFront(other);
        equal(shows(await nextQuiz(other)), wanted, `${what}: a new quiz in the other tab shows it`);
      }
      await tabs.B.reload();
      equal(shows(await waitForQuestion(tabs.B, 0)), 'colour', 'a reload shows the last choice');
    } finally {
      for (const tab of Object.values(tabs)) await tab.close();
    }
  },
};
