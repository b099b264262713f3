#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace avgcost {

// The whole batch program; returns its exit status.
int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace avgcost
