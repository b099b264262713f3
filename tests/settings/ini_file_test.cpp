#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "temp_folder.h"

namespace avgcost {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Big5: "[設定]" has ']' as the second byte of 設; "包" is A5 5D.
const std::string kBig5Section = "[\xB3]\xA9w]";
const std::string kBig5SectionName = "\xB3]\xA9w";
const std::string kBig5Comment = ";\xB5\xF9\xB8\xD1 \xA4\xA4\xA4\xE5";  // ;註解 中文

struct RoundTripCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class IniRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(IniRoundTrip, SerializeGivesBackEveryByte) {
  const std::string& bytes = GetParam().bytes;
  EXPECT_EQ(IniFile::Parse(bytes).Serialize(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, IniRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", ""},
        RoundTripCase{"OnlyLineEnds", "\n\r\n\n"},
        RoundTripCase{"CrLf", "[A]\r\nk=v\r\n\r\n[B]\r\nx = 1 \r\n"},
        RoundTripCase{"NoFinalNewline", "[A]\r\nk=v"},
        RoundTripCase{"MixedAndStrayCr", "[A]\nk=v\r\nj=w\r\r\n\rx=\r"},
        RoundTripCase{"Big5", kBig5Section + "\r\n" + kBig5Comment + "\r\nname=\xA5]\xA6W\r\n"},
        RoundTripCase{"BinaryJunk", "[A]\n\0\xFF\xFE=\x01\x02\n\0\0\n[\xFF\n"s},
        RoundTripCase{"BomAndComments", "\xEF\xBB\xBF[A]\n;k=1\n# k=2\n  k = 3\n"},
        RoundTripCase{"LongLine", "[A]\r\nk=" + std::string(1 << 20, 'x') + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileGet, MatchesNamesWithoutCaseAndTrimsValues) {
  const IniFile ini = IniFile::Parse(
      "top=0\n"
      "[Form]\r\n"
      "  MaskEdit2 =  2024/06/30 \t\r\n"
      ";CheckBox3=9\n"
      "#CheckBox3=8\n"
      "CheckBox3=1\n"
      "checkbox3=2\n"
      "formula=a=b\n"
      "[form]\n"
      "Later=x\n"
      "CheckBox3=3\n" +
      kBig5Section + "\nk=big5\n");

  EXPECT_EQ(ini.Get("FORM", "maskedit2"), "2024/06/30");
  EXPECT_EQ(ini.Get("form", "CHECKBOX3"), "1");  // comments skipped, first one wins
  EXPECT_EQ(ini.Get("Form", "formula"), "a=b");
  EXPECT_EQ(ini.Get("Form", "later"), "x");  // a repeated section is searched too
  EXPECT_EQ(ini.Get(kBig5SectionName, "K"), "big5");
  EXPECT_EQ(ini.Get("Form", "missing"), std::nullopt);
  EXPECT_EQ(ini.Get("Missing", "CheckBox3"), std::nullopt);
  EXPECT_EQ(ini.Get("", "top"), std::nullopt);  // lines before any section belong to none
}

TEST(IniFileGet, RawValueKeepsBlanksButNotTheLineEnd) {
  const IniFile ini = IniFile::Parse("[F]\r\nMaskEdit2=    /  /  \r\nOther= x \r\r\nLast=  ");
  EXPECT_EQ(ini.GetRaw("f", "maskedit2"), "    /  /  ");
  EXPECT_EQ(ini.GetRaw("F", "Other"), " x ");
  EXPECT_EQ(ini.GetRaw("F", "Last"), "  ");
  EXPECT_EQ(ini.Get("F", "Last"), "");
  EXPECT_EQ(ini.GetRaw("F", "None"), std::nullopt);
}

struct SetCase {
  const char* name;
  std::string before;
  std::string section, key, value;
  std::string after;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class IniSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(IniSet, ChangesOnlyWhatItMust) {
  const SetCase& c = GetParam();
  IniFile ini = IniFile::Parse(c.before);
  ini.Set(c.section, c.key, c.value);
  EXPECT_EQ(ini.Serialize(), c.after);
  EXPECT_EQ(ini.GetRaw(c.section, c.key), c.value);
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).GetRaw(c.section, c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniSet,
    ::testing::Values(
        SetCase{"ExistingKeyKeepsKeySpelling", "[a]\r\n  Key = old ;x\r\nz=1\r\n", "A", "key", "new",
                "[a]\r\n  Key =new\r\nz=1\r\n"},
        SetCase{"FirstOfDuplicateKeys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
        SetCase{"MissingKeyAfterLastKeyLine", "[A]\r\nx=1\r\n\r\n;c\r\n[B]\r\ny=2\r\n", "A", "k", "v",
                "[A]\r\nx=1\r\nk=v\r\n\r\n;c\r\n[B]\r\ny=2\r\n"},
        SetCase{"MissingKeyInEmptySection", "[A]\n[B]\n", "a", "k", "v", "[A]\nk=v\n[B]\n"},
        SetCase{"MissingKeyAtUnterminatedEnd", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v"},
        SetCase{"MissingKeyAfterStrayCr", "[A]\r\nx=1\r", "A", "k", "v", "[A]\r\nx=1\r\nk=v"},
        SetCase{"MissingSectionLf", "[B]\ny=2\n", "A", "k", "v", "[B]\ny=2\n[A]\nk=v\n"},
        SetCase{"MissingSectionUnterminated", "[B]\r\ny=2", "A", "k", "v", "[B]\r\ny=2\r\n[A]\r\nk=v"},
        SetCase{"EmptyFile", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        SetCase{"BlankValue", "[A]\nk=1\n", "A", "k", "    /  /  ", "[A]\nk=    /  /  \n"},
        SetCase{"ForeignBig5Kept",
                kBig5Section + "\r\n" + kBig5Comment + "\r\nname=\xA5]\r\n[A]\r\nk=1\r\n\0junk\xFF\r\n"s, "A", "k",
                "2", kBig5Section + "\r\n" + kBig5Comment + "\r\nname=\xA5]\r\n[A]\r\nk=2\r\n\0junk\xFF\r\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileSet, RefusesWhatCouldNotBeReadBack) {
  IniFile ini = IniFile::Parse("[A]\nk=1\n");
  EXPECT_THROW(ini.Set("A", "k", "two\nlines"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", "k", "cr\r"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", "a=b", "1"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", " k", "1"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", "", "1"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A", ";k", "1"), std::invalid_argument);
  EXPECT_THROW(ini.Set("A\n[B]", "k", "1"), std::invalid_argument);
  EXPECT_EQ(ini.Serialize(), "[A]\nk=1\n");
}

TEST(IniFileLoad, MissingFileIsEmptyAndOtherErrorsNameTheFile) {
  TempFolder dir;
  EXPECT_EQ(IniFile::Load(dir / "none.ini").Serialize(), "");
  try {
    IniFile::Load(dir.path());  // a folder cannot be read as a file
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
  }
}

TEST(IniFileSave, ReplacesTheFileKeepingItsModeAndLeavesNoTemporary) {
  TempFolder dir;
  const auto file = dir / "Bill.ini";
  WriteBytes(file, "[A]\r\nk=1");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

  IniFile ini = IniFile::Load(file);
  ini.Set("A", "k", "2");
  ini.Save(file);

  EXPECT_EQ(ReadBytes(file), "[A]\r\nk=2");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(IniFileSave, WritesThroughASymbolicLink) {
  TempFolder dir;
  WriteBytes(dir / "real.ini", "[A]\nk=1\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");

  IniFile ini = IniFile::Load(dir / "link.ini");
  ini.Set("A", "k", "2");
  ini.Save(dir / "link.ini");

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadBytes(dir / "real.ini"), "[A]\nk=2\n");
}

TEST(IniFileSave, UnwritableFolderNamesTheFile) {
  TempFolder dir;
  const auto file = dir / "no-such-folder" / "Bill.ini";
  try {
    IniFile::Parse("[A]\nk=1\n").Save(file);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace avgcost
