// The page's side of the quiz: an 80 x 25 terminal widget in the VGA colours, and the hand-over
// that the web platform of the program (zarnip.js) reads as Module.zarnip.
(function () {
  const term = new Terminal({
    cols: 80,
    rows: 25,
    theme: vgaTheme,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 18,
    cursorStyle: 'underline',
    cursorBlink: false,  // a blinking cursor would keep a timer running while the quiz waits
    scrollback: 0,
    disableStdin: false,
  });
  term.open(document.getElementById('terminal'));
  term.focus();
  document.addEventListener('click', () => term.focus());

  // Keys typed into the widget, as bytes, each chunk with the time it arrived; wake ends the
  // program's wait when it waits for a key.
  const zarnip = {
    write: (bytes) => term.write(bytes),
    input: [],
    wake: null,
  };
  const encoder = new TextEncoder();
  term.onData((data) => {
    zarnip.input.push({bytes: encoder.encode(data), time: performance.now()});
    if (zarnip.wake) zarnip.wake();
  });

  const status = document.getElementById('status');
  window.zarnipTerm = term;  // the widget's buffer, for whoever reads the screen back
  window.Module = {
    zarnip,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => {
      status.textContent = 'Zarnip stopped: ' + what + ' Reload the page to start again.';
    },
  };
})();
