// Escaping of outside text for the terminal and the log. A text from a server, a file or a player
// (a reason phrase, an id, a name, a board title, an event parameter) must not move the cursor,
// set a window title, clear a screen, forge a log line or turn the reading order of a line.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// `text` with what a terminal or a log reader could act on shown as escapes: C0 controls and DEL
// as \n, \r, \t or \xNN; C1 controls (U+0080 to U+009F) and the bidirectional controls (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \uNNNN; bytes that are not UTF-8 as \xNN.
// Every other character, printable UTF-8 included, is kept as it is.
std::string EscapeControls(std::string_view text);

// The same for a text of several lines: each "\n" is kept as a line break, everything else is
// escaped as by EscapeControls (a lone "\r" too, so no line can overwrite another).
std::string EscapeControlsKeepLines(std::string_view text);

}  // namespace engine
