// Reading the screen a tab shows, and waiting for it to show something.
export const MESSAGE_A = 'Could not find .EXE file on disk';
export const BLACK = 0, BLUE = 1, GREEN = 2, RED = 4, BROWN = 6, GREY = 7, LIGHT_GREEN = 10, YELLOW = 14, WHITE = 15;

export const row = (s, r, from = 1, to = 80) => s.text[r - 1].slice(from - 1, to);
export const cell = (s, col, r) => ({
  char: s.text[r - 1][col - 1],
  fg: parseInt(s.colours[r - 1][2 * (col - 1)], 16),
  bg: parseInt(s.colours[r - 1][2 * (col - 1) + 1], 16),
});
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const questionShown = (s) => row(s, 19, 2).trim() !== '' && row(s, 21, 10, 12) === '1  ';
export const score = (s) => /Correct: (\d+) out of (\d+)/.exec(row(s, 3)) || null;
export const configurationShown = (s) => row(s, 12, 30, 53) === 'KELVO Easy Configuration' &&
  row(s, 14, 30, 39) === 'Color? Y/N';

export async function waitFor(tab, pred, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await tab.screen();
    if (s && pred(s)) return s;
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${what}; screen:\n${s ? s.text.join('\n') : '(none)'}`);
}

// Waits until two reads 150 ms apart show the same screen.
export async function settle(tab) {
  let last = JSON.stringify(await tab.screen());
  for (let i = 0; i < 40; i++) {
    await sleep(150);
    const now = JSON.stringify(await tab.screen());
    if (now === last) return JSON.parse(now);
    last = now;
  }
  throw new Error('the screen never settled');
}

// Waits for a whole question after `asked` answers and for the screen to stay still.
export async function waitForQuestion(tab, asked) {
  await waitFor(tab, (s) => questionShown(s) && score(s) && Number(score(s)[2]) === asked &&
    !row(s, 25).includes(' is correct!'), `the question after ${asked} answers`, 15000);
  return settle(tab);
}

// What rows 6 to 17 show: each character with its colours (a blank shows no foreground).
export function cardSignature(s) {
  let out = '';
  for (let r = 6; r <= 17; r++) {
    for (let c = 1; c <= 80; c++) {
      const x = cell(s, c, r);
      out += x.char + (x.char === ' ' ? '-' : x.fg.toString(16)) + x.bg.toString(16);
    }
  }
  return out;
}
