#pragma once
// The files the tool writes for the operator (reports, ledger walks, the
// day's log, the kept reports). An output replaces only a file this tool
// wrote: never the database, the suite's own files, the day's logs or the
// kept reports, nor anything that is not a plain text file; never through
// a symbolic link; and opening one never waits: a FIFO is refused before it
// is opened.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/unique_fd.h"

namespace avgcost {

// Files no output may replace, by whatever name it reaches them (the
// database's file, a connections or settings file named on a command line).
using KeptFiles = std::vector<std::filesystem::path>;

// The first lines of the files an output may replace: the header rows of
// the tool's reports and traces, without byte order mark or line end.
using OwnHeaders = std::vector<std::string>;

// The suite folder's own files, and the names of the tool's records in its
// logs folder: no output replaces them, whatever they hold.
inline constexpr const char* kSuiteFileNames[] = {"connections.ini", "Zintova.dat", "Bill.ini"};
inline constexpr const char* kLogsFolderName = "logs";
inline constexpr const char* kDayLogPrefix = "avgcost-reset-";
inline constexpr const char* kKeptReportPrefix = "avgcost-report-";

// Why `file` may not be replaced by an output, as a sentence that names it
// and the rule; empty when it may. Refused: one of `kept`; a symbolic link,
// a folder, a device, a FIFO or socket; a suite file or a record of the
// logs folder (by name, in the suite folder); an existing file that is
// neither empty nor begins with one of `headers` (a file that cannot be
// read is refused with the reason); and a new file whose folder is missing
// or not writable.
std::string OutputFileProblem(const std::filesystem::path& file, const KeptFiles& kept = {},
                              const OwnHeaders& headers = {});

// Replaces `file` with `bytes` under the rules above (without `headers`,
// the first line of `bytes` is the one header accepted): written to a new
// file in the same folder, flushed, then renamed into place, so a failed
// write leaves what was there. Empty on success, otherwise why nothing
// changed.
std::string ReplaceFile(const std::filesystem::path& file, std::string_view bytes, const KeptFiles& kept = {},
                        const OwnHeaders& headers = {});

// Writes `bytes` as the new file `file`, never over anything that has that
// name by then, nor over one of `kept` (the tool's own records, named by
// the tool). Empty on success, otherwise why nothing was written.
std::string WriteNewFile(const std::filesystem::path& file, std::string_view bytes, const KeptFiles& kept = {});

// Whether two names reach one file: the same device and inode, or, while
// one of them does not exist yet, the same folder (by device and inode, as
// the system reaches it through links, ".." and mounts) and name.
bool SameOutputFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Opens `file` (a day's log, named by the tool) for appending, made when
// missing, never through a link nor on anything but a regular file; on
// failure the descriptor is -1 and `error` says why.
UniqueFd OpenForAppend(const std::filesystem::path& file, std::string& error);

// Writes all of `bytes` to `fd`, waiting for a pipe to take them only while
// `stop` (when given) says no. 0, or the errno of the failure (ECANCELED
// for a stop).
int WriteAll(int fd, std::string_view bytes, const std::function<bool()>& stop = {});

}  // namespace avgcost
