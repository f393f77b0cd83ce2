// The cursor shape's answers among the input, and what puts the shape back.
#include "terminal/cursor_shape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One row of terminal input and what the watcher must report once it has seen all of it. Two
// answers matter: the setting string between ESC P and ESC \, and the device attributes, ESC [ ?
// up to c.
struct Case {
  const char* what;
  std::string input;
  // True only in the rows that hold the attributes, which close the exchange; a shape answer alone
  // leaves it false.
  bool complete;
  bool started;
  // The answer rebuilt as a sequence that selects the shape, so "1$r2 q" gives "\x1b[2 q". It is
  // nullopt when the request was refused, the style is malformed or another setting answered.
  std::optional<std::string> shape;
};

const std::vector<Case> cases = {
    {"xterm: a steady block", "\x1bP1$r2 q\x1b\\", false, true, "\x1b[2 q"},
    {"a blinking underline, then the attributes", "\x1bP1$r3 q\x1b\\\x1b[?64;1;2c", true, true,
     "\x1b[3 q"},
    {"older xterms say 0 for a valid request", "\x1bP0$r6 q\x1b\\", false, true, "\x1b[6 q"},
    {"keys around the answers", "12\x1b[A\x1bP1$r4 q\x1b\\s\x1b[?62c", true, true, "\x1b[4 q"},
    {"only the attributes: the shape will not come", "\x1b[?62;22c", true, true, std::nullopt},
    {"the request refused", "\x1bP0$r\x1b\\\x1b[?1;2c", true, true, std::nullopt},
    {"8-bit answers",
     "\x90"
     "1$r2 q\x9c\x9b?62c",
     true, true, "\x1b[2 q"},
    {"another setting's answer", "\x1bP1$r0m\x1b\\", false, true, std::nullopt},
    {"no digits", "\x1bP1$r q\x1b\\", false, true, std::nullopt},
    {"a style too long", "\x1bP1$r123 q\x1b\\", false, true, std::nullopt},
    {"keys only", "hello\x1b[B\x1bOP", false, false, std::nullopt},
    {"an Escape key is no answer begun", "ab\x1b", false, false, std::nullopt},
    {"Alt+P is no answer begun", "\x1bP", false, false, std::nullopt},
    {"a key's CSI ending in c", "\x1b[1c", false, false, std::nullopt},
};

TEST(CursorShapeReply, FindsTheAnswersWholeOrCutAnywhere) {
  for (const Case& c : cases) {
    // The cut runs up to and including the size, so the whole input also arrives in one call with
    // an empty one beside it: the 9 bytes of "\x1b[?62;22c" give 10 cuts.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE(std::string(c.what) + ", cut at " + std::to_string(cut));
      CursorShapeReply reply;
      reply.watch(c.input.substr(0, cut));
      reply.watch(c.input.substr(cut));
      EXPECT_EQ(reply.complete(), c.complete);
      EXPECT_EQ(reply.started(), c.started);
      EXPECT_EQ(reply.shape(), c.shape);
    }
  }
}

TEST(CursorShapeReply, AnAnswerCutShortHasBegun) {
  // One digit after ESC P is enough to count as begun, while the bare ESC P in the table stays
  // Alt+P. The third piece has its whole shape answer but only the start of the attributes, so it
  // is not complete.
  for (const std::string piece : {"\x1bP1", "\x1bP1$r2 ", "\x1bP0$r6 q\x1b\\\x1b[", "\x1b[?6"}) {
    SCOPED_TRACE(piece);
    CursorShapeReply reply;
    reply.watch(piece);
    EXPECT_TRUE(reply.started());
    EXPECT_FALSE(reply.complete());
  }
}

TEST(CursorShapeReply, NothingCountsAfterTheAttributes) {
  CursorShapeReply reply;
  reply.watch("\x1b[?64c");
  reply.watch("\x1bP1$r2 q\x1b\\");  // too late: the attributes came first
  EXPECT_TRUE(reply.complete());
  EXPECT_EQ(reply.shape(), std::nullopt);
}

TEST(CursorShapeReply, AStringThatNeverEndsIsNoAnswer) {
  CursorShapeReply reply;
  reply.watch("\x1bP1$r");
  // Far more digits than a style may have; the proper ending in the next call must not revive the
  // answer.
  reply.watch(std::string(100, '2'));
  reply.watch(" q\x1b\\\x1b[?64c");
  EXPECT_TRUE(reply.complete()) << "the attributes after it still count";
  EXPECT_EQ(reply.shape(), std::nullopt);
}

TEST(CursorShapeReply, TheRestoreSequencePutsBackTheShapeGiven) {
  EXPECT_EQ(restore_sequence_with("\x1b[2 q"), "\x1b[0m\x1b[2 q\x1b[?25h");
  // An empty shape adds nothing between the attribute reset and showing the cursor.
  EXPECT_EQ(restore_sequence_with(""), "\x1b[0m\x1b[?25h");
}

}  // namespace
