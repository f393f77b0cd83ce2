// The page's side of the quiz: the console on its canvas, fitted to the window; keys from the
// keyboard or the key bar as the bytes a terminal sends; what the quiz says, in a live region for
// screen readers; and the hand-over that the program (zarnip.js) reads as Module.zarnip.
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const notice = document.getElementById('notice');
  const spoken = document.getElementById('spoken');
  const keyBar = document.getElementById('keybar');
  const screen = makeConsole(canvas, vgaFont);
  window.zarnipConsole = screen;  // the cells and cursor shown, for whoever reads the screen back

  function tell(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // Opened as a file, the browser will not load the program: say how to serve it.
  if (location.protocol === 'file:') {
    tell('Zarnip has to be served by a web server, not opened as a file. In the folder that ' +
      'holds this page run: python3 -m http.server -b 127.0.0.1 8000 - then open ' +
      'http://127.0.0.1:8000/ in the browser.');
    return;
  }
  // The console and its bar, which a page without script keeps hidden behind the notice.
  stage.hidden = false;
  document.getElementById('bar').hidden = false;

  // The folder the program keeps its file in: one database of that name in the browser's
  // storage (IndexedDB). Opening it now, while the program loads, spares a first visit the wait
  // for the browser to create it; the program opens it again for itself (web/storage.js).
  const STORAGE = '/zarnip';
  try {
    const early = indexedDB.open(STORAGE);
    early.onsuccess = () => early.result.close();
  } catch (e) {
    // No storage for this page: the program finds that out for itself.
  }

  // ---- the console takes the window but for the notice and the key bar ----
  // The line of help and the button go below it: when the window is short, or zoomed so that
  // they grow, the page scrolls rather than shrink the console. Its margin is in device pixels,
  // so a zoom takes nothing from it either. On a portrait screen where its rows would be under
  // 12 CSS pixels the console goes to the top with the question and its choices under it, in
  // readable type.
  const asked = document.getElementById('asked');
  const footer = document.getElementById('bar');
  const panel = makeChoicePanel(asked, send);
  // The room a scroll bar takes where the system's take room (0 where they float over the page).
  const probe = document.createElement('div');
  probe.className = 'scrollbar-probe';
  document.body.append(probe);
  const gutter = probe.offsetWidth - probe.clientWidth;
  probe.remove();
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const root = document.documentElement;
    root.style.setProperty('--dp', `${1 / ratio}px`);
    const style = getComputedStyle(stage);
    const marginX = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const marginY = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    const bars = notice.offsetHeight + (keyBar.hidden ? 0 : keyBar.offsetHeight);
    const height = root.clientHeight - marginY - bars;
    // The window's width without the page's scroll bar. Where the page will scroll with one
    // that takes room, the console leaves it that room; decided from the width without it, so
    // the bar showing or going never changes the decision.
    const open = root.clientWidth + (root.scrollHeight > root.clientHeight ? gutter : 0) - marginX;
    const row = 16 * Math.min(open / 720, height / 400);  // CSS pixels
    const phone = root.clientHeight > root.clientWidth && row < 12;
    document.body.classList.toggle('phone', phone);
    panel.show(phone);
    offerKeys(panel.barKeys());
    const below = phone ? Infinity : footer.offsetHeight;  // a phone's panel may be any height
    const scrolls = screen.measure(open, height, ratio).height / ratio + marginY + bars + below > root.clientHeight;
    screen.fit(scrolls ? open - gutter : open, height, ratio);
  }
  const watch = new ResizeObserver(fit);
  for (const element of [document.documentElement, notice, keyBar, footer]) watch.observe(element);
  // A zoom or a move to another screen changes the pixel ratio alone.
  function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      fit();
      watchRatio();
    }, { once: true });
  }
  watchRatio();

  // ---- keys: bytes for the program ----
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  const zarnip = {
    storage: STORAGE,
    present: screen.present,
    input: [],  // {bytes, time} in arrival order
    wake: null,
    announce: (text) => {
      say(text);
      panel.announce(text);
    },
    offer: (keys) => offerKeys(panel.offer(keys)),
    // The quiz the address names (?seed=N), or null: a new quiz.
    seed: new URLSearchParams(location.search).get('seed'),
    tell,
    between: betweenQuizzes,
    // The player asked for less motion: the pictures keep still (read at each animation).
    still: () => reducedMotion.matches,
    // The browser keeps nothing for the page here (web/storage.js says it once).
    unkept: () => tell('The colour setting cannot be kept here: this browser keeps no data for ' +
      'this page (a private window, a sandboxed frame or storage turned off), so S ends in ' +
      '"Could not find .EXE file on disk" and the colours stay as shipped.'),
  };
  const encoder = new TextEncoder();
  function send(text) {
    zarnip.input.push({ bytes: encoder.encode(text), time: performance.now() });
    if (zarnip.wake) zarnip.wake();
  }

  // The keys a terminal sends for them. F5, F11 and F12 stay the browser's (reload, full
  // screen, developer tools), as does Tab.
  const SPECIAL = {
    Enter: '\r', Escape: '\x1b', Backspace: '\x7f', ArrowUp: '\x1b[A', ArrowDown: '\x1b[B',
    ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D', Home: '\x1b[H', End: '\x1b[F', Insert: '\x1b[2~',
    Delete: '\x1b[3~', PageUp: '\x1b[5~', PageDown: '\x1b[6~', F1: '\x1bOP', F2: '\x1bOQ',
    F3: '\x1bOR', F4: '\x1bOS', F6: '\x1b[17~', F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~',
    F10: '\x1b[21~',
  };
  document.addEventListener('keydown', (e) => {
    // Shortcuts with Ctrl, Alt or Meta are the browser's (reload, close, history, ...).
    if (e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
    // Enter and Space on a button press the button; Enter on a link follows it.
    if (e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ')) return;
    if (e.target instanceof HTMLAnchorElement && e.key === 'Enter') return;
    let text = SPECIAL[e.key];
    if (text === undefined && e.key.length === 1 && e.key >= ' ' && e.key <= '~') text = e.key;
    if (text === undefined) return;
    e.preventDefault();
    // A held key answers once: its repeats are taken and dropped.
    if (!e.repeat) send(text);
  });
  canvas.focus({ preventScroll: true });  // the console is not fitted yet: no scroll to it

  // ---- the key bar: the keys the screen takes, for a touch screen ----
  const LABELS = {
    S: ['S', 'S: set color'], '\x1b': ['Esc', 'Esc: end the quiz'], Y: ['Y', 'Y: color'],
    N: ['N', 'N: monochrome'], '\r': ['Enter', 'Enter: go on'],
  };
  let offered = null;
  function offerKeys(keys) {
    if (keys === offered) return;
    offered = keys;
    keyBar.replaceChildren(...Array.from(keys, (key) => {
      const button = document.createElement('button');
      button.type = 'button';
      const [label, name] = LABELS[key] || [key, `${key}: answer`];
      button.textContent = label;
      button.setAttribute('aria-label', name);
      button.dataset.key = key;
      return button;
    }));
  }
  keyBar.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (button) send(button.dataset.key);
  });
  const touch = matchMedia('(pointer: coarse)');
  const showKeyBar = () => { keyBar.hidden = !touch.matches; };
  touch.addEventListener('change', showKeyBar);
  showKeyBar();
  fit();

  // ---- what the quiz says, for a screen reader: what the screen now says, and only that ----
  function say(text) {
    const line = document.createElement('p');
    line.textContent = text;
    spoken.replaceChildren(line);
  }

  // ---- between quizzes: the link to the quiz just played, a new version's reload ----
  const between = document.getElementById('between');
  const share = document.getElementById('share');
  const update = document.getElementById('update');
  let quizOver = false;
  let newVersion = null;  // the service worker of a new version, installed and waiting
  function betweenQuizzes(over, seed) {
    quizOver = over;
    if (over && seed !== null) {
      share.href = `${location.origin}${location.pathname}?seed=${seed}`;
      share.textContent = `This quiz again, to play or to share: ${share.href}`;
    }
    share.hidden = seed === null;
    showBetween();
  }
  // Shown at the score box only: a quiz is never cut short for a new version. The line sits
  // below the console, so a window the console fills scrolls to it, and back for a new quiz.
  function showBetween() {
    const was = between.hidden;
    update.hidden = !newVersion;
    between.hidden = !quizOver || (share.hidden && update.hidden);
    if (!between.hidden) between.scrollIntoView({ block: 'nearest' });
    else if (!was) window.scrollTo(0, 0);
  }
  update.addEventListener('click', () => {
    if (!newVersion) return;
    // The new worker takes over once told; the page then loads again, every file from its store.
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
    newVersion.postMessage('take over');
  });

  // ---- full screen ----
  const full = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) full.hidden = true;
  full.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });

  // ---- the program ----
  // The program's WebAssembly, fetched here so that a failure is said, not a blank console. A
  // frame sandboxed without allow-same-origin has an origin of its own: the site must send
  // zarnip.wasm with Access-Control-Allow-Origin there (README).
  const WASM = 'zarnip.wasm';
  function instantiateWasm(imports, receive) {
    const fetched = () => fetch(WASM, { credentials: 'same-origin' });
    // A server that sends it as another type: compiled from its bytes.
    const fromBytes = () => fetched()
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
      .then((bytes) => WebAssembly.instantiate(bytes, imports));
    const failed = () => tell(window.origin === 'null'
      ? 'Zarnip could not load its program in this sandboxed frame: the site has to send ' +
        `${WASM} with the header Access-Control-Allow-Origin, or the frame needs ` +
        'allow-same-origin.'
      : 'Zarnip could not be loaded. Check the connection and reload the page.');
    WebAssembly.instantiateStreaming(fetched(), imports).catch(fromBytes)
      .then((made) => receive(made.instance, made.module), failed);
    return {};
  }
  window.Module = {
    zarnip,
    instantiateWasm,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => tell(`Zarnip stopped: ${what} Reload the page to start again.`),
  };
  const program = document.createElement('script');
  program.src = 'zarnip.js';
  program.onerror = () => tell('Zarnip could not be loaded. Check the connection and reload the page.');
  document.body.append(program);

  // Kept for playing offline once the page has been here. A new version waits, installed
  // beside the one in use, until the player takes it between quizzes.
  function watchVersions(registration) {
    const found = (worker) => {
      if (!navigator.serviceWorker.controller) return;  // the first visit: nothing to replace
      newVersion = worker;
      showBetween();
    };
    if (registration.waiting) found(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed') found(worker);
      });
    });
  }
  // (A sandboxed frame refuses even the question.)
  window.addEventListener('load', () => {
    try {
      if (navigator.serviceWorker) {
        navigator.serviceWorker.register('sw.js').then(watchVersions).catch(() => {});
      }
    } catch (e) {
      // no service worker here: the page still plays while online
    }
  });
})();
