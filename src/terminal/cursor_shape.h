#pragma once
// Putting the terminal's cursor shape back as the user had it. At start the program asks the
// terminal for its cursor style (DECRQSS for DECSCUSR) and then for its primary device
// attributes, which every terminal answers: an answer to the second without one to the first
// says at once that the first will not come. The answers arrive among the keys; they are only
// watched here and go on to the key decoder, which drops them whole, so no key typed meanwhile
// is lost. At the end the shape reported is set again, or else the terminfo entry's reset (Se),
// or else the shape is never changed.
#include <optional>
#include <string>
#include <string_view>

// The two questions, sent together.
inline constexpr std::string_view cursor_shape_query = "\x1bP$q q\x1b\\\x1b[c";

// Watches the input for the answers to cursor_shape_query.
class CursorShapeReply {
 public:
  // Looks at bytes of input as they arrive (an answer may be cut between two reads).
  void watch(std::string_view bytes);
  // True once the terminal answered either question.
  bool answered() const { return answered_; }
  // The sequence that sets the shape the terminal reported, once it did.
  const std::optional<std::string>& shape() const { return shape_; }

 private:
  std::string tail_;  // unread bytes from the last ESC on: the start of an answer, perhaps
  bool answered_ = false;
  std::optional<std::string> shape_;
};

// The bytes that put the cursor shape back: the shape reported, else the terminfo reset when it
// is one plain escape sequence, else nothing.
std::string cursor_shape_reset(const std::optional<std::string>& reported,
                               std::string_view terminfo_reset);

// The bytes that give the terminal back its look: default attributes, the cursor shape put back
// (cursor_shape_reset), the cursor shown.
std::string restore_sequence_with(std::string_view shape_reset);
