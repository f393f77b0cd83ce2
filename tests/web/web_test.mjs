// Plays the browser edition (build-web/site, from scripts/build-web.sh) in the system's Chromium,
// headless, driven by playwright-core, against the site served on 127.0.0.1. Reads the screen
// back from the cells the page draws (text and colours), answers a question of every kind right
// by the terminal tests' rules (judge.py, from data/*.tsv), watches the reward animation and the
// screen saver, stores monochrome and finds it kept after a reload, ends with Escape, and plays
// in a browser without storage. Saves a screenshot of each step in build-web/screenshots/ and
// the figures it measured in build-web/web-figures.json.
//   node tests/web/web_test.mjs        (ZARNIP_CHROMIUM names another browser, ZARNIP_TRAILER the
//                                       trailer the site ships: build/trailer.bin)
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
// playwright-core as the web build installed it (npm ci in build-web/test-node/).
const { chromium } = createRequire(path.join(root, 'build-web', 'test-node', 'package.json'))('playwright-core');
// The build to play (ZARNIP_WEB_BUILD, default build-web/): its site, and where its screenshots,
// figures and browser profile go.
const build = path.resolve(root, process.env.ZARNIP_WEB_BUILD || 'build-web');
const site = path.join(build, 'site');
const shots = path.join(build, 'screenshots');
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

// The policy the server sends with every file: scripts and styles from the site only, no inline
// script or style, WebAssembly compiled from the site's file.
const CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
  "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.svg': 'image/svg+xml' };

