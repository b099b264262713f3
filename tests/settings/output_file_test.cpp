// The files the tool writes for the operator: what they refuse to write
// over, and how they replace what they may.
#include "settings/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_folder.h"

namespace avgcost {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(kept, std::string("\x01\x00\x39\x30", 4) + std::string(8188, '\0'));  // a database's first page
    WriteBytes(folder / "old.csv", "\xEF\xBB\xBFproduct\r\nP1\r\n");
  }
  TempFolder folder;
  std::filesystem::path kept = folder / "shop.fdb";
};

TEST_F(OutputFileTest, RefusesWhatItMustNotWriteOver) {
  std::filesystem::create_hard_link(kept, folder / "shop-link.fdb");
  WriteBytes(folder / "copy.fdb", ReadBytes(kept));
  std::filesystem::create_directory(folder / "folder");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "old.csv", folder / "link.csv");
  std::filesystem::create_symlink(folder / "absent.csv", folder / "dangling.csv");
  struct Case {
    std::filesystem::path file;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {kept, "is the database itself"},
           {folder / "shop-link.fdb", "is the database itself"},
           {folder / "." / "shop.fdb", "is the database itself"},
           {folder / "copy.fdb", "holds binary data"},
           {folder / "folder", "is a folder"},
           {folder / "fifo", "is a FIFO"},
           {"/dev/null", "is a device"},
           {folder / "link.csv", "is a symbolic link"},
           {folder / "dangling.csv", "is a symbolic link"},
           {folder / "missing" / "r.csv", "folder that does not exist"},
       }) {
    SCOPED_TRACE(c.file.string());
    const std::string problem = OutputFileProblem(c.file, {kept});
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_EQ(ReplaceFile(c.file, "text\n", {kept}), problem);
  }
  EXPECT_EQ(ReadBytes(kept).size(), 8192u);
  EXPECT_FALSE(std::filesystem::exists(folder / "absent.csv"));
  // A database a server holds where this user cannot look is known by its
  // path.
  EXPECT_NE(OutputFileProblem(folder / "hidden.fdb", {folder / "hidden.fdb"}), "");
  // What it may write: a new file, a text file, an empty one.
  WriteBytes(folder / "empty.csv", "");
  for (const char* name : {"new.csv", "old.csv", "empty.csv"}) EXPECT_EQ(OutputFileProblem(folder / name, {kept}), "");
}

TEST_F(OutputFileTest, ReplacesAFileWholeKeepingItsPermissions) {
  const auto file = folder / "old.csv";
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  EXPECT_EQ(ReplaceFile(file, "new\n"), "");
  EXPECT_EQ(ReadBytes(file), "new\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST_F(OutputFileTest, AppendingNeverWaitsForAFifo) {
  const auto fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader on the FIFO: without one an opening for writing fails anyway.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  std::string error;
  EXPECT_EQ(OpenForAppend(fifo, error).get(), -1);
  EXPECT_NE(error.find("is a FIFO"), std::string::npos) << error;
  ::close(reader);

  const auto log = folder / "day.log";
  UniqueFd fd = OpenForAppend(log, error);
  ASSERT_GE(fd.get(), 0) << error;
  EXPECT_EQ(WriteAll(fd.get(), "a line\n"), 0);
  EXPECT_EQ(ReadBytes(log), "a line\n");
}

}  // namespace
}  // namespace avgcost
