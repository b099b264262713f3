// The files the tool writes for the operator: what they refuse to write
// over, and how they replace what they may.
#include "settings/output_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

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
           {folder / "copy.fdb", "this tool did not write"},
           {folder / "folder", "is a folder"},
           {folder / "fifo", "is a FIFO"},
           {"/dev/null", "is a device"},
           {folder / "link.csv", "is a symbolic link"},
           {folder / "dangling.csv", "is a symbolic link"},
           {folder / "missing" / "r.csv", "folder that does not exist"},
       }) {
    SCOPED_TRACE(c.file.string());
    const std::string problem = OutputFileProblem(c.file, {kept}, {"text"});
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_EQ(ReplaceFile(c.file, "text\n", {kept}), problem);
  }
  EXPECT_EQ(ReadBytes(kept).size(), 8192u);
  EXPECT_FALSE(std::filesystem::exists(folder / "absent.csv"));
  // A database a server holds where this user cannot look is known by its
  // path.
  EXPECT_NE(OutputFileProblem(folder / "hidden.fdb", {folder / "hidden.fdb"}), "");
  // What it may write: a new file, an earlier report, an empty one.
  WriteBytes(folder / "empty.csv", "");
  for (const char* name : {"new.csv", "old.csv", "empty.csv"})
    EXPECT_EQ(OutputFileProblem(folder / name, {kept}, {"product"}), "");
}