// A static server for the site on a free port of 127.0.0.1, sending the policy above; resolves to
// {url, stop}.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).slice(1) || 'index.html';
      const file = path.join(site, name);
      if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404, { 'Content-Security-Policy': CSP }).end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
        'Content-Security-Policy': CSP, 'Cache-Control': 'no-cache' });
      res.end(fs.readFileSync(file));
    });
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const sockets = new Set();
      server.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        stop: () => new Promise((done) => {
          if (!server.listening) return done();
          server.close(() => done());
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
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

// Runs in the page before its own scripts: reads the cells the page draws, and logs each frame
// the program presents (with the screen it made) and each key, with their times.
function pageProbe() {
  // The characters as text: ASCII as itself, the other glyphs as private-use characters.
  const text = (code) => (code >= 32 && code < 127 ? String.fromCharCode(code) : code === 0 ? ' ' : String.fromCharCode(0xE000 + code));
  // Rows 1..25 as {text, colours}: colours holds two hex digits a cell, foreground then ground.
  window.zarnipScreen = () => {
    const { cells, cursor } = window.zarnipConsole;
    const rows = [], colours = [];
    for (let y = 0; y < 25; y++) {
      let t = '', c = '';
      for (let x = 0; x < 80; x++) {
        const v = cells[y * 80 + x];
        t += text(v & 255);
        c += ((v >> 8) & 15).toString(16) + ((v >> 12) & 7).toString(16);
      }
      rows.push(t);
      colours.push(c);
    }
    return { text: rows, colours, cursor: { x: cursor.column, y: cursor.row } };
  };
  // frames: the frames while full is set; latencies: from each key to the next frame.
  window.zarnipLog = {
    frames: [], keys: [], full: false, firstQuestion: undefined, lastWrite: 0, awaiting: null,
    latencies: [], violations: [],
  };
  document.addEventListener('securitypolicyviolation', (e) => {
    window.zarnipLog.violations.push(`${e.effectiveDirective} ${e.blockedURI}`);
  });
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      module = m;
      const zarnip = m.zarnip;
      const present = zarnip.present;
      zarnip.present = (...frame) => {
        present(...frame);
        const t = performance.now();
        const log = window.zarnipLog;
        log.lastWrite = t;
        if (log.awaiting !== null) {
          log.latencies.push(t - log.awaiting);
          log.awaiting = null;
        }
        if (log.firstQuestion !== undefined && !log.full) return;
        const screen = window.zarnipScreen();
        if (log.firstQuestion === undefined && screen.text[18].trim() && screen.text[20].slice(9, 12) === '1  ')
          log.firstQuestion = t;
        if (log.full) log.frames.push({ t, screen });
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
  await page.screenshot({ path: path.join(shots, file) });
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

// The files the page itself loads (the service worker and the manifest load apart, the
// compressed copies only when a server sends them).
const pageFile = (name) => !/^(sw\.js|manifest\.webmanifest|icon.*)$|\.(gz|br)$/.test(name);

// What the accessibility tree holds: the question on the screen and each of its choices.
const words = (text) => text.replace(/\s+/g, ' ').trim();
async function checkSpoken(page, s, what) {
  const tree = words((await page.locator('body').ariaSnapshot()).replace(/\\"/g, '"'));
  const question = words(row(s, 19, 2));
  check(tree.includes(question), `${what}: the accessibility tree says ${JSON.stringify(question)}`);
  for (let n = 1; n <= 5 && row(s, 20 + n, 10, 10) === String(n); n++) {
    const choice = words(row(s, 20 + n, 13));
    check(tree.includes(`${n}: ${choice}.`), `${what}: the accessibility tree says choice ${n}: ${choice}`);
  }
}

// The pixels of a PNG screenshot (8 bits a channel, RGB or RGBA), as {width, height, rgb(x, y)}.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12]) throw new Error('a PNG this test does not read');
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      out[y * stride + x] = (line[x] + predict) & 255;
    }
  }
  return { width, height, rgb: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

// Runs one step's body; a failure is the step's, and the run goes on with the next.
async function guarded(body) {
  try {
    await body();
  } catch (err) {
    check(false, String(err.stack || err));
  }
}

// Answers right (one question of every kind) with press(digit), watching the first reward
// closely when figures are wanted; after each answer the accessibility tree says the question.
async function playEveryKind(page, judge, figures, press = (key) => page.keyboard.press(key), who = '') {
  step(`${who}a question of every kind answered right from data/`);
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
    if (first && figures) await page.evaluate(() => { window.zarnipLog.full = true; window.zarnipLog.frames = []; });
    const before = s;
    await checkSpoken(page, s, `question ${asked + 1}`);
    await press(String(digit));
    asked++;
    if (wanted) {
      s = await waitFor(page, (x) => row(x, 25).includes(' is correct!'), 'the echo on row 25', 5000);
      const echo = row(s, 25, 2).trimEnd();
      check(j.echoes.some((e) => echo === `${e} is correct!`),
        `${j.question}: echo ${JSON.stringify(echo)}, want one of ${JSON.stringify(j.echoes)}`);
      correct++;
      right.add(j.kind);
      if (right.size === 1) await shot(page, `${who ? 'phone-' : ''}reward-${j.kind}`);
    }
    s = await waitForQuestion(page, asked);
    if (!wanted && !j.wrong) correct = Number(score(s)[1]);
    equal(score(s) && [Number(score(s)[1]), Number(score(s)[2])], [correct, asked], 'the score line');
    if (first && figures) {
      await page.evaluate(() => { window.zarnipLog.full = false; });
      const playing = current;
      await checkReward(page, before, figures);
      current = playing;
    }
    if (wanted && figures) await shot(page, `question-after-${j.kind}`);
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
  figures.cpu_saver = await cpuOver(cdp, 20000);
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

// Every window from 320 to 3840 CSS pixels at pixel ratios 1, 1.25, 1.5 and 2: the console lies
// inside the window at its largest fitting size, drawn at the device's pixels, and the blue band
// of row 18 has no dark pixel, on the canvas and on the screen as the browser shows it.
const BAND = [0x00, 0x00, 0xAA];
async function viewports(launch, url) {
  step('every window and pixel ratio: the console whole, at its largest, without a seam');
  const widths = [320, 360, 390, 480, 640, 800, 1024, 1280, 1366, 1600, 1920, 2560, 3840];
  const browser = await chromium.launch(launch);
  try {
    for (const ratio of [1, 1.25, 1.5, 2]) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 760 }, deviceScaleFactor: ratio });
      await context.addInitScript(pageProbe);
      const page = await context.newPage();
      await page.goto(url);
      await waitForQuestion(page, 0);
      for (const width of widths) {
        const height = Math.round(width < 800 ? width * 2.16 : width * 0.5625);
        const where = `${width}x${height} at ${ratio}`;
        await page.setViewportSize({ width, height });
        const m = await page.evaluate(async () => {
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const canvas = document.getElementById('screen'), stage = document.getElementById('stage');
          const box = canvas.getBoundingClientRect();
          const ctx = canvas.getContext('2d');
          const dark = (data, blueOrWhite) => {
            let n = 0;
            for (let i = 0; i < data.length; i += 4) {
              const blue = data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0xAA;
              const white = data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
              if (!(blue || (blueOrWhite && white))) n++;
            }
            return n;
          };
          // The middle line of row 18 across, and a line down rows 18 to 25 through column 40.
          const y = Math.floor((canvas.height * (17 * 16 + 8)) / 400);
          const x = Math.floor((canvas.width * (39 * 9 + 8)) / 720);
          const y0 = Math.ceil((canvas.height * 17 * 16) / 400);
          return {
            box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height },
            window: { width: innerWidth, height: innerHeight },
            // The window less the bars and the console's margin.
            stage: {
              width: stage.clientWidth - 6,
              height: document.documentElement.clientHeight - 6 -
                ['notice', 'keybar', 'bar'].reduce((h, id) => h + document.getElementById(id).offsetHeight, 0),
            },
            pixels: { width: canvas.width, height: canvas.height },
            across: dark(ctx.getImageData(0, y, canvas.width, 1).data, false),
            down: dark(ctx.getImageData(x, y0, 1, canvas.height - y0).data, true),
          };
        });
        const { box, pixels } = m;
        check(box.left >= 0 && box.top >= 0 && box.right <= m.window.width + 0.01 && box.bottom <= m.window.height + 0.01,
          `${where}: the console lies inside the window (${JSON.stringify(box)})`);
        check(Math.abs(pixels.width - box.width * ratio) < 0.02 && Math.abs(pixels.height - box.height * ratio) < 0.02,
          `${where}: the canvas has a pixel for each device pixel (${pixels.width}x${pixels.height} for ${box.width}x${box.height})`);
        const fits = Math.min(Math.floor(m.stage.width * ratio) / 720, Math.floor(m.stage.height * ratio) / 400);
        check(pixels.width >= Math.floor(720 * fits * 7 / 8) && pixels.width <= Math.ceil(720 * fits) &&
          Math.abs(pixels.width / pixels.height - 1.8) < 0.02,
          `${where}: the console at its largest fitting size with its aspect (${pixels.width}x${pixels.height}, fits ${fits.toFixed(3)})`);
        equal(m.across, 0, `${where}: dark pixels across the blue band on the canvas`);
        equal(m.down, 0, `${where}: dark pixels down the question area on the canvas`);
        // The band as the browser shows it, a CSS pixel in from the console's edges.
        const clip = { x: box.left + 1, y: box.top + (box.height * (17 * 16 + 4)) / 400, width: box.width - 2, height: (box.height * 8) / 400 };
        const shown = decodePng(await page.screenshot({ clip }));
        let seams = 0;
        for (let yy = 0; yy < shown.height; yy++) {
          for (let xx = 0; xx < shown.width; xx++) {
            const [r, g, b] = shown.rgb(xx, yy);
            if (r > 8 || g > 8 || Math.abs(b - BAND[2]) > 8) seams++;
          }
        }
        equal(seams, 0, `${where}: pixels of the band on the screen that are not its blue`);
      }
      await context.close();
    }
  } finally {
    await browser.close();
  }
}

// A player with only a touch screen: every kind of question answered by taps on the key bar,
// monochrome set, a reload, the quiz ended with the bar's Escape and a new one started.
async function touchPlayer(launch, url, judge) {
  const browser = await chromium.launch(launch);
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    await context.addInitScript(pageProbe);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    step('a phone: the console spans the width, the key bar offers the screen\'s keys');
    let s = await waitForQuestion(page, 0);
    const bar = () => page.evaluate(() => {
      const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, width: r.width, height: r.height }; };
      return {
        shown: !document.getElementById('keybar').hidden,
        keys: [...document.querySelectorAll('#keybar button')].map((b) => ({ key: b.dataset.key, name: b.getAttribute('aria-label'), ...rect(b) })),
        console: rect(document.getElementById('screen')),
        width: innerWidth,
        editable: document.querySelectorAll('input, textarea, select, [contenteditable]').length,
      };
    });
    let b = await bar();
    check(b.shown, 'the key bar shows on a touch screen');
    check(b.console.left >= 0 && b.console.right <= b.width && b.console.width >= b.width - 8,
      `the console spans the width (${JSON.stringify(b.console)} in ${b.width})`);
    const choices = [1, 2, 3, 4, 5].filter((n) => row(s, 20 + n, 10, 10) === String(n)).map(String);
    equal(b.keys.map((k) => k.key), [...choices, 'S', '\x1b'], 'the bar: the choices\' digits, S and Escape');
    for (const k of b.keys) check(k.width >= 44 && k.height >= 44, `key ${k.name} is at least 44 x 44 (${k.width} x ${k.height})`);
    equal(b.editable, 0, 'nothing that brings up the system keyboard');
    await shot(page, 'phone-question');
    const tap = (name) => page.getByRole('button', { name, exact: true }).tap();

    const game = await playEveryKind(page, judge, null, (digit) => tap(`Answer ${digit}`), 'by taps: ');

    step('by taps: S and N set monochrome; a reload keeps it');
    await tap('S: set color');
    s = await waitFor(page, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
    b = await bar();
    equal(b.keys.map((k) => k.key), ['Y', 'N', '\x1b'], 'the configuration screen\'s bar: Y, N and Escape');
    await checkSpokenText(page, 'KELVO Easy Configuration. Color? Y/N', 'the configuration screen');
    await shot(page, 'phone-configuration');
    await tap('N: monochrome');
    s = await waitFor(page, (x) => questionShown(x) && !row(x, 12).includes('KELVO'), 'the quiz back');
    s = await settle(page);
    equal(cell(s, 1, 20).bg, BLACK, 'monochrome: the question area is black');
    await page.reload();
    s = await waitForQuestion(page, 0);
    equal(cell(s, 1, 20).bg, BLACK, 'after the reload: still monochrome');
    await shot(page, 'phone-monochrome');

    step('by taps: Escape shows the score box, Enter starts a new quiz');
    await tap('Escape: end the quiz');
    s = await waitFor(page, (x) => row(x, 12).includes('Your score is'), 'the score box');
    await checkSpokenText(page, 'Zarnip. Your score is 0 Percent.', 'the score box');
    b = await bar();
    equal(b.keys.map((k) => k.key), ['\r'], 'the score box\'s bar: a key to go on');
    await shot(page, 'phone-score-box');
    await tap('Enter: go on');
    s = await waitForQuestion(page, 0);
    equal(row(s, 1, 1, 11), 'Zarnip 1.01', 'a new quiz');
    check(game.asked > 0, 'questions were answered');
    equal(errors, [], 'no script errors');
    await context.close();
  } finally {
    await browser.close();
  }
}

