/*
 * Builds a whole store history in memory from a product count, a number of days and a seed. The
 * generator makes the products first, then walks the days in order: it draws which products move,
 * packs those lines into documents, gives them times and numbers, and writes their rows in time
 * order. Each row written also moves its product's running stock and cost, which later rows read.
 * One random engine feeds every step, so the order of draws is part of the result: a draw added,
 * dropped or moved changes everything after it.
 */
#include "demo/store_history.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

#include "db/schema_contract.h"
#include "demo/literal_number.h"
#include "engine/calendar.h"
#include "settings/big5.h"

namespace avgcost::demo {
namespace {

// The same numbers for the same seed on every platform: only the engine's
// raw output is used, never the standard distributions, whose results
// differ between library versions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // The top 53 bits fill a double's mantissa exactly, so no rounding can lift the result to 1.
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)
  // Both ends are included: for Int(1, 6) a raw 13 gives 1 + 13 % 6 = 2. `hi` must not be below
  // `lo`, as hi = lo - 1 would divide by zero. A range of one value still uses up a draw.
  int Int(int lo, int hi) { return lo + static_cast<int>(engine_() % static_cast<std::uint64_t>(hi - lo + 1)); }
  double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }
  // Events with `mean` expected: the whole part, and one more by chance.
  int Count(double mean) {
    // A mean of 2.3 gives 2, or 3 with chance 0.3. The mean must not be negative. One draw is used
    // even when the mean is whole.
    int n = static_cast<int>(mean);
    return n + (Chance(mean - n) ? 1 : 0);
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    // Swaps from the back, each place with one at or before it. Written out because std::shuffle
    // may give another order with another library. Vectors of zero or one element use no draw.
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[engine_() % i]);
  }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    // The vector must not be empty, or the modulo divides by zero; callers check first.
    return v[engine_() % v.size()];
  }

 private:
  std::mt19937_64 engine_;
};

// The values index the tables below as well as the day's events and bill sequences, so a new kind
// needs its entry at the same place in each. kKinds is the count and must stay last.
enum Kind {
  kPurchase,
  kPurchaseReturn,
  kSale,
  kSaleReturn,
  kSaleDetail,
  kSaleReturnDetail,
  kPos,
  kPosDetail,
  kAdjustment,
  kTransferIn,
  kTransferOut,
  kAssembly,
  kKinds
};

// Share of a stocked product's lines per kind. An assembly document adds
// about two component lines (of other products) per output line, and the
// stocktakes one line per product each; together about one.
constexpr std::array<double, kKinds> kShare = {0.14, 0.02, 0.16, 0.02, 0.05, 0.01, 0.36, 0.06, 0.02, 0.03, 0.03, 0.02};
// 0.02 assembly lines times the mean of 1 to 3 components. Kept out of kShare because component
// lines are not drawn as events of their own; they come with the assembly that uses them.
constexpr double kComponentShare = 0.04;
// A document's size is drawn from 1 to this. Assemblies stay at 1, so the component rows under a
// bill belong to a single output.
constexpr std::array<int, kKinds> kMaxLines = {8, 3, 6, 2, 3, 2, 4, 2, 5, 10, 10, 1};
// Detail kinds carry their parent's prefix, so a detail document without a parent can still take
// the next number of the parent's series.
constexpr std::array<const char*, kKinds> kBillPrefix = {"PI", "PR", "SA", "SR", "SA", "SR",
                                                         "R",  "R",  "AJ", "TI", "TO", "AS"};
// Products not kept in stock sell only, over the counter or wholesale.
constexpr double kNonStockScale = 1.0 / (0.16 + 0.36);

constexpr int kDayStartMs = 8 * 3600 * 1000;
constexpr int kDaySpanMs = 14 * 3600 * 1000;
// 22:30, half an hour after the nominal end of the shop's day.
constexpr int kStocktakeMs = 22 * 3600 * 1000 + 30 * 60 * 1000;

