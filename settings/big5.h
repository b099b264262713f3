#pragma once
// Conversion between the suite's Big5 (code page 950) bytes and UTF-8.
// The database and the suite's files hold Big5; the program's sources,
// logs and window speak UTF-8. Big5 bytes travel as Big5Text, so a product
// id read from the database cannot be shown, or a typed one sent, without
// passing one of the two conversions below.
#include <compare>
#include <string>
#include <string_view>
#include <utility>

namespace avgcost {

class Big5Text {
 public:
  Big5Text() = default;
  // Bytes known to be Big5 already: read from the database or a suite file.
  explicit Big5Text(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& Bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }

  friend bool operator==(const Big5Text&, const Big5Text&) = default;
  friend std::strong_ordering operator<=>(const Big5Text&, const Big5Text&) = default;

 private:
  std::string bytes_;
};

// UTF-8 to Big5. Throws std::runtime_error when a character has no Big5 form.
Big5Text ToBig5(std::string_view utf8);

// Big5 to UTF-8, for showing to a person. Bytes that are not valid Big5
// become U+FFFD; nothing is dropped and nothing throws.
std::string FromBig5(const Big5Text& big5);

}  // namespace avgcost