// The accessibility tree holds the text.
async function checkSpokenText(page, text, what) {
  const tree = (await page.locator('body').ariaSnapshot()).replace(/\\"/g, '"');
  check(tree.includes(text), `${what}: the accessibility tree says ${JSON.stringify(text)}`);
}

// A browser of its own with a page that has the probe, for body(page, context).
async function inOwnBrowser(launch, body) {
  const browser = await chromium.launch(launch);
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 760 } });
    await context.addInitScript(pageProbe);
    return await body(await context.newPage(), context);
  } finally {
    await browser.close();
  }
}

// A storage quota far below the program file's size: S says message A, the page goes on.
async function tinyQuota(launch, url) {
  step('a storage quota too small for the program file: S shows message A, and nothing freezes');
  await inOwnBrowser(launch, async (page, context) => {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 2048 });
    await page.goto(url);
    let s = await waitForQuestion(page, 0);
    await page.keyboard.press('S');
    await waitFor(page, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
    await page.keyboard.press('N');
    s = await waitFor(page, (x) => x.text.join('').includes(MESSAGE_A), 'message A', 15000);
    const t0 = Date.now();
    equal(await page.evaluate(() => 6 * 7), 42, 'the page answers');
    check(Date.now() - t0 < 1000, 'the page answers at once');
    await shot(page, 'tiny-quota-message');
    await page.keyboard.press('x');
    await waitFor(page, (x) => row(x, 12).includes('Your score is'), 'the score box after message A');
  });
}

