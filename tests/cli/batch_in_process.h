#pragma once
// The batch run in the test's own process, its two outputs caught in
// temporary files.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_main.h"

namespace avgcost::test {

// What a program wrote to a temporary file; the file is closed.
inline std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Runs the batch on `args`; returns its status, with its standard output
// and standard error in `out` and `err`.
inline int BatchInProcess(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::FILE* o = std::tmpfile();
  std::FILE* e = std::tmpfile();
  const int status = RunBatch(args, o, e);
  out = Contents(o);
  err = Contents(e);
  return status;
}

}  // namespace avgcost::test
