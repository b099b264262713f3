/*
 * Turns the bytes of a data packet into SuiteSettings. The file is read whole under a size limit,
 * its text is brought to an encoding pugixml can parse, and Packet then checks the structure once
 * in its constructor, so that later lookups need only a field name. Field names are matched
 * without regard to ASCII case. Failures of the file and of the packet surface as SettingsError,
 * while a Cost_Tax that is no number only leaves a note.
 */
#include "settings/suite_settings.h"

#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <unordered_set>
#include <utility>

#include "settings/big5.h"
#include "settings/bounded_file.h"
#include "settings/text.h"
#include "settings/utf8_text.h"
#include "settings/whole_number.h"

namespace avgcost {
namespace {

bool SameName(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

// The encoding named in the XML declaration, lower case; nullopt without one.
std::optional<std::string> DeclaredEncoding(std::string_view bytes) {
  if (!bytes.starts_with("<?xml")) return std::nullopt;
  const auto end = bytes.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view decl = bytes.substr(0, end);
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  // 8 is the length of "encoding"; in encoding = 'Big5' the scan then skips blanks, the equals
  // sign and more blanks to reach the quote, and the result is big5.
  std::size_t i = at + 8;
  while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n')) ++i;
  if (i >= decl.size() || decl[i] != '=') return std::nullopt;
  ++i;
  while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n')) ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
  const char quote = decl[i];
  const auto close = decl.find(quote, i + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return LowerAscii(decl.substr(i + 1, close - i - 1));
}

bool IsBig5Name(const std::string& name) {
  for (const char* alias : {"big5", "big-5", "big5-hkscs", "cp950", "windows-950", "ms950", "x-big5", "csbig5"})
    if (name == alias) return true;
  return false;
}

std::string TooLargeText(unsigned long long size) {
  return "file too large for a settings file (" + std::to_string(size) + " bytes; the limit is " +
         std::to_string(kMaxSuiteSettingsBytes) + ")";
}

struct Prepared {
  std::string text;  // what pugixml parses
  pugi::xml_encoding encoding = pugi::encoding_utf8;
};

// Evidence is weighed in a fixed order: a byte order mark beats the declaration, and the
// declaration beats a look at the bytes. Where the text is converted here, encoding stays
// explicitly UTF-8, so pugixml does not go by a declaration that still says big5.
Prepared PrepareText(std::string_view bytes, const std::string& name) {
  Prepared p;
  const auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
  if (starts("\xEF\xBB\xBF")) {
    p.text = bytes.substr(3);
    return p;
  }
  // The lengths are spelled out because the big-endian UTF-32 mark starts with zero bytes, which
  // would end a plain C string at once. The little-endian UTF-32 mark FF FE 00 00 is caught by the
  // FF FE test.
  if (starts(std::string_view("\xFE\xFF", 2)) || starts(std::string_view("\xFF\xFE", 2)) ||
      starts(std::string_view("\0\0\xFE\xFF", 4))) {
    // A byte order mark decides; pugixml converts UTF-16 and UTF-32 itself.
    p.text = bytes;
    p.encoding = pugi::encoding_auto;
    return p;
  }

  const std::optional<std::string> declared = DeclaredEncoding(bytes);
  if (!declared) {
    // XML defaults to UTF-8. Text that is not UTF-8 can only be the suite's
    // own code page, Big5.
    p.text = IsValidUtf8(bytes) ? std::string(bytes) : FromBig5(Big5Text(std::string(bytes)));
  } else if (*declared == "utf-8" || *declared == "utf8" || *declared == "us-ascii" || *declared == "ascii") {
    p.text = bytes;
  } else if (IsBig5Name(*declared)) {
    p.text = FromBig5(Big5Text(std::string(bytes)));
  } else if (*declared == "iso-8859-1" || *declared == "latin1") {
    p.text = bytes;
    p.encoding = pugi::encoding_latin1;
  } else {
    throw SettingsError(name, "", "unsupported text encoding \"" + *declared + "\" (expected UTF-8 or Big5)");
  }
  return p;
}

// A packet that starts but never closes was most likely cut short.
bool LooksTruncated(std::string_view text) {
  // Line ends after the closing tag are dropped first, or a complete file ending in a line feed
  // would look cut short.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text.find("<DATAPACKET") != std::string_view::npos && !text.ends_with("</DATAPACKET>");
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& node, std::string_view attrName) {
  for (pugi::xml_attribute a : node.attributes())
    if (SameName(a.name(), attrName)) return a;
  return {};
}

// A parsed and checked packet: once the constructor returns, the root is DATAPACKET and neither
// the declared fields nor the first record's attributes hold a name twice. Only the first ROW is
// used.
class Packet {
 public:
  Packet(std::string_view bytes, std::string name) : name_(std::move(name)) {
    if (bytes.size() > kMaxSuiteSettingsBytes) TooLarge(bytes.size());
    if (bytes.empty()) Fail("", "the settings file is empty");

    const Prepared prepared = PrepareText(bytes, name_);
    // load_buffer copies the text, so the nodes stay valid after prepared is gone.
    const pugi::xml_parse_result parsed =
        doc_.load_buffer(prepared.text.data(), prepared.text.size(), pugi::parse_default, prepared.encoding);
    if (!parsed) {
      std::string problem = std::string("not a readable XML data packet: ") + parsed.description() + " at position " +
                            std::to_string(parsed.offset);
      if (LooksTruncated(prepared.text)) problem += " (the file ends early; it may be truncated)";
      Fail("", problem);
    }

    const pugi::xml_node root = doc_.document_element();
    if (std::string_view(root.name()) != "DATAPACKET") Fail("", "not a data packet (no DATAPACKET element)");

    // Names are kept folded to lower case; sets keep a hostile file with
    // many names from taking quadratic time.
    for (pugi::xml_node field : root.child("METADATA").child("FIELDS").children("FIELD")) {
      const pugi::xml_attribute attr = FindAttribute(field, "attrname");
      if (!attr) continue;
      if (!fields_.insert(LowerAscii(attr.value())).second)
        Fail(attr.value(), "field " + std::string(attr.value()) + " is declared twice");
    }

    // No record at all: every field reads as null, like an empty table.
    row_ = root.child("ROWDATA").child("ROW");
    std::unordered_set<std::string> seen;
    // PRICE_DOT and Price_Dot would be two attributes to the parser but one field to
    // FindAttribute, which returns the first, so the clash is refused here.
    for (pugi::xml_attribute a : row_.attributes())
      if (!seen.insert(LowerAscii(a.name())).second)
        Fail(a.name(), "field " + std::string(a.name()) + " has two values in the first record");
  }

  std::string Text(std::string_view field) const {
    // The declaration decides whether a field is missing, not the record: one declared but absent
    // from the row gives a null attribute, whose value() is an empty string, while an undeclared
    // one throws.
    if (!fields_.contains(LowerAscii(field))) Fail(std::string(field), "field " + std::string(field) + " is missing");
    return ValidUtf8(FindAttribute(row_, field).value());
  }

  // Blanks around the number are no part of it: "1 " is 1, not the
  // fallback (which would silently choose the net cost basis).
  int Number(std::string_view field) const { return WholeNumberOr(Trim(Text(field)), 0); }

 private:
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw SettingsError(name_, field, problem);
  }
  [[noreturn]] void TooLarge(std::size_t size) const { Fail("", TooLargeText(size)); }

  std::string name_;
  pugi::xml_document doc_;
  std::unordered_set<std::string> fields_;
  // A handle into doc_, valid only as long as doc_ lives; it is null when there is no ROW.
  pugi::xml_node row_;
};

[[noreturn]] void ThrowFileError(const std::string& name, const std::string& what, int err) {
  throw SettingsError(name, "", what + ": " + std::strerror(err));
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  BoundedFile read = ReadBoundedFile(file, kMaxSuiteSettingsBytes);
  switch (read.problem) {
    case BoundedFile::Problem::kNone:
      // bytes is a member, so without the move it would be copied on return.
      return std::move(read.bytes);
    case BoundedFile::Problem::kMissing:
      throw SettingsError(name, "", "settings file not found");
    case BoundedFile::Problem::kCannotOpen:
      ThrowFileError(name, "cannot open the settings file", read.error);
    case BoundedFile::Problem::kCannotRead:
      ThrowFileError(name, "cannot read the settings file", read.error);
    case BoundedFile::Problem::kNotRegular:
      throw SettingsError(name, "", "the settings file is not a regular file");
    case BoundedFile::Problem::kTooLarge:
      throw SettingsError(name, "", TooLargeText(read.size));
  }
  throw SettingsError(name, "", "cannot read the settings file");
}

std::string Describe(const std::string& file, const std::string& problem) { return file + ": " + problem; }

}  // namespace

// The base is built first, while file still holds its text; the moves into the members come after.
SettingsError::SettingsError(std::string file, std::string field, const std::string& problem)
    : std::runtime_error(Describe(file, problem)), file_(std::move(file)), field_(std::move(field)) {}

void ReadSuiteSettingsFromBytes(std::string_view bytes, const std::string& nameForMessages, SuiteSettings& into) {
  // Packet is built before into is touched, so an unreadable packet leaves the old settings and
  // notes as they were.
  const Packet packet(bytes, nameForMessages);
  into.notes.clear();
  const std::string costTax = Trim(packet.Text("Cost_Tax"));
  into.costTax = WholeNumberOr(costTax, 0);
  // The value is parsed again because WholeNumberOr gives 0 both for "0" and for bad text. With
  // "1.5", costTax is 0 and a note quotes 1.5; with "0" there is no note.
  if (!ParseWholeNumber(costTax))
    into.notes.push_back(nameForMessages + ": Cost_Tax " +
                         (costTax.empty() ? std::string("is empty") : "\"" + costTax + "\" is no whole number") +
                         "; it is read as 0: purchases are valued at net cost");
  into.priceDot = packet.Number("PRICE_DOT");
  into.addProd = packet.Text("ADD_PROD");
  into.repTitle = packet.Text("REP_TITLE");
}

std::string AddProdNote(const std::string& addProd) {
  // The comparison is exact, so "y" or "Y " also yields the sentence.
  if (addProd.empty() || addProd == "Y") return {};
  return "ADD_PROD holds \"" + addProd +
         "\"; any text there selects the add-cost mode, so purchases are valued with their added cost";
}

void ReadSuiteSettings(const std::filesystem::path& file, SuiteSettings& into) {
  ReadSuiteSettingsFromBytes(ReadWholeFile(file), file.string(), into);
}

}  // namespace avgcost
