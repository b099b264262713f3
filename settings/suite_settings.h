#pragma once
// The suite's shared settings, read from Zintova.dat: a data packet in the
// XML form of the suite's dataset files, one FIELD per setting in METADATA
// and the values as attributes of the first ROW.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace avgcost {

struct SuiteSettings {
  int costTax = 0;       // Cost_Tax: 0 values purchases at net cost, 1 at standard cost
  int priceDot = 0;      // PRICE_DOT
  std::string addProd;   // ADD_PROD, UTF-8; any non-empty text selects the AddCost run
  std::string repTitle;  // REP_TITLE, UTF-8
  // What was read otherwise than the file says, one sentence each for the
  // operator: a Cost_Tax that is empty, null or no whole number is read as
  // 0 (net cost).
  std::vector<std::string> notes;
};

// A sentence for the operator when ADD_PROD selects the add-cost run with
// a text other than "Y" (any non-empty text does, "N" and "0" included);
// empty otherwise.
std::string AddProdNote(const std::string& addProd);

// A settings file that cannot be used. what() names the file and, where one
// applies, the field.
class SettingsError : public std::runtime_error {
 public:
  SettingsError(std::string file, std::string field, const std::string& problem);
  const std::string& file() const noexcept { return file_; }
  const std::string& field() const noexcept { return field_; }  // empty when no field applies

 private:
  std::string file_;
  std::string field_;
};

// Settings files are a few kilobytes; anything this large is refused unread.
inline constexpr std::size_t kMaxSuiteSettingsBytes = 16u << 20;

// Reads Cost_Tax, PRICE_DOT, ADD_PROD and REP_TITLE, in that order, into
// `into`. A number that is not a whole number reads as 0; a field declared
// but absent from the first record (null) reads as empty text. A missing,
// unreadable or malformed file, or a missing field, throws SettingsError;
// whatever was read before the failure stays in `into`.
void ReadSuiteSettings(const std::filesystem::path& file, SuiteSettings& into);

// The same over bytes already in memory; `nameForMessages` stands for the
// file in error messages.
void ReadSuiteSettingsFromBytes(std::string_view bytes, const std::string& nameForMessages, SuiteSettings& into);

}  // namespace avgcost
