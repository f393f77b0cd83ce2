// A stored entry the program file cannot be made of where it belongs (a directory, a file too
// short or without the trailer, a colour byte that is no Boolean, a read-only file, a file
// without contents, a link, a FIFO) is replaced with the shipped file at once: the store holds
// the shipped file after the first question, S stores the setting with no message A, and a
// reload keeps it.
import { chromium, probedTab } from '../lib/chromium.mjs';
import { chromiumOnly } from '../lib/engines.mjs';
import { check, equal } from '../lib/checks.mjs';
import { waitForQuestion } from '../lib/screen.mjs';
import { COLOUR_AT, PROGRAM_KEY, configure, shipped, shows, stored, storedSetting, storeEntry } from '../lib/storage.mjs';

const FILE = 0o100644;
const notBoolean = Buffer.from(shipped);
notBoolean[COLOUR_AT] = 7;
const CASES = [
  ['a directory', { mode: 0o40755 }],
  ['a file of the wrong size', { mode: FILE, contents: [1, 2, 3] }],
  ['a file without the trailer', { mode: FILE, contents: new Array(shipped.length).fill(0xFF) }],
  ['a colour byte that is no Boolean', { mode: FILE, contents: [...notBoolean] }],
  ['a read-only file (mode 0444)', { mode: 0o100444, contents: [...shipped] }],
  ['a file whose contents are null', { mode: FILE, contents: null }],
  ['a symbolic link', { mode: 0o120777 }],
  ['a FIFO', { mode: 0o10644 }],
];

export default {
  title: 'each of 8 kinds of damaged stored entry is replaced with the shipped file',
  alone: true,
  engines: chromiumOnly('Chromium only: fresh storage for each case (playwright contexts)'),
  async run(ctx) {
    const url = ctx.server.url;
    const browser = await chromium.launch(ctx.session.launch);
    try {
      for (const [name, entry] of CASES) {
        const { context, tab } = await probedTab(browser);
        const page = tab.page;
        await page.goto(`${url}not-here`);  // the site's origin, without the program
        await page.evaluate(storeEntry, { key: PROGRAM_KEY, entry });
        await page.goto(url);
        equal(shows(await waitForQuestion(tab, 0)), 'colour', `${name}: the shipped setting`);
        const found = await stored(tab);
        equal(found && found.keys, [PROGRAM_KEY], `${name}: the store holds the program file alone`);
        equal(found && found.file && found.file.mode, FILE, `${name}: a plain file, readable and writable`);
        equal(storedSetting(found), 'colour', `${name}: the store holds the shipped file before any S`);
        const got = await configure(tab, 'N');
        check(!got.messageA, `${name}: no message A`);
        equal(shows(got.screen), 'monochrome', `${name}: monochrome shown`);
        await page.reload();
        equal(shows(await waitForQuestion(tab, 0)), 'monochrome', `${name}: monochrome after a reload`);
        await context.close();
      }
    } finally {
      await browser.close();
    }
  },
};
