#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return avgcost::RunBatch(args, stdout, stderr);
}