// A stored entry of the wrong kind where the program file belongs (a directory, a file of the
// wrong size, one of the right size without the trailer) is replaced with the shipped file: the
// quiz plays and S stores the setting, no message A.
async function wrongStoredEntry(launch, url) {
  step('a stored entry of the wrong kind is replaced with the shipped file');
  const size = fs.statSync(process.env.ZARNIP_TRAILER || path.join(root, 'build', 'trailer.bin')).size;
  const cases = [
    { name: 'a directory', entry: { mode: 0o40755 } },
    { name: 'a file of the wrong size', entry: { mode: 0o100755, contents: [1, 2, 3] } },
    { name: 'a file without the trailer', entry: { mode: 0o100755, contents: new Array(size).fill(0xFF) } },
  ];
  const browser = await chromium.launch(launch);
  try {
    for (const c of cases) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 760 } });
      await context.addInitScript(pageProbe);
      const page = await context.newPage();
      await page.goto(`${url}not-here`);  // the site's origin, without the program
      // The browser file system's store, as an earlier visit would have left it.
      await page.evaluate((entry) => new Promise((resolve, reject) => {
        const open = indexedDB.open('/zarnip', 21);
        open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const value = { timestamp: new Date(), mode: entry.mode };
          if (entry.contents) value.contents = new Uint8Array(entry.contents);
          const tx = open.result.transaction('FILE_DATA', 'readwrite');
          tx.objectStore('FILE_DATA').put(value, '/zarnip/zarnip');
          tx.oncomplete = () => { open.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
      }), c.entry);
      await page.goto(url);
      let s = await waitForQuestion(page, 0);
      await page.keyboard.press('S');
      await waitFor(page, (x) => row(x, 14, 30, 39) === 'Color? Y/N', 'the configuration screen');
      await page.keyboard.press('N');
      s = await waitFor(page, (x) => (questionShown(x) && !row(x, 12).includes('KELVO')) || x.text.join('').includes(MESSAGE_A), 'the quiz back');
      s = await settle(page);
      check(!s.text.join('').includes(MESSAGE_A), `${c.name}: no message A`);
      equal(cell(s, 1, 20).bg, BLACK, `${c.name}: monochrome stored`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
}

// Keys become the bytes a terminal sends; the keys the quiz does not use stay the browser's (their
// default action is not prevented). Synthetic key events: they reach the page's handler but
// never do the browser's own action.
async function keysToBytes(launch, url) {
  step('keys as a terminal sends them; reload, close, tab, zoom, tools and history stay the browser\'s');
  await inOwnBrowser(launch, async (page) => {
    await page.goto(url);
    await waitForQuestion(page, 0);
    const got = await page.evaluate(() => {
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
      window.Module.zarnip.input.push = push;
      return out;
    });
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
}

// Opened as a file, or with JavaScript off, the page says what to do.
async function withoutServerOrScript(launch, url) {
  step('opened as a file, or without JavaScript, the page says what to do');
  const browser = await chromium.launch(launch);
  try {
    const asFile = await browser.newPage();
    await asFile.goto(`file://${path.join(site, 'index.html')}`);
    await asFile.waitForSelector('#notice:not([hidden])', { timeout: 5000 });
    const said = await asFile.textContent('#notice');
    check(/web server/.test(said) && /http\.server/.test(said), `as a file: ${JSON.stringify(said)}`);
    await shot(asFile, 'opened-as-file');
    const noScript = await browser.newContext({ javaScriptEnabled: false });
    const page = await noScript.newPage();
    await page.goto(url);
    const text = await page.textContent('body');
    check(/needs JavaScript/.test(text), 'without JavaScript: the page says it needs JavaScript');
    await noScript.close();
  } finally {
    await browser.close();
  }
}

// After one visit the site plays with the server gone: the service worker kept every file.
async function offline(context, server) {
  step('the site plays a second time with the server stopped');
  const page = await context.newPage();
  await page.goto(server.url);
  await waitForQuestion(page, 0);
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const store = await caches.open(names.find((n) => n.startsWith('zarnip-')));
    return (await store.keys()).map((r) => new URL(r.url).pathname.slice(1));
  });
  for (const name of fs.readdirSync(site).filter((n) => !/\.(gz|br)$|^sw\.js$/.test(n)))
    check(kept.includes(name), `the service worker keeps ${name}`);
  await server.stop();
  await page.reload();
  let s = await waitForQuestion(page, 0);
  await page.keyboard.press('1');
  s = await waitForQuestion(page, 1);
  equal(Number(score(s)[2]), 1, 'offline: the answer counted');
  await shot(page, 'offline');
  await page.close();
}

// ---- the run -----------------------------------------------------------------------------------

async function main() {
  if (!fs.existsSync(path.join(site, 'zarnip.wasm'))) throw new Error(`no site in ${site}: run scripts/build-web.sh`);
  fs.rmSync(shots, { recursive: true, force: true });
  fs.mkdirSync(shots, { recursive: true });
  const started = Date.now();
  // What the site weighs, as the build measured it (web/tools/site-sizes.py).
  const figures = { site: JSON.parse(fs.readFileSync(path.join(build, 'site-sizes.json'))).site };
  const server = await startServer();
  const judge = startJudge();
  // The browser's profile inside the build folder, fresh each run.
  const profile = path.join(build, 'test-home', 'profile');
  fs.rmSync(profile, { recursive: true, force: true });
  fs.mkdirSync(profile, { recursive: true });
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
    const response = await page.goto(server.url);
    equal(response.headers()['content-security-policy'], CSP, 'the server sends the strict policy');
    let s = await waitForQuestion(page, 0);
    // From the start of the navigation to the first frame with a whole question.
    figures.load_to_first_question_ms = Math.round(await page.evaluate(() => window.zarnipLog.firstQuestion));
    console.log(`   load to first question: ${figures.load_to_first_question_ms} ms`);
    equal(row(s, 1), 'Zarnip 1.01   A Boston Transit Quiz    "S"=set color    Escape to Exit'.padEnd(80), 'the title row');
    equal(cell(s, 60, 1).fg, YELLOW, 'colour: "Escape to Exit" in yellow');
    equal(cell(s, 1, 20).bg, BLUE, 'colour: the question area is blue');
    await shot(page, 'first-question');
    await page.setViewportSize({ width: 1920, height: 1080 });
    await settle(page);
    await shot(page, 'desktop-1920x1080');
    await page.setViewportSize({ width: 1280, height: 760 });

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
    for (const name of fs.readdirSync(site).filter(pageFile)) check(asked.has(name), `the page loads ${name}`);
    equal(await page.evaluate(() => window.zarnipLog.violations), [], 'nothing the policy blocks');
    await guarded(() => withoutStorage(launch, server.url));
    await guarded(() => viewports(launch, server.url));
    await guarded(() => touchPlayer(launch, server.url, judge));
    await guarded(() => tinyQuota(launch, server.url));
    await guarded(() => wrongStoredEntry(launch, server.url));
    await guarded(() => keysToBytes(launch, server.url));
    await guarded(() => withoutServerOrScript(launch, server.url));
    await guarded(() => offline(context, server));
  } finally {
    await context.close();
    await server.stop();
    judge.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  figures.test_seconds = Number(((Date.now() - started) / 1000).toFixed(1));
  figures.screenshots = shotList;
  fs.writeFileSync(path.join(build, 'web-figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures, null, 2));
}

// However the browser behaves, the run ends.
const watchdog = setTimeout(() => {
  console.log(`FAIL ${current ? current.name : 'start'}: the run took more than 230 s`);
  process.exit(1);
}, 230000);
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
