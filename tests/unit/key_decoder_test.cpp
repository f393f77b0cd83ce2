/*
 * Feeds terminal bytes to KeyDecoder with made-up millisecond times and compares the key codes
 * that come out. The decoder reads no clock here: time reaches it only through feed and tick, so
 * the tests can place a pause exactly. One table of byte sequences is run twice, first with each
 * row arriving whole and then byte by byte, and both runs must give the same keys. The remaining
 * tests fix the timing rules: when an unfinished sequence is still waited for, when a pause
 * settles it, and what is then given out or dropped.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<int>;

// Everything the decoder makes of bytes that all arrive at once, once it has settled.
Codes decode_all(const std::string& bytes) {
  // A new decoder for each call, so an unfinished sequence from one row cannot leak into the next.
  KeyDecoder d;
  d.feed(bytes, 1000);
  // Without this tick a trailing Escape would still be held back and the result would lack it:
  // "\x1b" gives {27} only once the wait has passed.
  d.tick(1000 + KeyDecoder::escape_wait_ms);
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  return out;
}

// Special keys come out as two codes, a 0 and then the scan code, and each needs its own take().
// Cursor up, ext(72), is therefore {0, 72}, which cannot be mistaken for the letter 'H', whose
// code is 72 alone.
Codes ext(int scan) { return {0, scan}; }

struct Case {
  // Only a label for failure messages; the decoder is never told which terminal sent the bytes, so
  // one set of rules must fit all rows.
  const char* terminal;
  // A std::string, so that it can carry a NUL byte, which the Ctrl+@ row builds by count because a
  // literal would end there. Some rows split their literals because a hex escape takes every hex
  // digit after it: "\xa9b" would be one escape, not two bytes.
  std::string bytes;
  // Empty when the bytes must vanish without a trace. A second Escape in front matters: before a
  // key, as in "\x1b\x1b[A", it is a modifier and only the arrow remains, but before a report, as
  // in "\x1b\x1b[?62;22c", it is a key press and gives 27.
  Codes keys;
};

// Byte sequences of many terminals and the key codes they must give.
const std::vector<Case> matrix = {
    // Plain keys.
    {"any", "a", {'a'}},
    {"any", "1", {'1'}},
    {"any", "Ss", {'S', 's'}},
    {"any", "\r", {13}},
    {"any", "\n", {13}},
    {"any", "\x7f", {8}},
    {"any", "\b", {8}},
    {"any", "\t", {9}},
    {"raw mode Ctrl+C, Ctrl+Z, Ctrl+\\", "\x03\x1a\x1c", {3, 26, 28}},
    {"Ctrl+@", std::string(1, '\0'), ext(3)},
    // Cursor keys, normal and application mode.
    {"xterm", "\x1b[A", ext(72)},
    {"xterm", "\x1b[B", ext(80)},
    {"xterm", "\x1b[C", ext(77)},
    {"xterm", "\x1b[D", ext(75)},
    {"xterm", "\x1b[H", ext(71)},
    {"xterm", "\x1b[F", ext(79)},
    {"xterm app", "\x1bOA", ext(72)},
    {"xterm app", "\x1bOB", ext(80)},
    {"xterm app", "\x1bOC", ext(77)},
    {"xterm app", "\x1bOD", ext(75)},
    {"xterm app", "\x1bOH", ext(71)},
    {"xterm app", "\x1bOF", ext(79)},
    // Modified cursor keys give the plain key.
    {"xterm Ctrl+Up", "\x1b[1;5A", ext(72)},
    {"xterm Shift+Left", "\x1b[1;2D", ext(75)},
    {"xterm Alt+End", "\x1b[1;3F", ext(79)},
    {"rxvt Shift+Up", "\x1b[a", ext(72)},
    {"rxvt Ctrl+Right", "\x1bOc", ext(77)},
    {"meta sends escape Alt+Up", "\x1b\x1b[A", ext(72)},
    // Editing keys.
    {"vt220 Home", "\x1b[1~", ext(71)},
    {"vt220 Insert", "\x1b[2~", ext(82)},
    {"vt220 Delete", "\x1b[3~", ext(83)},
    {"vt220 End", "\x1b[4~", ext(79)},
    {"vt220 PgUp", "\x1b[5~", ext(73)},
    {"vt220 PgDn", "\x1b[6~", ext(81)},
    {"rxvt Home", "\x1b[7~", ext(71)},
    {"rxvt End", "\x1b[8~", ext(79)},
    {"xterm Ctrl+Delete", "\x1b[3;5~", ext(83)},
    {"rxvt Shift+Insert", "\x1b[2$", ext(82)},
    {"rxvt Ctrl+PgUp", "\x1b[5^", ext(73)},
    {"rxvt Ctrl+Shift+PgDn", "\x1b[6@", ext(81)},
    // Function keys.
    {"xterm F1", "\x1bOP", ext(59)},
    {"xterm F2", "\x1bOQ", ext(60)},
    {"xterm F3", "\x1bOR", ext(61)},
    {"xterm F4", "\x1bOS", ext(62)},
    {"xterm Shift+F1", "\x1b[1;2P", ext(59)},
    {"xterm Ctrl+F4", "\x1b[1;5S", ext(62)},
    {"rxvt F1", "\x1b[11~", ext(59)},
    {"rxvt F2", "\x1b[12~", ext(60)},
    {"rxvt F3", "\x1b[13~", ext(61)},
    {"rxvt F4", "\x1b[14~", ext(62)},
    {"vt220 F5", "\x1b[15~", ext(63)},
    {"vt220 F6", "\x1b[17~", ext(64)},
    {"vt220 F7", "\x1b[18~", ext(65)},
    {"vt220 F8", "\x1b[19~", ext(66)},
    {"vt220 F9", "\x1b[20~", ext(67)},
    {"vt220 F10", "\x1b[21~", ext(68)},
    {"vt220 F11", "\x1b[23~", ext(133)},
    {"vt220 F12", "\x1b[24~", ext(134)},
    {"xterm Ctrl+F12", "\x1b[24;5~", ext(134)},
    {"linux F1", "\x1b[[A", ext(59)},
    {"linux F2", "\x1b[[B", ext(60)},
    {"linux F3", "\x1b[[C", ext(61)},
    {"linux F4", "\x1b[[D", ext(62)},
    {"linux F5", "\x1b[[E", ext(63)},
    {"xterm Shift+Tab", "\x1b[Z", ext(15)},
    // The keypad in application mode still types digits and Enter.
    {"keypad 1", "\x1bOq", {'1'}},
    {"keypad 0 and 9", "\x1bOp\x1bOy", {'0', '9'}},
    {"keypad Enter", "\x1bOM", {13}},
    // Unknown and malformed sequences are dropped whole.
    {"unknown tilde key", "\x1b[99~", {}},
    {"private reply", "\x1b[?1;2c", {}},
    {"with intermediate", "\x1b[1 q", {}},
    {"unknown CSI final", "\x1b[5E", {}},
    {"unknown SS3", "\x1bOz", {}},
    {"linux unknown", "\x1b[[Z", {}},
    {"unknown then key", "\x1b[200~x", {'x'}},
    {"sequence cut by a control byte", "\x1b[1;\r", {13}},
    {"Alt+x", "\x1bx", {}},
    {"Alt+x then key", "\x1bx2", {'2'}},
    // Lone and doubled Escape once the input settles.
    {"Escape", "\x1b", {27}},
    {"Escape twice", "\x1b\x1b", {27, 27}},
    {"Escape then key", "\x1b\x1b[B", ext(80)},
    {"Escape then a",
     "\x1b\x1b"
     "a",
     {27}},
    {"truncated CSI", "\x1b[1;5", {}},
    {"truncated SS3", "\x1bO", {}},
    // UTF-8: the code page 437 code, or dropped.
    {"e acute", "\xc3\xa9", {130}},
    {"full block", "\xe2\x96\x88", {219}},
    {"pound sign", "\xc2\xa3", {156}},
    {"no cp437 code (euro)", "\xe2\x82\xac", {}},
    {"emoji", "\xf0\x9f\x98\x80", {}},
    {"lone continuation",
     "\xa9"
     "b",
     {'b'}},
    {"overlong",
     "\xc0\xaf"
     "c",
     {'c'}},
    {"lead then ASCII",
     "\xc3"
     "d",
     {'d'}},
    {"truncated UTF-8", "\xe2\x96", {}},
    {"surrogate", "\xed\xa0\x80", {}},
    {"invalid lead",
     "\xff\xfe"
     "e",
     {'e'}},
    // Several keys in one read.
    {"mixed", "1\x1b[A2\x1bOP\r", {'1', 0, 72, '2', 0, 59, 13}},
    // Terminal reports and mouse reports are no keys, whatever bytes they carry.
    {"OSC colour report, BEL", "\x1b]11;rgb:0000/0000/0000\x07", {}},
    {"OSC report, ST, then key", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\1", {'1'}},
    {"OSC title with UTF-8 and controls", "\x1b]l\xc3\xa9\r\t1\x7f\x1b\\", {}},
    {"DCS setting report", "\x1bP1$r0;1m\x1b\\2", {'2'}},
    {"APC", "\x1b_Gi=31;OK\x1b\\", {}},
    {"PM", "\x1b^private\x1b\\", {}},
    {"SOS", "\x1bXstring 1\x1b\\", {}},
    {"string ended by the next key", "\x1b]2;cut\x1b[A", ext(72)},
    {"X10 mouse click at column 51", "\x1b[M S4", {}},
    {"X10 mouse, high bytes, then key", "\x1b[M\xff\xc3\xa9y", {'y'}},
    {"X10 mouse carrying ESC and digits",
     "\x1b[M\x1b"
     "11",
     {}},
    {"SGR mouse", "\x1b[<0;51;20M\x1b[<0;51;20m", {}},
    {"urxvt mouse", "\x1b[32;51;20M", {}},
    {"focus in and out", "\x1b[I\x1b[O", {}},
    {"private mode report", "\x1b[?1049;2$y", {}},
    // An Escape typed just before a report is a key of its own.
    {"Escape, then device attributes", "\x1b\x1b[?62;22c", {27}},
    {"Escape, then SGR mouse", "\x1b\x1b[<0;51;20M", {27}},
    {"Escape, then X10 mouse", "\x1b\x1b[M S4", {27}},
    {"Escape, then a setting report", "\x1b\x1bP1$r2 q\x1b\\", {27}},
    // The same reports with 8-bit C1 introducers, raw or in UTF-8, and the keys with them.
    {"8-bit DCS setting report",
     "\x90"
     "1$r2 q\x9c"
     "3",
     {'3'}},
    {"8-bit DCS ended by ESC \\",
     "\x90"
     "1$r2 q\x1b\\",
     {}},
    {"8-bit OSC ended by BEL",
     "\x9d"
     "11;rgb:0/0/0\x07"
     "4",
     {'4'}},
    {"8-bit APC, PM, SOS",
     "\x9f"
     "Gi=1\x9c\x9e"
     "p\x9c\x98"
     "s 1\x9c",
     {}},
    {"8-bit CSI device attributes",
     "\x9b?62;22c"
     "5",
     {'5'}},
    {"8-bit CSI key",
     "\x9b"
     "A",
     ext(72)},
    {"8-bit SS3 key",
     "\x8f"
     "P",
     ext(59)},
    {"Escape, then an 8-bit DCS",
     "\x1b\x90"
     "1$r2 q\x9c",
     {27}},
    {"Escape, then a UTF-8 DCS",
     "\x1b\xc2\x90"
     "1$r2 q\xc2\x9c",
     {27}},
    {"Alt+e acute", "\x1b\xc3\xa9", {}},
    {"8-bit ST alone",
     "\x9c"
     "6",
     {'6'}},
    {"UTF-8 DCS setting report",
     "\xc2\x90"
     "1$r2 q\xc2\x9c"
     "7",
     {'7'}},
    {"UTF-8 CSI device attributes",
     "\xc2\x9b?62c"
     "8",
     {'8'}},
    {"UTF-8 CSI ends at [, no linux F1", "\xc2\x9b[A", {'A'}},
    {"7-bit OSC holding a UTF-8 9C byte",
     "\x1b]2;\xe2\x9c\x9c"
     "t\x07",
     {}},
};

TEST(KeyDecoder, TerminalSequencesGiveConsoleKeyCodes) {
  for (const Case& c : matrix) EXPECT_EQ(decode_all(c.bytes), c.keys) << c.terminal;
}

// A read may end anywhere inside a sequence, so the decoder has to carry its state from one feed
// to the next.
TEST(KeyDecoder, SequencesGiveTheSameKeysWhenSplitAtEveryByte) {
  for (const Case& c : matrix) {
    KeyDecoder d;
    int64_t t = 0;
    // The wait counts from the latest byte, not the first. The OSC report followed by a key has 26
    // bytes and so takes 250 ms from first to last, yet no gap exceeds 10 ms and it stays one
    // sequence.
    for (char ch : c.bytes) d.feed(std::string(1, ch), t += 10);  // each within the wait
    // Here t is the time of the last byte, so this tick comes exactly one full wait after it.
    d.tick(t + KeyDecoder::escape_wait_ms);
    Codes out;
    while (d.has_key()) out.push_back(d.take());
    EXPECT_EQ(out, c.keys) << c.terminal;
  }
}

TEST(KeyDecoder, LoneEscapeWaitsFiftyMillisecondsForMore) {
  KeyDecoder d;
  d.feed("\x1b", 100);
  EXPECT_FALSE(d.has_key());
  ASSERT_TRUE(d.deadline().has_value());
  // The deadline is an absolute time on the caller's clock: fed at 100, plus the wait of 50.
  EXPECT_EQ(*d.deadline(), 150);
  // The limit is inclusive: at 149 the Escape is still held, at 150 it becomes a key.
  d.tick(149);
  EXPECT_FALSE(d.has_key());
  d.tick(150);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take(), 27);
  EXPECT_FALSE(d.has_key());
  // With nothing held any more there is no time left to wait for.
  EXPECT_FALSE(d.deadline().has_value());
}

// Once the tick at 60 has given out the Escape, "[A" can no longer join it and is read as two
// typed characters instead of cursor up.
TEST(KeyDecoder, BracketArrivingLateIsAKeyOfItsOwn) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.tick(60);
  d.feed("[A", 60);
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  EXPECT_EQ(out, (Codes{27, '[', 'A'}));
}

TEST(KeyDecoder, EachByteRestartsTheWait) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.feed("[", 40);
  // The Escape itself is 80 ms old by now, so counting from the first byte would already have
  // settled it. The later gaps of 45 and 35 ms are also within the wait, and the result is one
  // cursor right.
  d.tick(80);  // 40 ms after the last byte: still waiting
  EXPECT_FALSE(d.has_key());
  d.feed("1;5", 85);
  d.feed("C", 120);
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  EXPECT_EQ(out, ext(77));
}

// The final byte ends a sequence, so the keys are there without any tick and no deadline remains.
TEST(KeyDecoder, CompleteKeysNeedNoWait) {
  KeyDecoder d;
  d.feed("x\x1b[B", 0);
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  EXPECT_EQ(out, (Codes{'x', 0, 80}));
  EXPECT_FALSE(d.deadline().has_value());
}

// Only the Escape is ambiguous; holding it must not delay the '7' typed before it.
TEST(KeyDecoder, KeysBeforeAWaitingEscapeAreReadyAtOnce) {
  KeyDecoder d;
  d.feed("7\x1b", 0);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take(), '7');
  EXPECT_FALSE(d.has_key());
  EXPECT_TRUE(d.deadline().has_value());
}

// The text of a report must not turn into typed digits when its terminator is missing, yet the
// decoder must not swallow input for good either. A pause marks the border between the two.
TEST(KeyDecoder, AStringWithoutItsEndIsDroppedUntilAPause) {
  KeyDecoder d;
  d.feed("\x1b]11;rgb:00", 0);
  d.feed("1", 40);  // still the string
  EXPECT_FALSE(d.has_key());
  // The string's bytes are dropped as they come, so a timeout would have nothing to give out.
  EXPECT_FALSE(d.deadline().has_value()) << "nothing is held";
  // Exactly 50 ms after the byte at 40, which is already a pause: the string is over and '2' is a
  // key.
  d.feed("2", 90);  // a pause ended it
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take(), '2');
}

TEST(KeyDecoder, AStringsEscapeCutShortIsNoEscapeKey) {
  KeyDecoder d;
  // The last byte may be the first half of the terminator ESC \, so it is held and sets a
  // deadline. When the wait runs out it is dropped together with the string and does not become
  // 27.
  d.feed("\x1b]11;rgb:0000/0000/0000\x1b", 0);
  ASSERT_TRUE(d.deadline().has_value());
  d.tick(50);
  EXPECT_FALSE(d.has_key());
  EXPECT_FALSE(d.deadline().has_value());
  d.feed("\x1b", 200);  // a real Escape after the pause
  d.tick(250);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take(), 27);
}

TEST(KeyDecoder, APauseSettlesWaitingBytesEvenWithoutATick) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  // feed compares its own time with that of the previous byte before it reads the new ones, so a
  // caller that ticks late or not at all gets the same keys as with the tick at 60.
  d.feed("[A", 60);  // no tick came between: the Escape stood alone all the same
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  EXPECT_EQ(out, (Codes{27, '[', 'A'}));
}

TEST(KeyDecoder, EndlessParametersAreDroppedNotHeld) {
  KeyDecoder d;
  // One hundred digits and no final byte, far beyond what a real key sends.
  d.feed("\x1b[" + std::string(100, '1'), 0);
  EXPECT_FALSE(d.has_key());
  d.tick(50);
  EXPECT_FALSE(d.has_key());
  // If the sequence were still open, 'z' would be taken as its final byte and lost; coming out as
  // a key, it shows that the decoder has started afresh.
  d.feed("z", 60);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.take(), 'z');
}

}  // namespace
