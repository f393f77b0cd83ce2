// The message of a terminal too small for the console: as it always read where it fits, and cut
// to the terminal where it does not, the sizes first.
#include "terminal/terminal_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The message's lines as the terminal shows them (the screen clear taken off).
std::vector<std::string> lines_of(const std::string& message) {
  std::string text = message.substr(message.find("\x1b[2J") + 4);
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find("\r\n", from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

TEST(TerminalRoom, WhereTheMessageFitsItReadsWhole) {
  const std::vector<std::string> whole = {
      "Zarnip has to be run in a terminal of at least 80 x 25 characters.",
      "This one is 80 x 24.",
      "Make it larger and the quiz starts at once:",
      "- a terminal window: drag its edge, or choose a size of 80 x 25 or more;",
      "- tmux, whose status line takes a row: turn it off with  tmux set status off",
      "  (or make the window larger).",
      "",
      "Press Escape to leave.",
  };
  EXPECT_EQ(lines_of(room_message({80, 24})), whole);
  std::vector<std::string> narrower = whole;
  narrower[1] = "This one is 79 x 25.";
  EXPECT_EQ(lines_of(room_message({79, 25})), narrower);
}

TEST(TerminalRoom, SmallTerminalsKeepTheSizesOnScreen) {
  struct Case {
    int columns, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {40,
       10,
       {"Zarnip has to be run in a terminal of at", "least 80 x 25 characters.",
        "This one is 40 x 10.", "Make it larger and the quiz starts at",
        "once:", "- a terminal window: drag its edge, or", "  choose a size of 80 x 25 or more;",
        "", "Press Escape to leave."}},
      {20,
       5,
       {"Zarnip has to be run", "in a terminal of at", "least 80 x 25", "characters.",
        "This one is 20 x 5."}},
      // The size is never parted over two lines.
      {50,
       6,
       {"Zarnip has to be run in a terminal of at least", "80 x 25 characters.",
        "This one is 50 x 6.", "Make it larger and the quiz starts at once:", "",
        "Press Escape to leave."}},
  };
  for (const Case& c : cases) {
    const std::string message = room_message({c.columns, c.rows});
    EXPECT_EQ(lines_of(message), c.lines) << c.columns << "x" << c.rows;
    // The last row gets no line feed, which would scroll the first line off.
    if (c.lines.size() == static_cast<size_t>(c.rows)) {
      EXPECT_NE(message.substr(message.size() - 2), "\r\n") << c.columns << "x" << c.rows;
    }
  }
}

}  // namespace