// Partly a fixed profile drawn once, partly running state: `cost` and `book` change as documents
// are written, so they hold the values of the moment reached in the history.
struct Product {
  std::string id;
  std::string name;
  bool stocked = true;
  bool kit = false;  // sold as a set; its components move stock
  double cost = 0;   // current unit purchase cost, drifting
  double price = 0;  // shelf price per unit
  int pack = 1;
  int wholesale = 1;  // largest usual wholesale quantity
  double rate = 0;    // lines per day
  double cover = 0;   // units a purchase usually has to last for
  // May go below zero, as sales do not check it. For products not kept in stock it only falls.
  double book = 0;    // stock as the documents leave it
};

struct Doc {
  Kind kind = kPurchase;
  std::vector<int> lines;  // product indices
  int ms = 0;              // time of day
  std::string billId;
  std::string key;
};

// Ids, document keys and dates are ASCII, whose Big5 bytes are the same.
Value Ascii(const std::string& text) { return Value::FromText(Big5Text(text)); }
Value Big5(const std::string& utf8) { return Value::FromText(ToBig5(utf8)); }

// `decimals` may be 0 to 2, the range LiteralNumber has powers of ten for.
Value Num(double value, int decimals) { return Value::FromNumber(LiteralNumber(value, decimals)); }
Value Qty(double value) { return Num(value, 0); }
Value Money(double value) { return Num(value, 2); }
// Keeps running costs and prices at whole cents before they are multiplied further; Money rounds
// once more when the cell is made.
double Round2(double value) { return std::round(value * 100.0) / 100.0; }

// A row's values, moved in. A braced list is evaluated left to right, so
// the random draws inside a row keep their order.
template <std::size_t N>
void Add(TableRows& table, Value (&&row)[N]) {
  // The row's length is not checked against the table's columns. Cells lie in one flat list, so a
  // value too many or too few would shift every later row.
  for (Value& value : row) table.cells.push_back(std::move(value));
}

// 30,661,007 ms on 2026/11/30 gives "261130-083101 007". The parts have fixed widths, so within a
// century text order is time order.
std::string KeyInTime(const CalendarDate& date, int ms) {
  char text[32];
  int s = ms / 1000;
  std::snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d %03d", date.year % 100, date.month, date.day, s / 3600,
                s / 60 % 60, s % 60, ms % 1000);
  return text;
}

// Sequence 7 on 2026/11/30 with "PI" gives "PI26113000007". The date is part of the number, so
// sequences can start again each day.
std::string BillId(const char* prefix, const CalendarDate& date, int sequence) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02d%02d%02d%05d", prefix, date.year % 100, date.month, date.day, sequence);
  return text;
}

std::string ProductName(Random& random) {
  static const char* kFirst[] = {"特級", "有機", "家庭號", "精選", "無糖", "低脂", "經典", "原味", "台灣",   "日式",
                                 "香濃", "輕盈", "高山",   "黑糖", "海鹽", "蜂蜜", "炭焙", "鮮榨", "古早味", "手工"};
  static const char* kSecond[] = {"鮮奶", "綠茶",   "咖啡",   "餅乾", "泡麵", "洗髮精", "衛生紙", "醬油",
                                  "白米", "礦泉水", "巧克力", "果汁", "牙膏", "沐浴乳", "吐司",   "烏龍茶",
                                  "豆漿", "米粉",   "洗衣精", "奶茶", "花生", "麥片",   "肉鬆",   "香皂"};
  static const char* kSize[] = {"小", "中", "大", "特大", "六入", "十二入", "袋裝", "罐裝", "盒裝", "瓶裝"};
  // One draw a statement: joined in a single + expression, the order of the three draws would be
  // up to the compiler. The lists make 20 * 24 * 10 = 4,800 names, so names can repeat and only
  // the id tells products apart.
  std::string name = kFirst[random.Int(0, std::size(kFirst) - 1)];
  name += kSecond[random.Int(0, std::size(kSecond) - 1)];
  name += kSize[random.Int(0, std::size(kSize) - 1)];
  return name;
}

// Good for one Run, which moves the filled tables out.
class Generator {
 public:
  explicit Generator(const DemoOptions& options) : options_(options), random_(options.seed) {
    // The last day counts as a day of the history: 120 days ending 2026/11/30 begin 119 days
    // earlier, on 2026/08/03.
    first_ = AddDays(*ParseYmd(kLastDay), -(options.days - 1));
  }

