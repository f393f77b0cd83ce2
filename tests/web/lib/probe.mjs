// What the test runs in the page: the screen read back from the cells the page draws, and the
// probe that logs each frame the program presents and each key, with their times.

// Rows 1..25 as {text, colours, cursor}: the characters as text (ASCII as itself, the other
// glyphs as private-use characters), colours two hex digits a cell, foreground then ground.
// Self-contained: it runs in the page as it is.
export function readScreen() {
  const text = (code) => (code >= 32 && code < 127 ? String.fromCharCode(code) : code === 0 ? ' ' : String.fromCharCode(0xE000 + code));
  if (!window.zarnipConsole) return null;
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
}

// Runs in the page, before its own scripts where the engine can (window.zarnipScreen is
// readScreen), else once it has loaded: logs each frame the program presents (with the screen it
// made) and each key, with their times, what the policy blocks and the script errors.
function pageProbe() {
  if (window.zarnipLog) return;  // once a page
  // frames: the frames while full is set; latencies: from each key to the next frame.
  window.zarnipLog = {
    frames: [], keys: [], full: false, firstQuestion: undefined, lastWrite: 0, awaiting: null,
    latencies: [], violations: [], errors: [], writes: [],
  };
  // Each transaction that writes to the storage: the durability it asked for, how it ended, and
  // row 12 of the screen as it ended (the configuration screen's title, while that shows).
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (...args) {
    const tx = transaction.apply(this, args);
    if (tx.mode === 'readwrite') {
      const write = { durability: tx.durability, end: null, row12: null };
      window.zarnipLog.writes.push(write);
      const end = (how) => () => {
        write.end = how;
        write.row12 = window.zarnipScreen().text[11];
      };
      tx.addEventListener('complete', end('complete'));
      tx.addEventListener('abort', end('abort'));
    }
    return tx;
  };
  document.addEventListener('securitypolicyviolation', (e) => {
    window.zarnipLog.violations.push(`${e.effectiveDirective} ${e.blockedURI}`);
  });
  window.addEventListener('error', (e) => window.zarnipLog.errors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.zarnipLog.errors.push(String(e.reason)));
  const hook = (m) => {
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
  };
  if (window.Module) {
    hook(window.Module);
    return;
  }
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      module = m;
      hook(m);
    },
  });
}

// The probe as a script to run before the page's own.
export const probeScript = `window.zarnipScreen = ${readScreen};\n(${pageProbe})();\n`;
