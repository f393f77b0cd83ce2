// The terminal widget's colours: the sixteen colours of the VGA text console, in the order a
// terminal numbers them (brown is #AA5500). The quiz draws in exact true colour; the theme gives
// the widget's own ground, text and cursor the same colours.
const vgaTheme = {
  background: '#000000',
  foreground: '#AAAAAA',
  cursor: '#AAAAAA',
  cursorAccent: '#000000',
  black: '#000000',
  red: '#AA0000',
  green: '#00AA00',
  yellow: '#AA5500',
  blue: '#0000AA',
  magenta: '#AA00AA',
  cyan: '#00AAAA',
  white: '#AAAAAA',
  brightBlack: '#555555',
  brightRed: '#FF5555',
  brightGreen: '#55FF55',
  brightYellow: '#FFFF55',
  brightBlue: '#5555FF',
  brightMagenta: '#FF55FF',
  brightCyan: '#55FFFF',
  brightWhite: '#FFFFFF',
};
