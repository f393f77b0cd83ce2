// Plays the browser edition (build-web/site, from scripts/build-web.sh) in the system's Chromium,
// headless, driven by playwright-core, against the site served on 127.0.0.1. Reads the screen
// back through the widget's buffer (text and colours), answers a question of every kind right
// by the terminal tests' rules (judge.py, from data/*.tsv), watches the reward animation and the
// screen saver, stores monochrome and finds it kept after a reload, ends with Escape, and plays
// in a browser without storage. Saves a screenshot of each step in build-web/screenshots/ and
// the figures it measured in build-web/web-figures.json.
//   node tests/web/web_test.mjs        (ZARNIP_CHROMIUM names another browser, ZARNIP_TRAILER the
//                                       trailer the site ships: build/trailer.bin)
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const site = path.join(root, 'build-web', 'site');
const shots = path.join(root, 'build-web', 'screenshots');
const MESSAGE_A = 'Could not find .EXE file on disk';
const BLACK = 0, BLUE = 1, GREEN = 2, RED = 4, WHITE = 15, YELLOW = 14;

// ---- checks: every difference is collected, the run reports them all --------------------------

const results = [];
let current = null;
function step(name) {
  current = { name, failures: [] };
  results.push(current);
  console.log(`-- ${name}`);
}
function check(cond, what) {
  if (!cond) current.failures.push(what);
  return Boolean(cond);
}
function equal(got, want, what) {
  const same = JSON.stringify(got) === JSON.stringify(want);
  return check(same, `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

// ---- the site, the server, the browser ---------------------------------------------------------

function findChromium() {
  if (process.env.ZARNIP_CHROMIUM) return process.env.ZARNIP_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), or set ZARNIP_CHROMIUM');
}

// A static server for the site on a free port of 127.0.0.1; resolves to {url, stop}.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '-b', '127.0.0.1', '-d', site],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    const lines = readline.createInterface({ input: server.stdout });
    lines.on('line', (line) => {
      const m = /port (\d+)/.exec(line);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`the static server ended (${code})`)));
  });
}

// The question judge, one JSON line in and one out.
function startJudge() {
  // Debian's python3, which has the terminal tests' pyte.
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const judge = spawn(python, [path.join(here, 'judge.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: judge.stdout });
  const waiting = [];
  let ended = null;
  lines.on('line', (line) => waiting.shift().resolve(JSON.parse(line)));
  judge.on('exit', (code) => {
    ended = new Error(`the question judge ended (${code})`);
    while (waiting.length) waiting.shift().reject(ended);
  });
  return {
    ask: (rows) => new Promise((resolve, reject) => {
      if (ended) return reject(ended);
      waiting.push({ resolve, reject });
      judge.stdin.write(JSON.stringify({ rows }) + '\n');
    }),
    stop: () => judge.stdin.end(),
  };
}

// Runs in the page before its own scripts: reads the widget's buffer as console cells, and logs
// each frame the program presents (with the screen it made) and each key, with their times.
function pageProbe() {
  const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  const colour = (cell, fg) => {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return fg ? 7 : 0;
    const rgb = fg ? cell.isFgRGB() : cell.isBgRGB();
    const v = fg ? cell.getFgColor() : cell.getBgColor();
    return rgb ? VGA.indexOf(v) : -1;  // -1: a colour the quiz never sends
  };
  // Rows 1..25 as {text, colours}: colours holds two hex digits a cell, foreground then ground.
  window.zarnipScreen = () => {
    const buffer = window.zarnipTerm.buffer.active;
    const text = [], colours = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      let t = '', c = '';
      for (let x = 0; x < 80; x++) {
        const cell = line.getCell(x);
        t += cell.getChars() || ' ';
        for (const fg of [true, false]) {
          const n = colour(cell, fg);
          c += n < 0 ? '?' : n.toString(16);
        }
      }
      text.push(t);
      colours.push(c);
    }
    const cursor = { x: buffer.cursorX + 1, y: buffer.cursorY + 1 };
    return { text, colours, cursor };
  };
  // frames: the frames while full is set; latencies: from each key to the next frame.
  window.zarnipLog = {
    frames: [], keys: [], full: false, firstQuestion: undefined, lastWrite: 0, awaiting: null,
    latencies: [],
  };
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      module = m;
      const zarnip = m.zarnip;
      // The program's write, and once the widget has taken it in, the screen it made.
      zarnip.write = (bytes) => {
        const t = performance.now();
        const log = window.zarnipLog;
        log.lastWrite = t;
        if (log.awaiting !== null) {
          log.latencies.push(t - log.awaiting);
          log.awaiting = null;
        }
        window.zarnipTerm.write(bytes, () => {
          if (log.firstQuestion !== undefined && !log.full) return;
          const screen = window.zarnipScreen();
          if (log.firstQuestion === undefined && screen.text[18].trim() && screen.text[20].slice(9, 12) === '1  ')
            log.firstQuestion = t;
          if (log.full) log.frames.push({ t, screen });
        });
      };
      const push = zarnip.input.push.bind(zarnip.input);
      zarnip.input.push = (chunk) => {
        window.zarnipLog.keys.push(chunk.time);
        window.zarnipLog.awaiting = chunk.time;
        return push(chunk);
      };
    },
  });
}

// ---- reading and waiting -----------------------------------------------------------------------

const screenOf = (page) => page.evaluate(() => window.zarnipScreen());
const row = (s, r, from = 1, to = 80) => s.text[r - 1].slice(from - 1, to);
const cell = (s, col, r) => ({
  char: s.text[r - 1][col - 1],
  fg: parseInt(s.colours[r - 1][2 * (col - 1)], 16),
  bg: parseInt(s.colours[r - 1][2 * (col - 1) + 1], 16),
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, pred, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await screenOf(page);
    if (pred(s)) return s;
    await sleep(25);
  }
  throw new Error(`timed out waiting for ${what}; screen:\n${s ? s.text.join('\n') : '(none)'}`);
}

const questionShown = (s) => row(s, 19, 2).trim() !== '' && row(s, 21, 10, 12) === '1  ';
const score = (s) => /Correct: (\d+) out of (\d+)/.exec(row(s, 3)) || null;

// Waits for a whole question after `asked` answers and for the screen to stay still.
async function waitForQuestion(page, asked) {
  await waitFor(page, (s) => questionShown(s) && score(s) && Number(score(s)[2]) === asked &&
    !row(s, 25).includes(' is correct!'), `the question after ${asked} answers`, 15000);
  return settle(page);
}

// Waits until two reads 150 ms apart show the same screen.
async function settle(page) {
  let last = JSON.stringify(await screenOf(page));
  for (let i = 0; i < 40; i++) {
    await sleep(150);
    const now = JSON.stringify(await screenOf(page));
    if (now === last) return JSON.parse(now);
    last = now;
  }
  throw new Error('the screen never settled');
}

let shotNumber = 0;
const shotList = [];
const latencies = [];  // from each key to the frame that answers it, in ms
async function shot(page, name) {
  const file = `${String(++shotNumber).padStart(2, '0')}-${name}.png`;
  await page.locator('main').screenshot({ path: path.join(shots, file) });
  shotList.push(file);
}

async function cpuOver(cdp, ms) {
  const metrics = async () => Object.fromEntries(
    (await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metrics();
  const t0 = performance.now();
  await sleep(ms);
  const b = await metrics();
  const wall = (performance.now() - t0) / 1000;
  // Shares of one core: all the page's main-thread work, the script in it (the program and the
  // widget), and the widget's drawing (style and layout of its rows).
  const share = (name) => Number((100 * (b[name] - a[name]) / wall).toFixed(3));
  return {
    seconds: Number(wall.toFixed(2)),
    task_percent: share('TaskDuration'),
    script_percent: share('ScriptDuration'),
    style_layout_percent: Number((share('RecalcStyleDuration') + share('LayoutDuration')).toFixed(3)),
  };
}

// What rows 6 to 17 show: each character with its colours (a blank shows no foreground).
function cardSignature(s) {
  let out = '';
  for (let r = 6; r <= 17; r++) {
    for (let c = 1; c <= 80; c++) {
      const x = cell(s, c, r);
      out += x.char + (x.char === ' ' ? '-' : x.fg.toString(16)) + x.bg.toString(16);
    }
  }
  return out;
}

// ---- the steps ---------------------------------------------------------------------------------

function siteSize() {
  let bytes = 0, gzip = 0;
  for (const name of fs.readdirSync(site)) {
    const data = fs.readFileSync(path.join(site, name));
    bytes += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { files: fs.readdirSync(site).length, bytes, gzip };
}

// Answers right (one question of every kind), watching the first reward closely.
async function playEveryKind(page, judge, figures) {
  step('a question of every kind answered right from data/');
  const right = new Set();
  let asked = 0, correct = 0;
  let s = await waitForQuestion(page, 0);
  for (let n = 0; n < 120 && right.size < 5; n++) {
    const j = await judge.ask(s.text);
    for (const p of j.problems) check(false, `${j.question}: ${p}`);
    const wanted = j.digit !== null && !right.has(j.kind);
    // Kinds already answered right get a wrong answer: no animation, a quicker game. A question
    // the screen cannot judge gets any answer, and the score line says how it went.
    const digit = wanted ? j.digit : (j.wrong || 1);
    const first = right.size === 0 && wanted;
    if (first) await page.evaluate(() => { window.zarnipLog.full = true; window.zarnipLog.frames = []; });
    const before = s;
    await page.keyboard.press(String(digit));
    asked++;
    if (wanted) {
      s = await waitFor(page, (x) => row(x, 25).includes(' is correct!'), 'the echo on row 25', 5000);
      const echo = row(s, 25, 2).trimEnd();
      check(j.echoes.some((e) => echo === `${e} is correct!`),
        `${j.question}: echo ${JSON.stringify(echo)}, want one of ${JSON.stringify(j.echoes)}`);
      correct++;
      right.add(j.kind);
      if (right.size === 1) await shot(page, `reward-${j.kind}`);
    }
    s = await waitForQuestion(page, asked);
    if (!wanted && !j.wrong) correct = Number(score(s)[1]);
    equal(score(s) && [Number(score(s)[1]), Number(score(s)[2])], [correct, asked], 'the score line');
    if (first) {
      await page.evaluate(() => { window.zarnipLog.full = false; });
      await checkReward(page, before, figures);
    }
    if (wanted) await shot(page, `question-after-${j.kind}`);
  }
  equal([...right].sort(), ['bus', 'commuter', 'line', 'point', 'trivia'], 'kinds answered right');
  return { asked, correct, screen: s };
}

// The reward run of the first right answer: the blinking GO!! sign, the restored card, and its
// length from the key to the restored card.
async function checkReward(page, before, figures) {
  step('the reward: GO!! blinks, the card comes back, its length');
  const log = await page.evaluate(() => window.zarnipLog);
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

// Waits 21 s on a question (the CPU measured while it waits), sees the saver (and its CPU),
// wakes it with the digit that answers.
async function saverAnswers(page, judge, cdp, game, figures) {
  step('the screen saver after 20 idle seconds, woken by a digit that answers');
  let s = game.screen;
  let j = await judge.ask(s.text);
  while (j.digit === null) {  // a question the screen cannot decide: take the next
    await page.keyboard.press('1');
    game.asked++;
    s = await waitForQuestion(page, game.asked);
    game.correct = Number(score(s)[1]);
    j = await judge.ask(s.text);
  }
  const card = cardSignature(s);
  const idleStart = Date.now();
  await sleep(1000);
  figures.cpu_waiting = await cpuOver(cdp, 15000);
  console.log(`   CPU while a question waits: ${JSON.stringify(figures.cpu_waiting)}`);
  check(cardSignature(await screenOf(page)) === card, 'nothing moves before 20 idle seconds');
  await sleep(Math.max(0, 21000 - (Date.now() - idleStart)));
  s = await waitFor(page, (x) => cardSignature(x) !== card, 'the screen saver', 5000);
  check(row(s, 19, 2).trimEnd() === j.question, 'the question stays below the saver');
  await shot(page, 'screen-saver');
  figures.cpu_saver = await cpuOver(cdp, 5000);
  console.log(`   CPU while the saver runs: ${JSON.stringify(figures.cpu_saver)}`);
  // The key comes in one of the saver's pauses, while the car stands still: it must end the
  // pause at once, not when the pause is over.
  const still = await page.evaluate(async () => {
    for (let i = 0; i < 400; i++) {
      if (performance.now() - window.zarnipLog.lastWrite > 120) return true;
      await new Promise((r) => setTimeout(r, 25));
    }
    return false;
  });
  check(still, 'the saver pauses between its runs');
  await page.keyboard.press(String(j.digit));
  game.asked++;
  game.correct++;
  s = await waitFor(page, (x) => row(x, 25).includes(' is correct!'), 'the saver\'s key answering', 5000);
  check(j.echoes.some((e) => row(s, 25, 2).trimEnd() === `${e} is correct!`), 'the waking digit answered right');
  s = await waitForQuestion(page, game.asked);
  equal([Number(score(s)[1]), Number(score(s)[2])], [game.correct, game.asked], 'the score after the saver');
  game.screen = s;
}

// S then N: the screen turns monochrome, no message; after a reload it still is.
async function monochromeKept(page, game) {
  step('S N stores monochrome; a reload finds it kept');
  let s = game.screen;
  equal(cell(s, 1, 20).bg, BLUE, 'colour: the question area is blue');
  equal(cell(s, 65, 9).bg, RED, 'colour: the red lamp of the signal');
  await page.keyboard.press('S');
  s = await waitFor(page, (x) => row(x, 12, 30, 53) === 'KELVO Easy Configuration' &&
    row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
  await shot(page, 'configuration');
  await page.keyboard.press('N');
  s = await waitFor(page, (x) => !row(x, 12).includes('KELVO') && questionShown(x), 'the quiz back');
  s = await settle(page);
  check(!s.text.join('').includes(MESSAGE_A), 'no message: the setting was stored');
  equal(cell(s, 1, 20).bg, BLACK, 'monochrome: the question area is black');
  await shot(page, 'monochrome');
  // What the browser stored: the program file alone (no copy left behind), its record's colour
  // byte cleared and the other four as shipped.
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/zarnip');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        const file = store.get('/zarnip/zarnip');
        file.onsuccess = () => {
          const bytes = file.result ? file.result.contents : new Uint8Array();
          const at = bytes.length - 44955;
          resolve({ keys: keys.result, size: bytes.length, record: Array.from(bytes.slice(at, at + 5)) });
          open.result.close();
        };
      };
    };
  }));
  const trailer = process.env.ZARNIP_TRAILER || path.join(root, 'build', 'trailer.bin');
  const shipped = [...fs.readFileSync(trailer).subarray(0, 5)];
  equal(stored && stored.keys, ['/zarnip/zarnip'], 'stored: the program file alone');
  equal(stored && stored.size, 44955, 'stored: the whole trailer');
  equal(stored && stored.record, [0, ...shipped.slice(1)], 'stored: colour off, the rest as shipped');
  latencies.push(...await page.evaluate(() => window.zarnipLog.latencies));
  await page.reload();
  s = await waitForQuestion(page, 0);
  equal(cell(s, 1, 20).bg, BLACK, 'after the reload: the question area is black');
  equal(cell(s, 65, 9).bg, BLACK, 'after the reload: no red lamp');
  equal(cell(s, 60, 1).fg, WHITE, 'after the reload: "Escape to Exit" white, not yellow');
  let coloured = 0;
  for (let r = 1; r <= 25; r++) {
    for (let c = 1; c <= 80; c++) {
      const x = cell(s, c, r);
      if (![0, 7, 15].includes(x.bg) || (x.char.trim() && ![0, 7, 15].includes(x.fg))) coloured++;
    }
  }
  equal(coloured, 0, 'after the reload: no coloured cell');
  await shot(page, 'monochrome-after-reload');
  game.asked = 0;
  game.correct = 0;
  game.screen = s;
}

// Escape: the score box; then a key starts a new quiz.
async function escapeScores(page, judge, game) {
  step('Escape shows the score box; a key starts a new quiz');
  let s = game.screen;
  const j = await judge.ask(s.text);
  if (j.digit !== null) {
    await page.keyboard.press(String(j.digit));
    game.asked++;
    game.correct++;
    s = await waitForQuestion(page, game.asked);
  }
  await page.keyboard.press('Escape');
  s = await waitFor(page, (x) => row(x, 12).includes('Your score is'), 'the score box');
  s = await settle(page);
  const percent = game.asked ? Math.floor((100 * game.correct) / game.asked) : 0;
  equal(row(s, 10, 36, 41), 'Zarnip', 'score box: the name');
  equal(row(s, 12, 36).trimEnd(), `Your score is ${percent} Percent`, 'score box: the score');
  equal(s.cursor, { x: 1, y: 14 }, 'score box: the cursor below it');
  await shot(page, 'score-box');
  await sleep(500);
  equal(row(await screenOf(page), 12, 36).trimEnd(), `Your score is ${percent} Percent`, 'the score box stays');
  await page.keyboard.press('x');
  s = await waitForQuestion(page, 0);
  equal(row(s, 1, 1, 18), 'Zarnip 1.01   A Bo', 'a new quiz: the title');
  await shot(page, 'new-quiz');
}

// A browser that keeps nothing: the quiz plays in colour as shipped, and only S says message A.
async function withoutStorage(launch, url) {
  step('a browser without storage plays; S shows message A');
  const browser = await chromium.launch(launch);
  const context = await browser.newContext({ viewport: { width: 1280, height: 760 } });
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  await context.addInitScript(pageProbe);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  let s = await waitForQuestion(page, 0);
  equal(cell(s, 1, 20).bg, BLUE, 'no storage: the shipped colour setting');
  check(!s.text.join('').includes(MESSAGE_A), 'no message before S');
  await page.keyboard.press('S');
  await waitFor(page, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
  await page.keyboard.press('N');
  s = await waitFor(page, (x) => x.text.join('').includes(MESSAGE_A), 'message A');
  s = await settle(page);
  check(s.text.join('\n').includes('press any key...'), 'message A asks for a key');
  await shot(page, 'no-storage-message');
  await page.keyboard.press('x');
  s = await waitFor(page, (x) => row(x, 12).includes('Your score is'), 'the score box after message A');
  equal(errors, [], 'no script errors');
  await browser.close();
}

// ---- the run -----------------------------------------------------------------------------------

async function main() {
  if (!fs.existsSync(path.join(site, 'zarnip.wasm'))) throw new Error(`no site in ${site}: run scripts/build-web.sh`);
  fs.rmSync(shots, { recursive: true, force: true });
  fs.mkdirSync(shots, { recursive: true });
  const started = Date.now();
  const figures = { site: siteSize() };
  const server = await startServer();
  const judge = startJudge();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarnip-web-profile-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  const launch = { executablePath: findChromium(), args: flags, headless: true };
  // A persistent profile, fresh each run, so the page's storage outlives a reload.
  const context = await chromium.launchPersistentContext(profile, {
    ...launch, viewport: { width: 1280, height: 760 },
  });
  try {
    await context.addInitScript(pageProbe);
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });

    // The browser's own work for an empty page, to read the figures below against.
    const blank = await context.newPage();
    const blankCdp = await context.newCDPSession(blank);
    await blankCdp.send('Performance.enable', { timeDomain: 'timeTicks' });
    await blank.goto('about:blank');
    figures.cpu_empty_page = await cpuOver(blankCdp, 5000);
    console.log(`   CPU of an empty page: ${JSON.stringify(figures.cpu_empty_page)}`);
    await blank.close();

    step('the page loads and asks its first question');
    await page.goto(server.url);
    let s = await waitForQuestion(page, 0);
    // From the start of the navigation to the first frame with a whole question.
    figures.load_to_first_question_ms = Math.round(await page.evaluate(() => window.zarnipLog.firstQuestion));
    console.log(`   load to first question: ${figures.load_to_first_question_ms} ms`);
    equal(row(s, 1), 'Zarnip 1.01   A Boston Transit Quiz    "S"=set color    Escape to Exit'.padEnd(80), 'the title row');
    equal(cell(s, 60, 1).fg, YELLOW, 'colour: "Escape to Exit" in yellow');
    equal(cell(s, 1, 20).bg, BLUE, 'colour: the question area is blue');
    await shot(page, 'first-question');

    const game = await playEveryKind(page, judge, figures);
    await saverAnswers(page, judge, cdp, game, figures);
    await monochromeKept(page, game);
    await escapeScores(page, judge, game);
    step('the page');
    equal(errors, [], 'no script errors');
    // A key ends the wait it comes in at once, not at the wait's deadline (the key reader looks
    // at the clock once a second, the saver's pauses last up to three).
    latencies.push(...await page.evaluate(() => window.zarnipLog.latencies));
    latencies.sort((a, b) => a - b);
    figures.key_to_frame_ms = {
      keys: latencies.length,
      median: Number(latencies[latencies.length >> 1].toFixed(1)),
      max: Number(latencies[latencies.length - 1].toFixed(1)),
    };
    console.log(`   key to the next frame: ${JSON.stringify(figures.key_to_frame_ms)}`);
    check(figures.key_to_frame_ms.max < 250, `every key is taken at once (the slowest after ${figures.key_to_frame_ms.max} ms)`);
    equal(requests.filter((u) => !u.startsWith(server.url) && !/^(data|about):/.test(u)), [],
      'the page asks no other host');
    const asked = new Set(requests.map((u) => u.slice(server.url.length) || 'index.html'));
    for (const name of fs.readdirSync(site)) check(asked.has(name), `the page loads ${name}`);
    await withoutStorage(launch, server.url);
  } finally {
    await context.close();
    server.stop();
    judge.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  figures.test_seconds = Number(((Date.now() - started) / 1000).toFixed(1));
  figures.screenshots = shotList;
  fs.writeFileSync(path.join(root, 'build-web', 'web-figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures, null, 2));
}

// However the browser behaves, the run ends.
const watchdog = setTimeout(() => {
  console.log(`FAIL ${current ? current.name : 'start'}: the run took more than 240 s`);
  process.exit(1);
}, 240000);
watchdog.unref();

main().then(() => {
  const failed = results.filter((r) => r.failures.length);
  for (const r of failed) for (const f of r.failures) console.log(`FAIL ${r.name}: ${f}`);
  console.log(`web: ${results.length - failed.length} passed, ${failed.length} failed`);
  process.exit(failed.length ? 1 : 0);
}, (err) => {
  if (current) current.failures.push(String(err.stack || err));
  for (const r of results) for (const f of r.failures) console.log(`FAIL ${r.name}: ${f}`);
  const failed = results.filter((r) => r.failures.length).length;
  console.log(`web: ${results.length - failed} passed, ${failed} failed`);
  process.exit(1);
});
