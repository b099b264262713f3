#pragma once
// What the window says to the operator in the operator's language: which
// database it works on, an empty selection, an error led by its reason and
// what to do (the database's statement and codes kept for the details),
// and the engine's own lines in the locale's words.
#include <QString>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/reset_options.h"
#include "engine/run_observer.h"

namespace avgcost {

// The connection settings could not be read (connections.ini missing, no
// such section, a password others may read).
class ConnectionSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the window's database comes from.
struct DatabaseSource {
  std::string database;                   // the connection string; empty: not known
  bool fromVariable = false;              // AVGCOST_DATABASE named it
  std::filesystem::path connectionsFile;  // otherwise: this file's Database
};

// The database as the title shows it: the file name of an embedded
// database, "host:path" of one on a server (never a user or password).
QString DatabaseTitleName(const std::string& database);

// "AVGCOST_DATABASE" or "connections.ini (/path/to/it)".
QString DatabaseSourceText(const DatabaseSource& source);

// The greyed line of a walked product whose writes wait for their commit
// (a preview's wait for nothing: they say it is calculated only).
QString WaitingProductText(const ProductResult& result, bool preview = false);

// A product's line of a preview, in preview words: the designed
// "P1重置中.." and "P1重置OK..5" would tell the operator the product was
// reset. Other lines pass unchanged.
QString PreviewLine(const QString& line);

// Said before the closing steps when the run selected no product.
QString NothingSelectedText(const ResetOptions& options);
QString NothingSelectedCaption();

// An error for a message box: the reason and what to do first, then the
// database's own words; the statement, gds code and SQLSTATE in `details`.
struct OperatorError {
  QString text;
  QString details;
};
OperatorError DescribeFailure(const std::exception& error, const DatabaseSource& source);
OperatorError DescribeFailure(const std::exception_ptr& error, const DatabaseSource& source);

// A line of the engine in the locale's language: "中文 (English)" lines
// keep the half of the locale, and the engine's English lines are
// translated. Other lines pass unchanged.
QString OperatorLine(const QString& engineLine);

// A product's cause as the operator reads it: a refused write step leads
// with the step in the locale's words and the database's own reason, then
// "details:" on a line of its own with the statement, the whole message
// and the codes (OperatorLine gives this too). CauseLead is the first line
// alone, for a table cell.
QString CauseLead(const QString& cause);

// The first line of a run in the window: the options it uses, including
// those the window may hide.
QString RunOptionsText(const ResetOptions& options);

// The last line of a run: how it ended, how many products it walked and
// how many failed, and how long it took; a preview's says it was one.
QString RunEndText(const RunSummary& summary, double seconds, bool preview = false);

// A kept run's options and ending, as the day's log words them, in the
// locale's language.
QString KeptRunText(const std::string& options, const std::string& ended);

// What a stopped run did, and what to do next.
QString StopSummaryText(const RunSummary& summary);

}  // namespace avgcost