  StoreHistory Run() {
    // One per 45 days, between one and three: 120 days give 2, 7 days still give 1. MakeProducts
    // works out the same number for its line budget, so the two formulas must agree.
    const int stocktakes = std::clamp(options_.days / 45, 1, 3);
    ReserveRows(stocktakes);
    MakeProducts();
    std::vector<int> stocktakeDays;
    // Spaces the counts evenly inside the history: two in 120 days fall on day indices 40 and 80.
    for (int k = 1; k <= stocktakes; ++k) stocktakeDays.push_back(options_.days * k / (stocktakes + 1));
    for (int day = 0; day < options_.days; ++day) {
      Day(day);
      // Runs after the day's documents, since it counts the stock they leave.
      if (std::find(stocktakeDays.begin(), stocktakeDays.end(), day) != stocktakeDays.end()) Stocktake(day);
    }
    StoreHistory history;
    history.products = products_.size();
    history.stockedProducts = stocked_.size();
    history.documents = documents_;
    for (TableRows* t : {&product_, &instorage_, &instoragebk_, &sal_, &salbk_, &salDet_, &salbkDet_, &pos_, &posDet_,
                         &chgMaster_, &chgSub_, &trnin_, &trnout_, &asmTar_, &asmSrc_}) {
      // Has to read the row count before the move below empties the table.
      if (t->movement) history.movementLines += t->RowCount();
      history.tables.push_back(std::move(*t));
    }
    return history;
  }

 private:
  // Room for every table's rows before they come, so a table never grows by
  // moving all it holds: twice a kind's share of the lines, as the products
  // not kept in stock sell twice as often. Room never written to takes no
  // memory.
  void ReserveRows(int stocktakes) {
    // For 50 products this is 10,000 lines, so POS_SUB gets room for 3,600 rows, or 25,200 cells
    // at seven columns.
    const double lines = 2.0 * options_.products * kLinesPerProduct;
    auto reserve = [](TableRows& table, double rows) {
      table.cells.reserve(static_cast<std::size_t>(rows) * table.columns.size());
    };
    reserve(product_, options_.products);
    reserve(instorage_, lines * kShare[kPurchase]);
    reserve(instoragebk_, lines * kShare[kPurchaseReturn]);
    reserve(sal_, lines * kShare[kSale]);
    reserve(salbk_, lines * kShare[kSaleReturn]);
    reserve(salDet_, lines * kShare[kSaleDetail]);
    reserve(salbkDet_, lines * kShare[kSaleReturnDetail]);
    reserve(pos_, lines * kShare[kPos]);
    reserve(posDet_, lines * kShare[kPosDetail]);
    reserve(chgMaster_, lines * kShare[kAdjustment] + stocktakes);
    // A stocktake writes one line per stocked product, so the full product count is an upper
    // bound.
    reserve(chgSub_, lines * kShare[kAdjustment] + stocktakes * options_.products);
    reserve(trnin_, lines * kShare[kTransferIn]);
    reserve(trnout_, lines * kShare[kTransferOut]);
    reserve(asmTar_, lines * kShare[kAssembly]);
    reserve(asmSrc_, lines * kComponentShare);
  }

