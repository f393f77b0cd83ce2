#pragma once
// Putting the terminal's cursor shape back as the user had it. At start the program asks the
// terminal for its cursor style (DECRQSS for DECSCUSR) and then for its primary device
// attributes, which every terminal that answers anything answers last: once that answer came,
// nothing more will. The answers arrive among the keys; they are only watched here and go on
// to the key decoder, which drops them whole, so no key typed meanwhile is lost. Only a shape
// the terminal reported is set again at the end; otherwise the shape is never changed.
#include <optional>
#include <string>
#include <string_view>

// The two questions, sent together.
inline constexpr std::string_view cursor_shape_query = "\x1bP$q q\x1b\\\x1b[c";

// Watches the input for the answers to cursor_shape_query (in 7-bit or raw 8-bit form).
class CursorShapeReply {
 public:
  // Looks at bytes of input as they arrive (an answer may be cut between two reads).
  void watch(std::string_view bytes);
  // True once the device attributes came: the terminal will send nothing more.
  bool complete() const { return complete_; }
  // True once part of an answer came: the rest is on its way.
  bool started() const { return started_; }
  // The sequence that sets the shape the terminal reported, once it did.
  const std::optional<std::string>& shape() const { return shape_; }

 private:
  std::string tail_;  // unread bytes from the last ESC on: the start of an answer, perhaps
  bool complete_ = false;
  bool started_ = false;
  std::optional<std::string> shape_;
};

// The bytes that give the terminal back its look: default attributes, the cursor shape put back
// (the one reported, if any), the cursor shown.
std::string restore_sequence_with(std::string_view shape_reset);
