/*
 * Holds IniFile to a byte-exact contract: text that is parsed and serialized comes back unchanged,
 * and a Set touches only the line it must. Parsing, lookup and editing are checked on strings in
 * memory, with two tables of named cases driving the round trip and the edits. Loading and saving
 * are checked on real files in a temporary folder, where mode, symbolic links, inode and leftover
 * files matter as much as the contents. Saves that depend on folder permissions go through a
 * helper that can run them in a forked child without root's rights, since root would not be
 * stopped by those permissions.
 */
#include "settings/ini_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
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

// Conventional number of the unprivileged "nobody" account on Linux; it serves below as both the
// group and the user id.
constexpr uid_t kNobody = 65534;

// Big5: "[設定]" has ']' as the second byte of 設; "包" is A5 5D.
const std::string kBig5Section = "[\xB3]\xA9w]";
// The name between the brackets, as lookups take it. Its second byte is ']', so a parser that
// ended the name at the first ']' would see only B3 and never match this section.
const std::string kBig5SectionName = "\xB3]\xA9w";
const std::string kBig5Comment = ";\xB5\xF9\xB8\xD1 \xA4\xA4\xA4\xE5";  // ;註解 中文

// The input is a std::string and not a char pointer, so that NUL bytes inside a case count as
// data.
struct RoundTripCase {
  const char* name;
  std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. A failing case is then shown by its name and not as a dump of the struct's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class IniRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(IniRoundTrip, SerializeGivesBackEveryByte) {
  const std::string& bytes = GetParam().bytes;
  EXPECT_EQ(IniFile::Parse(bytes).Serialize(), bytes);
}

// BinaryJunk needs the s suffix on its literal: without it the string would end at the first NUL
// and test only "[A]\n". LongLine carries a value of 1,048,576 characters. The last argument turns
// each case's name into the test name, so names must be unique and made of letters and digits.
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

// CheckBox3 has three live values here, 1 and 2 in [Form] and 3 in the repeated [form]; the lookup
// gives 1, the first in file order. "formula=a=b" is split at its first '=', so the rest of the
// line belongs to the value.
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

// In "Other= x \r\r\n" both carriage returns count as line end, so the raw value is " x ". A key
// that holds only blanks gives an empty string from Get, which callers can tell from the
// std::nullopt of a missing key.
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

// The re-parse at the end catches an edit that looks right in the object but could not be read
// back from the written text.
TEST_P(IniSet, ChangesOnlyWhatItMust) {
  const SetCase& c = GetParam();
  IniFile ini = IniFile::Parse(c.before);
  ini.Set(c.section, c.key, c.value);
  EXPECT_EQ(ini.Serialize(), c.after);
  EXPECT_EQ(ini.GetRaw(c.section, c.key), c.value);
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).GetRaw(c.section, c.key), c.value);
}

// An existing key keeps everything left of its '=' and loses everything right of it: "  Key = old
// ;x" becomes "  Key =new", so ";x" was value, not comment. A new key goes below the section's
// last key line, ahead of trailing blanks and comments. New lines take the line end the file uses,
// CRLF for an empty file. Where the last line had no line end, it gains one and the added line
// goes without: "x=1" becomes "x=1\r\nk=v".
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

// Each refused name or value would read back as something else: "a=b" as key "a", " k" without its
// blank, ";k" as a comment, and a line break as an extra line. The final check shows that a
// refused Set leaves the document untouched.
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

// A missing file is a normal first run and gives an empty document, while a path that exists but
// cannot be read must throw, or a later save could replace contents nobody saw.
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
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// Were the link itself replaced, link.ini would turn into a regular file and real.ini would still
// hold k=1.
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

// Runs `save` as an operator without root's privileges: in a child process
// that became "nobody" when the tests run as root (root may write any
// folder), in this process otherwise. Gives the error text, empty when the
// save succeeded, or std::nullopt when no such operator can be had.
std::optional<std::string> SaveAsOperator(const std::function<void()>& save) {
  // The "error: " prefix keeps a failure with an empty message distinct from success, which is the
  // empty string.
  auto attempt = [&]() -> std::string {
    try {
      save();
      return {};
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  };
  if (::geteuid() != 0) return attempt();

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // This text stands until the change of user has succeeded; the parent turns it into
    // std::nullopt.
    std::string result = "no operator";
    // The order matters: dropping groups and setting the group need root's rights, which setuid
    // gives up for good.
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) result = attempt();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[512];
  // The read reports the end only when no write end is open, hence the parent's close above.
  // Draining the pipe before waitpid also keeps a long message from blocking the child.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (result == "no operator") return std::nullopt;
  return result;
}

// Bill.ini beside a program in a folder the operator cannot write, the file
// itself writable: the save rewrites the file in place. In a folder they can
// write it still replaces the file (a new inode), and a missing file in a
// closed folder is an error naming it.
TEST(IniFileSave, AFolderTheOperatorCannotWriteGetsTheFileRewrittenInPlace) {
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);  // the operator may pass through
  // sameInode is compared only for cases that are saved.
  const struct {
    const char* name;
    mode_t folderMode;
    bool fileExists;
    bool saved, sameInode;
  } cases[] = {
      {"closed folder", 0555, true, true, true},
      {"open folder", 0777, true, true, false},
      {"closed folder, no file", 0555, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = dir / c.name;
    const auto file = folder / "Bill.ini";
    std::filesystem::create_directory(folder);
    ino_t inode = 0;
    if (c.fileExists) {
      WriteBytes(file, "[A]\r\nk=1\r\n");
      // Set explicitly because the umask may have removed the write bits when the file was
      // created.
      ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      inode = st.st_ino;
    }
    // The folder is closed only after the file is in it, since an ordinary user could not create
    // one afterwards.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    IniFile ini = IniFile::Parse("[A]\r\nk=1\r\n");
    ini.Set("A", "k", "22");
    const auto error = SaveAsOperator([&] { ini.Save(file); });
    ::chmod(folder.c_str(), 0755);
    if (!error) GTEST_SKIP() << "cannot act as an operator without root's rights";

    if (c.saved) {
      EXPECT_EQ(*error, "");
      EXPECT_EQ(ReadBytes(file), "[A]\r\nk=22\r\n");
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      // Rewriting in place keeps the inode number. A replacement is made while the old file still
      // exists, so its number must differ.
      EXPECT_EQ(st.st_ino == inode, c.sameInode);
      int entries = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
      EXPECT_EQ(entries, 1);  // no temporary left behind
    } else {
      EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
      // A failed save must not leave a new, partial file behind either.
      EXPECT_FALSE(std::filesystem::exists(file));
    }
  }
}

}  // namespace
}  // namespace avgcost