// The problem `file` has for a user who may not read it: root reads every
// file, so as root the look is taken by a child that is "nobody".
std::string ProblemForAnotherUser(const std::filesystem::path& file, const OwnHeaders& headers) {
  if (geteuid() != 0) return OutputFileProblem(file, {}, headers);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const std::string problem = OutputFileProblem(file, {}, headers);
    _exit(write(pipeFds[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string problem;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return problem;
}

// An output replaces only a file this tool wrote: an empty one or one that
// begins with the header of its report or trace. The suite's own files and
// the records of its logs folder are refused by name, whatever they hold.
TEST_F(OutputFileTest, ReplacesOnlyWhatThisToolWrote) {
  const char* previous = std::getenv("AVGCOST_SUITE_DIR");
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  setenv("AVGCOST_SUITE_DIR", folder.path().c_str(), 1);
  const std::string report = "product,old average";
  const std::string trace = "date,key,flag";
  const auto logs = folder / "logs";
  std::filesystem::create_directory(logs);
  WriteBytes(folder / "connections.ini", "[Lumvex]\r\nDatabase=/srv/pos.fdb\r\n");
  WriteBytes(folder / "Bill.ini", "");
  WriteBytes(logs / "avgcost-reset-2024-06-30.log", "=== 2024-06-30 02:30:00 run started\n");
  WriteBytes(logs / "avgcost-report-2024-06-30-023000.csv", "\xEF\xBB\xBF" + report + "\r\n");
  WriteBytes(folder / "earlier.csv", "\xEF\xBB\xBF" + report + "\r\nP1,1\r\n");
  WriteBytes(folder / "walk.csv", trace + "\n");
  WriteBytes(folder / "empty.csv", "");
  WriteBytes(folder / "theirs.csv", "product,price\r\nP1,1\r\n");
  WriteBytes(folder / "notes.txt", report);  // the header alone, without a line end
  struct Case {
    std::filesystem::path file;
    const char* says;  // empty: accepted
  };
  for (const Case& c : std::vector<Case>{
           {folder / "connections.ini", "the suite's own connections.ini"},
           {folder / "Zintova.dat", "the suite's own Zintova.dat"},
           {folder / "Bill.ini", "the suite's own Bill.ini"},
           {logs / "avgcost-reset-2024-06-30.log", "one of this tool's day logs"},
           {logs / "avgcost-reset-2024-07-01.log", "one of this tool's day logs"},
           {logs / "avgcost-report-2024-06-30-023000.csv", "one of this tool's kept reports"},
           {folder / "theirs.csv", "this tool did not write"},
           {kept, "this tool did not write"},
           {folder / "earlier.csv", ""},
           {folder / "walk.csv", ""},
           {folder / "notes.txt", ""},
           {folder / "empty.csv", ""},
           {logs / "mine.csv", ""},
       }) {
    SCOPED_TRACE(c.file.string());
    const std::string problem = OutputFileProblem(c.file, {}, {report, trace});
    if (*c.says == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
  // Without headers given, the one the new contents begin with.
  EXPECT_NE(ReplaceFile(folder / "walk.csv", "\xEF\xBB\xBF" + report + "\r\n"), "");
  EXPECT_EQ(ReplaceFile(folder / "earlier.csv", "\xEF\xBB\xBF" + report + "\r\nP2,2\r\n"), "");
  EXPECT_NE(ReplaceFile(folder / "Bill.ini", "\xEF\xBB\xBF" + report + "\r\n"), "");
  EXPECT_EQ(ReadBytes(folder / "Bill.ini"), "");
  if (saved)
    setenv("AVGCOST_SUITE_DIR", saved->c_str(), 1);
  else
    unsetenv("AVGCOST_SUITE_DIR");

  // A file this user cannot read may be a server's database: refused, and
  // the reason said.
  const auto hidden = folder / "hidden.csv";
  WriteBytes(hidden, "\xEF\xBB\xBF" + report + "\r\n");
  ASSERT_EQ(chmod(hidden.c_str(), 0600), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  const std::string problem = ProblemForAnotherUser(hidden, {report});
  EXPECT_NE(problem.find("cannot read"), std::string::npos) << problem;
  EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;
}

// Two names of one file are one output, however they are spelled.
TEST_F(OutputFileTest, TwoSpellingsOfOneFileAreOneFile) {
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory_symlink(folder / "real", folder / "linked");
  WriteBytes(folder / "real" / "same.csv", "");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder / "real");
  EXPECT_TRUE(SameOutputFile("same.csv", "./same.csv"));
  EXPECT_TRUE(SameOutputFile("new.csv", "./new.csv"));
  std::filesystem::current_path(cwd);
  for (const char* name : {"same.csv", "new.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameOutputFile(folder / "real" / name, folder / "linked" / name));
    EXPECT_TRUE(SameOutputFile(folder / "real" / name, folder / "linked" / ".." / "real" / name));
    EXPECT_FALSE(SameOutputFile(folder / "real" / name, folder / "real" / "other.csv"));
  }
  std::filesystem::create_hard_link(folder / "real" / "same.csv", folder / "hard.csv");
  EXPECT_TRUE(SameOutputFile(folder / "hard.csv", folder / "linked" / "same.csv"));
}

// A linked folder then "..": the system follows the link first, so the
// name leads into the link's parent, not back to where the text says.
TEST_F(OutputFileTest, ALinkedFolderThenItsParentIsTheLinksParent) {
  std::filesystem::create_directories(folder / "real" / "deep");
  std::filesystem::create_directory_symlink(folder / "real" / "deep", folder / "link2");
  const auto viaLink = folder / "link2" / ".." / "x.csv";
  EXPECT_TRUE(SameOutputFile(viaLink, folder / "real" / "x.csv"));
  EXPECT_FALSE(SameOutputFile(viaLink, folder / "x.csv"));
  // A file kept from outputs is found the same way, made or not.
  EXPECT_NE(OutputFileProblem(viaLink, {folder / "real" / "x.csv"}), "");
  EXPECT_EQ(OutputFileProblem(viaLink, {folder / "x.csv"}), "");
}

// A folder mounted a second time (a bind mount) shows the same folder under
// another name. Needs a mount namespace of its own: skipped where the
// system gives none.
TEST_F(OutputFileTest, AFolderMountedTwiceIsOneFolder) {
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory(folder / "view");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount((folder / "real").c_str(), (folder / "view").c_str(), nullptr, MS_BIND, nullptr) != 0)
      _exit(77);
    _exit(SameOutputFile(folder / "view" / "y.csv", folder / "real" / "y.csv") &&
                  !SameOutputFile(folder / "view" / "y.csv", folder / "real" / "z.csv")
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for this user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the two names of one new file were taken for two files";
}

TEST_F(OutputFileTest, ReplacesAFileWholeKeepingItsPermissions) {
  const auto file = folder / "old.csv";
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  EXPECT_EQ(ReplaceFile(file, "product\r\nP2\r\n"), "");
  EXPECT_EQ(ReadBytes(file), "product\r\nP2\r\n");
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
