#pragma once
// The files the tool writes for the operator (reports, ledger walks, the
// day's log). They are never written over the database or over anything
// that is not a plain text file, never through a symbolic link, and opening
// one never waits: a FIFO is refused before it is opened.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/unique_fd.h"

namespace avgcost {

// Files no output may replace, by whatever name it reaches them (the
// database's file).
using KeptFiles = std::vector<std::filesystem::path>;

// Why `file` may not be written as an output, as a sentence that names it;
// empty when it may. Refused: a symbolic link, a directory, a device, a
// FIFO or socket, one of `kept`, an existing file holding binary data (a
// database's first page is full of zero bytes), and a new file whose folder
// is missing or not writable.
std::string OutputFileProblem(const std::filesystem::path& file, const KeptFiles& kept = {});

// Replaces `file` with `bytes`: written to a new file in the same folder,
// flushed, then renamed into place, so a failed write leaves what was
// there. Empty on success, otherwise why nothing changed.
std::string ReplaceFile(const std::filesystem::path& file, std::string_view bytes, const KeptFiles& kept = {});

// Opens `file` for appending (made when missing) under the same rules;
// on failure the descriptor is -1 and `error` says why.
UniqueFd OpenForAppend(const std::filesystem::path& file, std::string& error);

// Writes all of `bytes` to `fd`, waiting for a pipe to take them only while
// `stop` (when given) says no. 0, or the errno of the failure (ECANCELED
// for a stop).
int WriteAll(int fd, std::string_view bytes, const std::function<bool()>& stop = {});

}  // namespace avgcost
