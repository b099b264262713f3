#pragma once
// The files --report and --trace-csv name ('-': standard output): checked
// before the run, written after it whatever its ending.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "engine/cost_report.h"

namespace avgcost {

// Why the outputs the command line names may not be written, as a line
// that names the option; empty when they may.
std::string RefusedOutputs(const BatchOptions& batch, const std::string& database);

// Writes the report and the trace the command line asked for, then the
// report's summary, on `err`. An output that cannot be written is said on
// its own line, sets `notWritten` and changes nothing else. False when
// standard output's reader went away, or a stop came, before all of it
// was written.
bool WriteOutputs(const BatchOptions& batch, const std::string& database, const CostReport& report,
                  const std::vector<TracePoint>& trace, std::FILE* out, std::FILE* err, bool* notWritten = nullptr);

}  // namespace avgcost