  void MakeProducts() {
    const int stocktakes = std::clamp(options_.days / 45, 1, 3);
    double shares = kComponentShare;
    for (double share : kShare) shares += share;
    // Leaves room for the stocktake lines within kLinesPerProduct. The shares add up to 0.96 with
    // components, so two stocktakes give 98 / 96 = 1.02: about 98 drawn lines and 2 counted ones,
    // 100 in all.
    const double stockedScale = (kLinesPerProduct - stocktakes) / (kLinesPerProduct * shares);
    for (int i = 0; i < options_.products; ++i) {
      Product p;
      char id[16];
      std::snprintf(id, sizeof id, "P%06d", i + 1);
      p.id = id;
      p.name = ProductName(random_);
      p.stocked = !random_.Chance(0.10);
      // Only products not kept in stock can be sets, about one in twenty overall. The second draw
      // is made for those products alone.
      p.kit = !p.stocked && random_.Chance(0.5);
      // Unit costs from a few dollars to a few hundred, most of them low.
      p.cost = Round2(std::exp(random_.Real(std::log(5.0), std::log(600.0))));
      p.price = Round2(p.cost * random_.Real(1.15, 1.6));
      static const int kPacks[] = {1, 1, 6, 12, 24};
      p.pack = kPacks[random_.Int(0, 4)];
      p.wholesale = random_.Int(2, 24);
      const double popularity = random_.Real(0.3, 1.7);
      // Popularity averages 1, so the mean over many products stays at kLinesPerProduct. A stocked
      // product of popularity 1 over 120 days gets 100 / 120 * 1.02 = 0.85 lines a day.
      p.rate = kLinesPerProduct * popularity / options_.days * (p.stocked ? stockedScale : kNonStockScale);
      // Units that leave between two purchases, less those that come back
      // by other ways; a purchase is sized from it.
      const double out = kShare[kSale] * (p.wholesale + 1) / 2.0 + kShare[kPos] * 2.2 + kShare[kSaleDetail] * 2 +
                         kShare[kPosDetail] * 2 + kShare[kTransferOut] * 6.5 + kComponentShare * 5.5 * 2;
      // The factors 2, 6.5 and 5.5 are the means of the quantities Write draws from 1 to 3, 1 to
      // 12 and 1 to 10; if those ranges change, these must follow or stock drifts away from its
      // target.
      const double in = kShare[kSaleReturn] * 2 + kShare[kTransferIn] * 6.5 + kShare[kAssembly] * 5.5;
      // With a wholesale limit of 13, out is about 2.77 and in about 0.35 units per line of any
      // kind; divided by the 0.14 of lines that are purchases, each has to bring about 17 units.
      p.cover = std::max(1.0, (out - in) / kShare[kPurchase]);
      const double opening = std::round(p.cover * random_.Real(0.5, 1.5));
      // Products not kept in stock, and about one in ten of the others, open with nothing.
      const double beforeQty = !p.stocked || random_.Chance(0.1) ? 0 : opening;
      p.book = beforeQty;
      const CalendarDate changed = AddDays(first_, random_.Int(-200, options_.days - 1));
      // Holds the opening cost in both cost columns. Later drift of p.cost reaches the documents
      // but never this row.
      Add(product_, {Ascii(p.id), Big5(p.name), Ascii(p.stocked ? "Y" : "N"), Qty(beforeQty), Money(p.cost),
                     Ascii(FormatYmd(changed)), Money(p.cost)});
      // Indices rather than pointers, as products_ is still growing; `i` is the place `p` takes at
      // the end of the loop.
      if (p.stocked) stocked_.push_back(i);
      if (p.kit) kits_.push_back(i);
      products_.push_back(std::move(p));
    }
  }

