/*
 * Checks how ReadSuiteSettings turns a DATAPACKET file into SuiteSettings values and which
 * failures come out as SettingsError. Packet builds the XML text, the fixture writes it to a file
 * in a temporary folder, and the reader fills a SuiteSettings that the test passes in. Several
 * tests fill that object with sentinel values first, so that a field the reader left alone differs
 * from one it set to 0 or to empty text. ErrorFor serves tests that need the error and the
 * half-filled object together; the last test reads from bytes in memory.
 */
#include "settings/suite_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "settings/big5.h"
#include "temp_folder.h"

namespace avgcost {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A data packet as the suite writes it: one FIELD per name, one ROW per record.
std::string Packet(const std::vector<std::string>& fields, const std::vector<Pairs>& rows,
                   const std::string& encoding = "UTF-8") {
  std::string xml = R"(<?xml version="1.0" encoding=")";
  xml += encoding;
  xml += "\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (const std::string& f : fields) {
    xml += R"(<FIELD attrname=")";
    xml += f;
    xml += R"(" fieldtype="string" WIDTH="20"/>)";
  }
  xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  // No rows leaves ROWDATA empty. A name left out of a row writes no attribute, which is how a
  // null looks in the file.
  for (const Pairs& row : rows) {
    xml += "<ROW";
    // Names and values go in without XML escaping, so a caller must not pass quotes, ampersands or
    // angle brackets in them.
    for (const auto& [name, value] : row) {
      xml += " ";
      xml += name;
      xml += "=\"";
      xml += value;
      xml += "\"";
    }
    xml += "/>";
  }
  xml += "</ROWDATA></DATAPACKET>\r\n";
  return xml;
}

// The order counts: MissingFieldIsNamedAndEarlierValuesStay takes the index of a dropped name as
// the number of values read before it.
const std::vector<std::string> kAll = {"Cost_Tax", "PRICE_DOT", "ADD_PROD", "REP_TITLE"};
const Pairs kGoodRow = {{"Cost_Tax", "1"}, {"PRICE_DOT", "2"}, {"ADD_PROD", "Y"}, {"REP_TITLE", "平均成本重置作業"}};

// Values that no file read gives, to see which fields were written.
SuiteSettings Untouched() { return {-7, -7, "untouched", "untouched"}; }

// Nothing exists at file_ until Write or the test itself puts something there; the missing-file
// and FIFO tests rely on that.
class SuiteSettingsFile : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& bytes) {
    WriteBytes(file_, bytes);
    return file_;
  }
  // Hands the error back for further checks, after checking that both its message and file() name
  // the file. The caller keeps `into` and can see what was written before the throw.
  SettingsError ErrorFor(const std::string& bytes, SuiteSettings& into) {
    try {
      ReadSuiteSettings(Write(bytes), into);
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), file_.string());
      return e;
    }
    // ADD_FAILURE and not FAIL, which returns without a value and so cannot stand in a function
    // that returns one. The caller goes on with the blank error below; the bytes are cut to 200 to
    // keep the message short.
    ADD_FAILURE() << "no error for: " << bytes.substr(0, 200);
    return SettingsError("", "", "");
  }

  // Must stay above file_, whose initializer uses it: members are initialized in the order of
  // their declaration.
  TempFolder dir_;
  std::filesystem::path file_ = dir_ / "Zintova.dat";
};

TEST_F(SuiteSettingsFile, ReadsTheFirstRecord) {
  SuiteSettings s;
  // The second record has a different Cost_Tax and ADD_PROD, so a reader that went on past the
  // first would show here.
  ReadSuiteSettings(Write(Packet(kAll, {kGoodRow, {{"Cost_Tax", "0"}, {"ADD_PROD", ""}}})), s);
  EXPECT_EQ(s.costTax, 1);
  EXPECT_EQ(s.priceDot, 2);
  EXPECT_EQ(s.addProd, "Y");
  EXPECT_EQ(s.repTitle, "平均成本重置作業");
}

