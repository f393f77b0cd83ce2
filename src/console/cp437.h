#pragma once
// Code page 437, the console's character set, as Unicode: what each cell's character looks like
// on a UTF-8 terminal, and which typed character is which console code.
#include <cstdint>
#include <string>

// The Unicode character shown for console character code (0 shows as a blank).
char32_t cp437_to_unicode(uint8_t code);

// Appends the UTF-8 form of the glyph of console character code to out.
void append_cp437_utf8(std::string& out, uint8_t code);

// The console code 128-255 of a typed non-ASCII character, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t ch);

// Appends the UTF-8 encoding of ch to out.
void append_utf8(std::string& out, char32_t ch);

// The nearest ASCII character to the glyph of console character code, for a terminal whose
// character set is not UTF-8 (line drawing as ncurses falls back to it: '+', '-', '|', '#').
char cp437_to_ascii(uint8_t code);

// Appends the glyph of console character code: as UTF-8, or as its nearest ASCII.
void append_cp437_glyph(std::string& out, uint8_t code, bool utf8);

// True when the character set of the environment's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool locale_is_utf8();