  void Day(int day) {
    const CalendarDate date = AddDays(first_, day);
    const std::string ymd = FormatYmd(date);

    // Who moves today, kind by kind.
    std::array<std::vector<int>, kKinds> events;
    for (int i = 0; i < static_cast<int>(products_.size()); ++i) {
      const Product& p = products_[i];
      for (int k = 0; k < kKinds; ++k) {
        if (!p.stocked && k != kSale && k != kPos) continue;
        // At 0.85 lines a day the till's share is 0.306, so the product gets one till line on
        // about three days in ten. A busy product can come up more than once in a day.
        for (int n = random_.Count(p.rate * kShare[k]); n > 0; --n) events[k].push_back(i);
      }
    }

    // Lines packed into documents; detail lines belong to a document of
    // the same day (a sale, a sales return, a till receipt) when there is one.
    std::vector<Doc> docs;
    std::array<int, kKinds> sequence{};
    auto pack = [&](int k) {
      random_.Shuffle(events[k]);
      std::size_t next = 0;
      while (next < events[k].size()) {
        Doc doc;
        doc.kind = static_cast<Kind>(k);
        // The last document takes what is left: five purchase lines with draws of 3 and 7 make
        // documents of 3 and 2.
        const std::size_t size = std::min<std::size_t>(random_.Int(1, kMaxLines[k]), events[k].size() - next);
        doc.lines.assign(events[k].begin() + next, events[k].begin() + next + size);
        next += size;
        docs.push_back(std::move(doc));
      }
    };
    // The detail kinds wait until these documents have their times and numbers, which they copy.
    for (int k :
         {kPurchase, kPurchaseReturn, kSale, kSaleReturn, kPos, kAdjustment, kTransferIn, kTransferOut, kAssembly})
      pack(k);
    random_.Shuffle(docs);
    // Documents spread over the shop's hours, each with a time of its own.
    const int stepMax = std::max(2, static_cast<int>(1.8 * kDaySpanMs / std::max<std::size_t>(1, docs.size())));
    int ms = kDayStartMs;
    for (Doc& doc : docs) {
      // A step is at least 1 ms, so no two of these documents share a time. With 100 documents
      // steps average about 7.6 minutes, which puts the last one near 20:36.
      ms += random_.Int(1, stepMax - 1);
      doc.ms = ms;
      doc.key = KeyInTime(date, ms);
      // Numbered after the shuffle, so within a kind bill numbers rise with the time of day.
      doc.billId = BillId(kBillPrefix[doc.kind], date, ++sequence[doc.kind]);
    }
    const std::size_t parents = docs.size();
    for (auto [k, parentKind] : {std::pair{kSaleDetail, kSale}, {kSaleReturnDetail, kSaleReturn}, {kPosDetail, kPos}}) {
      std::vector<std::size_t> candidates;
      for (std::size_t d = 0; d < parents; ++d)
        if (docs[d].kind == parentKind) candidates.push_back(d);
      const std::size_t from = docs.size();
      pack(k);
      for (std::size_t d = from; d < docs.size(); ++d) {
        if (!candidates.empty()) {
          // The reference holds because docs does not grow inside this loop. Several detail
          // documents may pick the same parent.
          const Doc& parent = docs[random_.Pick(candidates)];
          docs[d].ms = parent.ms;
          docs[d].key = parent.key;
          docs[d].billId = parent.billId;
        } else {
          // Without a parent the document stands alone, 1 ms after the latest one, and starts the
          // parent kind's series for the day.
          ms += 1;
          docs[d].ms = ms;
          docs[d].key = KeyInTime(date, ms);
          docs[d].billId = BillId(kBillPrefix[k], date, ++sequence[parentKind]);
        }
      }
    }
    // A detail document has exactly its parent's time and was appended after it, so a stable sort
    // keeps the parent first and leaves ties the same with every library.
    std::stable_sort(docs.begin(), docs.end(), [](const Doc& a, const Doc& b) { return a.ms < b.ms; });
    for (const Doc& doc : docs) Write(doc, ymd);
  }