TEST_F(SuiteSettingsFile, NamesMatchWithoutCaseAndExtraFieldsAreIgnored) {
  SuiteSettings s;
  // The case differs between the FIELD list and the row as well: cost_tax is declared, COST_TAX
  // carries the value.
  ReadSuiteSettings(
      Write(Packet({"OTHER", "cost_tax", "Price_Dot", "add_prod", "Rep_Title"},
                   {{{"COST_TAX", "1"}, {"price_dot", "3"}, {"Add_Prod", "N"}, {"rep_title", "T"}, {"OTHER", "x"}}})),
      s);
  EXPECT_EQ(s.costTax, 1);
  EXPECT_EQ(s.priceDot, 3);
  EXPECT_EQ(s.addProd, "N");
  EXPECT_EQ(s.repTitle, "T");
}

TEST_F(SuiteSettingsFile, BlanksAroundANumberAreNoPartOfIt) {
  for (const char* text : {"1 ", " 1", "\t1", " 1 "}) {
    SCOPED_TRACE(text);
    SuiteSettings s = Untouched();
    ReadSuiteSettings(Write(Packet(kAll, {{{"Cost_Tax", text}, {"PRICE_DOT", " 2"}}})), s);
    EXPECT_EQ(s.costTax, 1);
    EXPECT_EQ(s.priceDot, 2);
  }
  SuiteSettings s = Untouched();
  // Only blanks at the ends are dropped. The one inside "1 1" stays, so the text is no number and
  // 0 replaces the -7.
  ReadSuiteSettings(Write(Packet(kAll, {{{"Cost_Tax", "1 1"}}})), s);
  EXPECT_EQ(s.costTax, 0);  // the rest of the rule stands
}

TEST_F(SuiteSettingsFile, NullsAndNonNumbersReadAsZeroOrEmpty) {
  SuiteSettings s = Untouched();
  // Cost_Tax not a whole number, PRICE_DOT and REP_TITLE null (no attribute).
  ReadSuiteSettings(Write(Packet(kAll, {{{"Cost_Tax", "abc"}, {"ADD_PROD", ""}}})), s);
  EXPECT_EQ(s.costTax, 0);
  EXPECT_EQ(s.priceDot, 0);
  EXPECT_EQ(s.addProd, "");
  EXPECT_EQ(s.repTitle, "");

  // Set back, so that zeros from the read above cannot pass for zeros of the next one.
  s = Untouched();
  ReadSuiteSettings(Write(Packet(kAll, {})), s);  // no record at all
  EXPECT_EQ(s.costTax, 0);
  EXPECT_EQ(s.repTitle, "");
}

// A Cost_Tax read as 0 although the file does not say 0 is said; an
// ADD_PROD other than "Y" is said with the mode it selects.
TEST_F(SuiteSettingsFile, WhatIsReadOtherwiseThanWrittenIsSaid) {
  struct Case {
    Pairs row;
    const char* says;  // empty: nothing to say
  };
  for (const Case& c : std::vector<Case>{
           {{{"Cost_Tax", "0"}}, ""},
           {{{"Cost_Tax", " 1 "}}, ""},
           {{{"Cost_Tax", ""}}, "Cost_Tax is empty; it is read as 0"},
           {{{"PRICE_DOT", "2"}}, "Cost_Tax is empty; it is read as 0"},  // null: no attribute
           {{{"Cost_Tax", "abc"}}, "Cost_Tax \"abc\" is no whole number; it is read as 0"},
       }) {
    SuiteSettings s;
    // A note left from before must be gone after the read: the cases below expect either no note
    // or exactly one.
    s.notes = {"from an earlier file"};
    ReadSuiteSettings(Write(Packet(kAll, {c.row})), s);
    // The comparison adds 1 for the " 1 " row and 0 for the others. In the null case row[0] is
    // PRICE_DOT with "2", which also gives 0.
    EXPECT_EQ(s.costTax, 0 + (c.row[0].second == " 1 "));
    if (*c.says == '\0') {
      EXPECT_TRUE(s.notes.empty()) << s.notes.front();
    } else {
      // Stops the test here on a wrong count, so notes[0] is not read from an empty list.
      ASSERT_EQ(s.notes.size(), 1u);
      EXPECT_NE(s.notes[0].find(c.says), std::string::npos) << s.notes[0];
      EXPECT_NE(s.notes[0].find(file_.string()), std::string::npos) << s.notes[0];
    }
  }
  EXPECT_EQ(AddProdNote(""), "");
  EXPECT_EQ(AddProdNote("Y"), "");
  for (const char* text : {"N", "0", "Z"})
    EXPECT_NE(AddProdNote(text).find("\"" + std::string(text) + "\"; any text there selects the add-cost mode"),
              std::string::npos);
}

