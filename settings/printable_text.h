#pragma once
// Text from the database or the operator (a product id, a database's
// message) as a line a reader sees: on a terminal, in a window's log or in
// the day's log file. A control character in it could colour or clear a
// terminal, or start a line of its own that a script or a mail reading the
// output would believe, so none passes as it is.
#include <string>
#include <string_view>

namespace avgcost {

// `text` with every control character written as an escape: a line feed
// as `lineBreak` (by default "\n", two characters, so the text stays one
// line), a carriage return as "\r", the other C0 characters and DEL as
// "\x1B", the C1 characters as "\u009B", and a byte that is no part of a
// UTF-8 character as "\xFF". A tab stays as it is.
std::string PrintableText(std::string_view text, std::string_view lineBreak = "\\n");

}  // namespace avgcost