  // Writes one document's rows and moves the products' books with them. Must be called in time
  // order, because purchase sizes, returns and adjustments depend on the stock left so far.
  void Write(const Doc& doc, const std::string& ymd) {
    const Value bill = Ascii(doc.billId), key = Ascii(doc.key), day = Ascii(ymd);
    // Detail lines share their parent's document.
    if (doc.kind != kSaleDetail && doc.kind != kSaleReturnDetail && doc.kind != kPosDetail) ++documents_;
    switch (doc.kind) {
      case kPurchase: {
        const bool ordinary = !random_.Chance(0.1);
        for (int i : doc.lines) {
          Product& p = products_[i];
          // Drifts up by half a percent a purchase on average and stays in the product, so later
          // lines of other kinds carry this cost too.
          p.cost = Round2(p.cost * random_.Real(0.97, 1.04));
          double qty = std::max(1.0, std::round(p.cover * random_.Real(0.6, 1.5) - p.book));
          // Rounds up to full packs: 13 units become 18 in packs of 6, while 13 in packs of 24
          // stay loose. The quantity before this is what lifts the book to a random target around
          // `cover`, never less than 1.
          if (p.pack > 1 && qty >= p.pack) qty = std::ceil(qty / p.pack) * p.pack;
          double give = random_.Chance(0.1) ? std::max(1.0, std::round(qty * 0.1)) : 0;
          // Now and then a line of free goods alone.
          if (random_.Chance(0.03)) {
            // Replaces any bonus drawn above. Done before the extra cost is worked out, so that
            // amount and the line's own both come to 0.
            give = qty;
            qty = 0;
          }
          const double standard = Round2(p.cost * 1.05);
          const bool stdMissing = random_.Chance(0.3);
          AddCost extra = ExtraCost(p, qty);
          Add(instorage_, {bill, key, Ascii(p.id), day, purchaseFlag_, ordinary ? ordinaryKind_ : consignmentKind_,
                           Qty(qty), Qty(give), Money(p.cost), stdMissing ? Qty(0) : Money(standard),
                           Money(standard * p.pack), Qty(p.pack), Money(qty * p.cost), extra.cost, extra.amount});
          p.book += qty + give;
        }
        break;
      }
      case kPurchaseReturn:
        for (int i : doc.lines) {
          Product& p = products_[i];
          // At most a third of the stock and no more than 6: a book of 10 allows 1 to 3. A low or
          // negative book still allows 1, which keeps the range valid.
          const double qty = random_.Int(1, std::clamp(static_cast<int>(p.book / 3), 1, 6));
          const double give = random_.Chance(0.05) ? 1 : 0;
          AddCost extra = ExtraCost(p, qty);
          Add(instoragebk_, {bill, key, Ascii(p.id), day, purchaseReturnFlag_, Qty(qty), Qty(give), Money(p.cost),
                             Money(Round2(p.cost * 1.05)), extra.cost, extra.amount});
          p.book -= qty + give;
        }
        break;
      case kSale:
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, p.wholesale);
          const double give = random_.Chance(0.05) ? 1 : 0;
          Add(sal_, {bill, key, Ascii(p.id), day, saleFlag_, Qty(qty), Qty(give),
                     Money(qty * p.price * random_.Real(0.85, 1.0)), Money(p.cost)});
          p.book -= qty + give;
        }
        break;
      case kSaleReturn:
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, 3);
          Add(salbk_, {bill, key, Ascii(p.id), day, saleReturnFlag_, Qty(qty), Qty(0), Money(qty * p.price * 0.9),
                       Money(p.cost)});
          p.book += qty;
        }
        break;
      case kSaleDetail:
      case kSaleReturnDetail: {
        const bool sale = doc.kind == kSaleDetail;
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, 3);
          // A reference into products_, which no longer grows once the history is running.
          const std::string& sold = SoldAs(p);
          // The row names both the product sold and the one that moves; only the book of the
          // second changes.
          Add(sale ? salDet_ : salbkDet_, {bill, key, Ascii(sold), Ascii(p.id), day,
                                           sale ? saleDetailFlag_ : saleReturnDetailFlag_, Qty(qty), Money(p.cost)});
          p.book += sale ? -qty : qty;
        }
        break;
      }
      case kPos:
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Chance(0.05) ? random_.Int(4, 12) : random_.Int(1, 3);
          // The flag of a till line is left null; this table also has no entry time, only the
          // number and the date.
          Add(pos_, {bill, Ascii(p.id), day, Value::Null(), Qty(qty), Money(qty * p.price), Money(p.cost)});
          p.book -= qty;
        }
        break;
      case kPosDetail:
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, 3);
          Add(posDet_, {bill, Ascii(SoldAs(p)), Ascii(p.id), day, Qty(qty), Money(p.cost)});
          p.book -= qty;
        }
        break;
      case kAdjustment:
        Add(chgMaster_, {bill, day, adjustmentMemo_});
        for (int i : doc.lines) {
          Product& p = products_[i];
          // Mostly breakage and loss, now and then a find.
          const double change = random_.Chance(0.7) ? -random_.Int(1, 3) : random_.Int(1, 2);
          // Comes before the row because NOW_QTY is the stock after the change: a book of 10 and a
          // change of -2 write 8.
          p.book += change;
          Add(chgSub_, {bill, key, Ascii(p.id), day, Qty(change), Qty(p.book), Money(p.cost)});
        }
        break;
      case kTransferIn:
      case kTransferOut: {
        const bool in = doc.kind == kTransferIn;
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, 12);
          Add(in ? trnin_ : trnout_,
              {bill, key, Ascii(p.id), day, in ? transferInFlag_ : transferOutFlag_, Qty(qty), Money(qty * p.cost)});
          p.book += in ? qty : -qty;
        }
        break;
      }
      case kAssembly:
        for (int i : doc.lines) {
          Product& p = products_[i];
          const double qty = random_.Int(1, 10);
          Add(asmTar_,
              {bill, key, Ascii(p.id), day, assemblyFlag_, Qty(qty), Money(qty * p.cost * random_.Real(0.95, 1.05))});
          p.book += qty;
          // With a single stocked product there is nothing else to build from, so the output gets
          // no components.
          const int components = stocked_.size() > 1 ? random_.Int(1, 3) : 0;
          for (int c = 0; c < components; ++c) {
            int j = random_.Pick(stocked_);
            // A product is never its own component. The draw is spent without a replacement, so an
            // output can end up with fewer components than drawn, or none.
            if (j == i) continue;
            Product& part = products_[j];
            const double used = qty * random_.Int(1, 3);
            Add(asmSrc_, {bill, key, Ascii(part.id), day, componentFlag_, Qty(used)});
            part.book -= used;
          }
        }
        break;
      // Only a count, never a document's kind; listed so the switch names every enumerator.
      case kKinds:
        break;
    }
  }

  // A full count of the stocked products at the end of the day; the
  // adjustment brings the books to the count.
  void Stocktake(int day) {
    const CalendarDate date = AddDays(first_, day);
    // The sequence is fixed at 1 because a day has at most one stocktake, and no other document
    // uses the ST prefix.
    const Value bill = Ascii(BillId("ST", date, 1)), key = Ascii(KeyInTime(date, kStocktakeMs)),
                ymd = Ascii(FormatYmd(date));
    Add(chgMaster_, {bill, ymd, stocktakeMemo_});
    ++documents_;
    for (int i : stocked_) {
      Product& p = products_[i];
      double counted = p.book;
      if (random_.Chance(0.3)) counted += random_.Int(-2, 1);
      // A shelf cannot hold less than nothing: a book of -4 that is counted without a miscount
      // gives 0 and an adjustment of +4.
      counted = std::max(0.0, counted);
      // Needs the book as it was, so the line below must stay after it. Products whose count
      // agrees get a line too, with a change of 0.
      Add(chgSub_, {bill, key, Ascii(p.id), ymd, Qty(counted - p.book), Qty(counted), Money(p.cost)});
      p.book = counted;
    }
  }

  struct AddCost {
    Value cost, amount;
  };
  // Freight and the like: usually none, sometimes some, sometimes never
  // entered at all.
  AddCost ExtraCost(const Product& p, double qty) {
    // One draw decides all three cases: 15% null, 60% zero, 25% a real cost of 1 to 5 percent of
    // the unit cost.
    const double u = random_.Unit();
    if (u < 0.15) return {Value::Null(), Value::Null()};
    if (u < 0.75) return {Qty(0), Qty(0)};
    const double cost = Round2(p.cost * random_.Real(0.01, 0.05));
    // For a line of free goods alone `qty` is 0, so the unit cost is set while the amount is 0.
    return {Money(cost), Money(qty * cost)};
  }

  // Detail lines mostly name the product itself; some are components of a
  // set sold under the set's id.
  const std::string& SoldAs(const Product& p) {
    // With no sets the chance is not drawn at all, and Pick is never called on an empty list.
    if (!kits_.empty() && random_.Chance(0.3)) return products_[random_.Pick(kits_)].id;
    return p.id;
  }

  DemoOptions options_;
  Random random_;
  CalendarDate first_;
  std::vector<Product> products_;
  // Indices into products_, like kits_; both are filled by MakeProducts and only read afterwards.
  std::vector<int> stocked_;
  std::vector<int> kits_;
  std::size_t documents_ = 0;

  // The suite's words as the database holds them, converted once.
  const Value purchaseFlag_ = Big5(contract::kFlagPurchase), purchaseReturnFlag_ = Big5(contract::kFlagPurchaseReturn),
              saleFlag_ = Big5(contract::kFlagSale), saleReturnFlag_ = Big5(contract::kFlagSaleReturn),
              saleDetailFlag_ = Big5(contract::kFlagSalesDetail),
              saleReturnDetailFlag_ = Big5(contract::kFlagSalesReturnDetail),
              transferInFlag_ = Big5(contract::kFlagTransferIn), transferOutFlag_ = Big5(contract::kFlagTransferOut),
              assemblyFlag_ = Big5(contract::kFlagAssemblyOutput), componentFlag_ = Big5("加工原料"),
              ordinaryKind_ = Big5("一般"), consignmentKind_ = Big5("寄賣"), adjustmentMemo_ = Big5("調整"),
              stocktakeMemo_ = Big5("盤點");

  // In each of these tables the column order must match the order of values in the Add calls that
  // fill it, as nothing else ties a value to its column.
  TableRows product_{
      "PRODUCT", {"PROD_ID", "PROD_NAME", "STOCK_QTY", "BEFORE_QTY", "FIRST_COST", "CHG_DATE", "AVG_COST"}, {}, false};
  TableRows instorage_{"INSTORAGE_SUB",
                       {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "BILL_KIND", "QTY", "GIVE_QTY",
                        "NET_COST", "STD_COST", "V_PRICE", "PACK_QTY", "AMT", "ADD_COST", "ADD_AMT"},
                       {},
                       true};
  TableRows instoragebk_{"INSTORAGEBK_SUB",
                         {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "GIVE_QTY", "NET_COST",
                          "STD_COST", "ADD_COST", "ADD_AMT"},
                         {},
                         true};
  TableRows sal_{"SAL_SUB",
                 {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "GIVE_QTY", "AMT", "AVG_COST"},
                 {},
                 true};
  TableRows salbk_{"SALBK_SUB",
                   {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "GIVE_QTY", "AMT", "AVG_COST"},
                   {},
                   true};
  TableRows salDet_{"SAL_SUB_DET",
                    {"MASTERBILLID", "KEYINTIME", "PROD_ID", "D_PROD_ID", "BILL_DATE", "FLAG", "T_SALQTY", "D_COST"},
                    {},
                    true};
  TableRows salbkDet_{"SALBK_SUB_DET",
                      {"MASTERBILLID", "KEYINTIME", "PROD_ID", "D_PROD_ID", "BILL_DATE", "FLAG", "T_SALQTY", "D_COST"},
                      {},
                      true};
  TableRows pos_{"POS_SUB", {"POS_NO", "PROD_ID", "SAL_DATE", "FLAG", "SAL_QTY", "AMT", "AVG_COST"}, {}, true};
  TableRows posDet_{"POS_SUB_DET", {"POS_NO", "PROD_ID", "D_PROD_ID", "SAL_DATE", "T_SALQTY", "D_COST"}, {}, true};
  // Not counted as movement: it holds one heading per adjustment or stocktake, and the lines are
  // in the table below.
  TableRows chgMaster_{"CHGQTY_MASTER", {"MASTERBILLID", "BILL_DATE", "MEMO"}, {}, false};
  TableRows chgSub_{
      "CHGQTY_SUB", {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "E_QTY", "NOW_QTY", "AVG_COST"}, {}, true};
  TableRows trnin_{"TRNIN_SUB", {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "AMT"}, {}, true};
  TableRows trnout_{
      "TRNOUT_SUB", {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "AMT"}, {}, true};
  TableRows asmTar_{
      "ASMPROD_TARSUB", {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "QTY", "T_STD_AMT"}, {}, true};
  TableRows asmSrc_{
      "ASMPROD_SRCSUB", {"MASTERBILLID", "KEYINTIME", "PROD_ID", "BILL_DATE", "FLAG", "RU_QTY"}, {}, true};
};

}  // namespace

// `days` must be positive, since the products' daily rates divide by it.
StoreHistory GenerateStoreHistory(const DemoOptions& options) { return Generator(options).Run(); }

}  // namespace avgcost::demo
