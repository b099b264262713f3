#pragma once
// Named parameters (":PROD_ID") turned into the positional markers the
// database speaks.
#include <string>
#include <string_view>
#include <vector>

namespace avgcost {

struct PositionalText {
  std::string text;                // the statement with every :NAME replaced by ?
  std::vector<std::string> names;  // one upper-cased name per marker, in order
};

// A colon inside a quoted literal, a quoted name or a comment is no
// parameter; nor is a colon not followed by a name character.
PositionalText ToPositional(std::string_view text);

}  // namespace avgcost