TEST_F(SuiteSettingsFile, MissingFieldIsNamedAndEarlierValuesStay) {
  for (std::size_t missing = 0; missing < kAll.size(); ++missing) {
    SCOPED_TRACE(kAll[missing]);
    std::vector<std::string> fields = kAll;
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(missing));
    SuiteSettings s = Untouched();
    // kGoodRow still carries a value for the dropped name, so it is the FIELD list and not the row
    // that decides whether a field is missing.
    const SettingsError e = ErrorFor(Packet(fields, {kGoodRow}), s);
    EXPECT_EQ(e.field(), kAll[missing]);
    EXPECT_NE(std::string(e.what()).find(kAll[missing]), std::string::npos) << e.what();

    const SuiteSettings untouched = Untouched();
    // Values are stored one by one in the order of kAll. With missing == 2 (ADD_PROD), costTax is
    // 1 and priceDot is 2, while both texts are untouched. REP_TITLE comes last, so no turn gets
    // as far as storing it.
    EXPECT_EQ(s.costTax, missing > 0 ? 1 : untouched.costTax);
    EXPECT_EQ(s.priceDot, missing > 1 ? 2 : untouched.priceDot);
    EXPECT_EQ(s.addProd, missing > 2 ? "Y" : untouched.addProd);
    EXPECT_EQ(s.repTitle, untouched.repTitle);
  }
}

TEST_F(SuiteSettingsFile, Big5TextIsConvertedToUtf8) {
  for (const std::string encoding : {"Big5", "big5", "CP950"}) {
    SCOPED_TRACE(encoding);
    SuiteSettings s;
    ReadSuiteSettings(Write(ToBig5(Packet(kAll, {kGoodRow}, encoding)).Bytes()), s);
    EXPECT_EQ(s.repTitle, "平均成本重置作業");
    EXPECT_EQ(s.costTax, 1);
  }
  // Without a declaration, bytes that are not UTF-8 are the suite's Big5.
  std::string undeclared = ToBig5(Packet(kAll, {kGoodRow})).Bytes();
  // Cuts everything up to and including "?>", so that no encoding is named and the reader must
  // judge by the bytes.
  undeclared.erase(0, undeclared.find("?>") + 2);
  SuiteSettings s;
  ReadSuiteSettings(Write(undeclared), s);
  EXPECT_EQ(s.repTitle, "平均成本重置作業");
}

