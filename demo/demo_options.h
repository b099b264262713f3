#pragma once
// What a demo database is made of: how many products, how many days of
// history, and the seed that makes the same options give the same file.
#include <cstdint>

namespace avgcost::demo {

// About this many movement lines per product, whatever the number of days:
// a longer history is a quieter one.
inline constexpr int kLinesPerProduct = 100;

// The history ends on this day, so the same options give the same database
// whenever they run.
inline constexpr const char* kLastDay = "2026/11/30";

struct DemoOptions {
  int products = 50;
  int days = 120;
  std::uint64_t seed = 1;
};

}  // namespace avgcost::demo
