#pragma once
// The names this program shares with the suite's database and folder. They
// are the suite's, not ours: a name that drifts here breaks the repair after
// a killed run or the suite's other programs, so each is written once.
namespace avgcost::contract {

// The stock triggers a run switches off while it rewrites costs, in the
// order they are switched and reported.
inline constexpr const char* kStockTriggers[7] = {
    "SAL_SUBWTSTORY2",       "SALBK_SUBTRIGGER3",     "SALBK_SUBTRIGGER6",    "POS_SUBUPDATE",
    "INSTORAGE_SUBTRIGGER3", "INSTORAGE_SUBTRIGGER6", "INSTORAGE_SUBWTSTORY2"};

// The work table of daily averages and its lookup index.
inline constexpr const char* kDayAvgTable = "TEMP_DAYAVG";
inline constexpr const char* kDayAvgIndex = "IDX_TEMP_DAYAVG";

// The purchase line indexes the run makes before it reads ledgers.
inline constexpr const char* kPurchaseBillIndex = "IDX_INSTORAGE_SUB1";
inline constexpr const char* kPurchaseProductIndex = "IDX_INSTORAGE_SUBIK";

// The table whose one row two resets contend for.
inline constexpr const char* kRunLockTable = "AVGCOST_RUN_LOCK";

// Movement flags as UTF-8; the database stores them as Big5 bytes.
inline constexpr const char* kFlagOpening = "期初";
inline constexpr const char* kFlagAdjustment = "調整";
inline constexpr const char* kFlagPurchase = "進貨";
inline constexpr const char* kFlagPurchaseReturn = "進貨退回";
inline constexpr const char* kFlagAssemblyOutput = "加工成品";
inline constexpr const char* kFlagSalesDetail = "銷售子檔";
inline constexpr const char* kFlagSalesReturnDetail = "銷退子檔";
inline constexpr const char* kFlagSale = "銷貨";
inline constexpr const char* kFlagSaleReturn = "銷貨退回";
inline constexpr const char* kFlagStoreSale = "銷門市";
inline constexpr const char* kFlagStoreSaleDetail = "銷門二";
inline constexpr const char* kFlagTransferIn = "撥入";
inline constexpr const char* kFlagTransferOut = "撥出";

// The files of the suite folder.
inline constexpr const char* kConnectionsFileName = "connections.ini";
inline constexpr const char* kSuiteSettingsFileName = "Zintova.dat";
inline constexpr const char* kRememberedStateFileName = "Bill.ini";

}  // namespace avgcost::contract