TEST_F(SuiteSettingsFile, BadBytesUnderAUtf8DeclarationStillGiveUtf8) {
  SuiteSettings s;
  // A5 and AD are both UTF-8 continuation bytes with no lead byte before them. Each becomes a
  // U+FFFD of its own (EF BF BD), and the "a" stays.
  ReadSuiteSettings(Write(Packet(kAll, {{{"REP_TITLE", "a\xA5\xAD"}}})), s);
  EXPECT_EQ(s.repTitle, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(SuiteSettingsFile, UnusableFilesAreClearErrors) {
  const std::string good = Packet(kAll, {kGoodRow});
  struct Case {
    const char* name;
    std::string bytes;
    std::string field;    // expected SettingsError::field()
    std::string mention;  // expected somewhere in the message
  };
  // TruncatedInRow keeps 14 bytes from REP_TITLE=" on: 11 for the name, equals sign and quote, 3
  // for the first character, so the file ends inside a value but not inside a character. Binary
  // needs its length of 9 because it starts with a NUL. For the doubled names the error gives the
  // second spelling, price_dot or COST_TAX, and the unsupported encoding is reported in lower
  // case.
  const std::vector<Case> cases = {
      {"Empty", "", "", "empty"},
      {"PlainText", "Cost_Tax=1\r\n", "", "XML"},
      {"Binary", std::string("\0\x01\xFF\xFE\x80junk", 9), "", ""},
      {"OtherXml", "<?xml version=\"1.0\"?><root/>", "", "DATAPACKET"},
      {"TruncatedInRow", good.substr(0, good.find("REP_TITLE=\"") + 14), "", "truncated"},
      {"TruncatedAfterRow", good.substr(0, good.find("</ROWDATA>")), "", "truncated"},
      {"FieldTwice", Packet({"Cost_Tax", "PRICE_DOT", "price_dot", "ADD_PROD", "REP_TITLE"}, {kGoodRow}), "price_dot",
       "twice"},
      {"ValueTwice", Packet(kAll, {{{"Cost_Tax", "1"}, {"COST_TAX", "2"}}}), "COST_TAX", "two values"},
      {"OtherEncoding", Packet(kAll, {kGoodRow}, "Shift_JIS"), "", "shift_jis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteSettings s = Untouched();
    const SettingsError e = ErrorFor(c.bytes, s);
    EXPECT_EQ(e.field(), c.field);
    EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    EXPECT_EQ(s.costTax, Untouched().costTax) << "nothing is read from a broken file";
  }
}

TEST_F(SuiteSettingsFile, MissingFileIsAnErrorNamingIt) {
  SuiteSettings s;
  try {
    ReadSuiteSettings(file_, s);
    // FAIL records the failure and returns from the test, so the catch below sees only what the
    // reader threw.
    FAIL() << "expected an error";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.file(), file_.string());
    EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadSuiteSettings(dir_.path(), s), SettingsError);  // a folder
}

// A FIFO in its place is refused at once, not waited on for a writer.
TEST_F(SuiteSettingsFile, FifoIsRefusedWithoutWaiting) {
  // Without the FIFO the read would fail for another reason, so the test stops if it cannot be
  // made. A plain open for reading would block here until a writer came.
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  SuiteSettings s;
  try {
    ReadSuiteSettings(file_, s);
    FAIL() << "expected an error";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
}

TEST_F(SuiteSettingsFile, HugeFileIsRefusedUnread) {
  Write(Packet(kAll, {kGoodRow}));
  // One byte over the limit. The file still begins with a good packet, so the error has to come
  // from the size.
  std::filesystem::resize_file(file_, kMaxSuiteSettingsBytes + 1);  // sparse: cheap to make
  SuiteSettings s;
  try {
    ReadSuiteSettings(file_, s);
    FAIL() << "expected an error";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

TEST(SuiteSettingsBytes, UsesTheGivenNameInMessages) {
  SuiteSettings s;
  ReadSuiteSettingsFromBytes(Packet(kAll, {kGoodRow}), "memory", s);
  EXPECT_EQ(s.priceDot, 2);
  try {
    // Cost_Tax is declared and passes, so the next name in order, PRICE_DOT, is the one reported.
    ReadSuiteSettingsFromBytes(Packet({"Cost_Tax"}, {kGoodRow}), "memory", s);
    FAIL() << "expected an error";
  } catch (const SettingsError& e) {
    // rfind from position 0 can match only at the very start, so this checks that the message
    // begins with the given name.
    EXPECT_EQ(std::string(e.what()).rfind("memory: ", 0), 0u) << e.what();
    EXPECT_EQ(e.field(), "PRICE_DOT");
  }
}

}  // namespace
}  // namespace avgcost
