/*
 * Turns the engine's results, log lines and exceptions into sentences in the operator's language.
 * Failures pass through DescribeFailure, which picks a text by the exception's type and keeps the
 * raw message as details. Engine lines pass through OperatorLine, which tries a refused write step
 * first, then a few known English lines, then the two-language form, and otherwise hands the line
 * back as it came. Most of this is matched on the exact wording the engine writes, so a change of
 * wording there has to be followed in the patterns here. The functions keep no state between calls
 * beyond their compiled patterns.
 */
#include "app/operator_texts.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "app/qt_text.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "engine/kept_report.h"
#include "engine/run_busy_error.h"
#include "engine/run_error.h"
#include "engine/run_progress.h"
#include "engine/suite_schema.h"
#include "settings/printable_text.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// Translations are found by this context and the exact English text together, so QT_TRANSLATE_NOOP
// below has to name the same context, and rewording a text here loses its translation until the
// catalogue follows.
QString Tr(const char* text) { return QCoreApplication::translate("avgcost::OperatorTexts", text); }

// Uses the default locale's digit grouping: 3400 becomes "3,400" in US English.
QString Count(std::size_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

// Both codes are read as the same situation, another process holding the database file, so the
// operator is told to close that program rather than to check the path.
bool IsHeldFile(long gds) { return gds == isc_instance_conflict || gds == isc_already_opened; }

// The database's own words, the statement and the codes, for the details.
QString DetailsOf(const std::exception& error) { return FromUtf8(error.what()); }

// The database's message without the statement and the codes.
QString MessageOf(const std::exception& error) {
  // Only a DbError can give its message apart from the statement and codes; for other exceptions
  // what() is all there is.
  if (const auto* db = dynamic_cast<const DbError*>(&error)) return FromUtf8(std::string(db->Message())).trimmed();
  return FromUtf8(error.what()).trimmed();
}

}  // namespace

// An embedded database at /data/shop.fdb is titled "shop.fdb". A connection string to a server is
// shown whole but for its credentials, since its host is what tells it from another.
QString DatabaseTitleName(const std::string& database) {
  if (database.empty()) return {};
  if (IsEmbeddedDatabase(database)) return QString::fromStdString(std::filesystem::path(database).filename().string());
  return FromUtf8(DatabaseWithoutCredentials(database));
}

// Gives a phrase rather than a sentence, because DescribeFailure sets it after "Its path comes
// from". The variable is asked first: connectionsFile is used only when the variable did not name
// the database.
QString DatabaseSourceText(const DatabaseSource& source) {
  if (source.fromVariable) return Tr("the variable AVGCOST_DATABASE");
  return Tr("the Database line of %1")
      .arg(QDir::toNativeSeparators(QString::fromStdString(source.connectionsFile.string())));
}

// The tests run from the narrowest selection to the widest: a product id hides the specified date,
// and the date hides the plain full run. RunOptionsText ranks them the same way, so the two must
// change together or the window would blame a filter it did not announce. An id of blanks only
// counts as no id.
QString NothingSelectedText(const ResetOptions& options) {
  const QString id = FromUtf8(std::string(Trim(options.productId)));
  if (!id.isEmpty()) return Tr("No product selected: no stocked product has the id \"%1\". Nothing was reset.").arg(id);
  if (!options.specifiedDateOn) return Tr("No product selected: no product is marked as stocked. Nothing was reset.");
  const QString date = FromUtf8(options.specifiedDate);
  // Condition 1 selects by any change; every other value is worded as purchases and returns.
  if (options.condition == 1)
    return Tr("No product selected: no product changed on or after the specified date %1. Nothing was reset; "
              "clear the date for a full run, or enter an earlier one.")
        .arg(date);
  return Tr("No product selected: no product was bought or returned on or after the specified date %1. Nothing was "
            "reset; clear the date for a full run, or enter an earlier one.")
      .arg(date);
}

QString NothingSelectedCaption() { return Tr("no product selected"); }

// The first cast that fits decides the text, so the specific errors come before the general
// DbError; moved up, that case would take over any error type derived from DbError and its advice
// would be lost. Texts are filled by a single arg call with several values, which puts them all in
// at once: a "%1" inside a path is then not taken for a placeholder.
OperatorError DescribeFailure(const std::exception& error, const DatabaseSource& source) {
  // The lead is the operator's: what went wrong and what to do. The
  // database's own words, the statement and the codes are the details.
  const QString database = source.database.empty() ? QString() : FromUtf8(DatabaseWithoutCredentials(source.database));
  // Added only to failures that stop the run before it writes. A lost connection and a refused
  // statement can come in the middle of a run, so their texts make no such promise.
  const QString nothingChanged = Tr("Nothing was changed.");
  const QString details = DetailsOf(error);
  if (dynamic_cast<const ConnectionSettingsError*>(&error))
    return {Tr("The connection settings could not be read. Correct connections.ini in the suite folder (%1), or name "
               "the database in the variable AVGCOST_DATABASE, and try again. %2")
                .arg(QDir::toNativeSeparators(QString::fromStdString(source.connectionsFile.string())), nothingChanged),
            details};
  if (dynamic_cast<const RunBusyError*>(&error))
    return {Tr("Another average cost reset is running on the database %1. Try again when it has finished. %2")
                .arg(database, nothingChanged),
            details};
  if (const auto* connect = dynamic_cast<const ConnectError*>(&error)) {
    // A held file also arrives as a ConnectError, so it is picked out by its code before the
    // general advice about a wrong path.
    if (IsHeldFile(connect->GdsCode()))
      return {Tr("Another program has the database %1 open, and an embedded database serves one program at a time. "
                 "Close that program (or the other reset) and try again. %2")
                  .arg(database, nothingChanged),
              details};
    return {Tr("The database %1 could not be opened. Its path comes from %2: check that the database exists and can "
               "be reached, or correct the path there, and try again. %3")
                .arg(database, DatabaseSourceText(source), nothingChanged),
            details};
  }
  if (dynamic_cast<const ConnectionLostError*>(&error))
    return {Tr("The connection to the database %1 was lost. Check that the database can be reached and run the reset "
               "again.")
                .arg(database),
            details};
  if (const auto* other = dynamic_cast<const NotTheSuitesDatabase*>(&error)) {
    // Each missing item is named with its kind, so the operator can tell a wrong database, lacking
    // whole tables, from one that lacks a single column or trigger.
    QStringList lacks;
    for (const SchemaLack& lack : other->Missing()) {
      const QString name = FromUtf8(lack.name);
      lacks << (lack.kind == SchemaLack::Kind::Table    ? Tr("table %1").arg(name)
                : lack.kind == SchemaLack::Kind::Column ? Tr("column %1").arg(name)
                                                        : Tr("trigger %1").arg(name));
    }
    return {Tr("The database %1 is not the suite's database (missing: %2). Its path comes from %3: check that it "
               "names the suite's database. %4")
                .arg(database, lacks.join(Tr(", ")), DatabaseSourceText(source), nothingChanged),
            details};
  }
  if (dynamic_cast<const DbError*>(&error))
    return {Tr("The database refused the run: %1\nThe details name the statement it refused.").arg(MessageOf(error)),
            details};
  // The text already holds the whole message here, so the details stay empty instead of showing it
  // twice.
  return {MessageOf(error), {}};
}

// Rethrowing is the only way to reach the exception behind the pointer. Catching it by reference
// keeps its real type, which the casts in the other overload depend on. The pointer must hold an
// exception: rethrowing a null one is undefined.
OperatorError DescribeFailure(const std::exception_ptr& error, const DatabaseSource& source) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return DescribeFailure(e, source);
  } catch (...) {
    return {Tr("The run ended with an unknown error."), {}};
  }
}

namespace {

// The write steps a product's cause may name as refused, in the
// operator's words.
const std::pair<const char*, const char*> kRefusedSteps[] = {
    {"updating the product master",
     QT_TRANSLATE_NOOP("avgcost::OperatorTexts", "The product master's update was refused")},
    {"updating the purchase line",
     QT_TRANSLATE_NOOP("avgcost::OperatorTexts", "The purchase line's update was refused")},
    {"updating the assembly line",
     QT_TRANSLATE_NOOP("avgcost::OperatorTexts", "The assembly line's update was refused")},
    {"writing the history cost", QT_TRANSLATE_NOOP("avgcost::OperatorTexts", "The history cost's write was refused")},
    {"writing the daily average", QT_TRANSLATE_NOOP("avgcost::OperatorTexts", "The daily average's write was refused")},
};

// This program's own reasons for refusing a value (a value that would
// not fit its column); the database's are quoted as it gave them.
QString OwnReason(const QString& reason) {
  // Both patterns are anchored at each end, so a database message that merely contains such words
  // is left as it is.
  static const QRegularExpression range(QStringLiteral("^the cost (\\S+) is beyond the range of (\\S+)$"));
  static const QRegularExpression length(
      QStringLiteral("^the (product id|date) is (\\d+) (bytes|characters) long; (\\S+) holds (\\d+)$"));
  // The captured value and column name go into the translated sentence unchanged; only the words
  // around them differ by locale.
  if (const auto m = range.match(reason); m.hasMatch())
    return Tr("the cost %1 is beyond the range of %2").arg(m.captured(1), m.captured(2));
  // "the product id is 25 characters long; X holds 20" gives "product id", 25, characters, X and
  // 20. The number and its unit are joined first, so the translated sentence receives "25
  // characters" as one value.
  if (const auto m = length.match(reason); m.hasMatch())
    return (m.captured(1) == QLatin1String("date") ? Tr("the date is %1 long; %2 holds %3")
                                                   : Tr("the product id is %1 long; %2 holds %3"))
        .arg(m.captured(2) + QLatin1Char(' ') +
                 (m.captured(3) == QLatin1String("bytes") ? Tr("bytes") : Tr("characters")),
             m.captured(4), m.captured(5));
  return reason;
}

// "<step> was refused: <reason> | <details>": the step in the operator's
// words, the reason, and the details on a line of their own.
QString RefusalCause(const QString& cause) {
  // The view given to SplitRefusedCause points into these bytes, so they are held in a local that
  // lives until the parts have been used.
  const QByteArray bytes = cause.toUtf8();
  const auto refused = SplitRefusedCause(std::string_view(bytes.constData(), bytes.size()), kRefusedSteps);
  // An empty result means "not a refused step". OperatorLine and CauseLead both test for it to
  // decide whether to treat the line in another way.
  if (!refused) return {};
  const char* words = "";
  for (const auto& [step, said] : kRefusedSteps)
    if (refused->step == step) words = said;
  auto text = [](std::string_view part) { return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())); };
  QString said = Tr("%1: %2").arg(Tr(words), OwnReason(text(refused->reason)));
  if (refused->details) said += QLatin1Char('\n') + Tr("details: %1").arg(text(*refused->details));
  return said;
}

}  // namespace

QString CauseLead(const QString& cause) {
  // The cut at the first line break is made only for a refusal, whose details follow on the second
  // line. Any other cause is kept whole, line breaks included.
  const QString text = OperatorLine(cause);
  return RefusalCause(cause).isEmpty() ? text : text.section(QLatin1Char('\n'), 0, 0);
}

QString OperatorLine(const QString& engineLine) {
  // Refusals go first: the database's message inside one could otherwise match the two-language
  // pattern below and be cut in half.
  if (QString refusal = RefusalCause(engineLine); !refusal.isEmpty()) return refusal;
  static const QRegularExpression earlyEnd(
      QStringLiteral("^(stopped|connection lost) after (\\d+) of (\\d+) products$"));
  if (const auto m = earlyEnd.match(engineLine); m.hasMatch()) {
    // The counts are read back as numbers so that they get the locale's grouping, as in the other
    // texts.
    const QString done = Count(m.captured(2).toULongLong()), total = Count(m.captured(3).toULongLong());
    return m.captured(1) == QLatin1String("stopped") ? Tr("stopped after %1 of %2 products").arg(done, total)
                                                     : Tr("connection lost after %1 of %2 products").arg(done, total);
  }
  if (engineLine == QLatin1String("stopped before the first product")) return Tr("stopped before the first product");
  if (engineLine == QLatin1String("The connection to the database was lost."))
    return Tr("The connection to the database was lost.");
  // "中文 (English)": the half of the locale. A line whose English half
  // names more than the Chinese one (the triggers left off) stays whole.
  static const QRegularExpression bilingual(QStringLiteral("(\\p{Han}[^()]*?) \\(([\\x20-\\x27\\x2A-\\x7E]+)\\)"));
  const auto m = bilingual.match(engineLine);
  // Two capitals in a row in the English half are the sign that it names something, such as a
  // trigger, so "(trigger AB off)" keeps the line whole.
  if (!m.hasMatch() || m.captured(2).contains(QRegularExpression(QStringLiteral("[A-Z]{2,}")))) return engineLine;
  const bool chinese = QLocale().language() == QLocale::Chinese;
  QString line = engineLine;
  // Only the matched stretch is replaced; text before and after it, such as a product id, stays in
  // the line.
  line.replace(m.capturedStart(), m.capturedLength(), chinese ? m.captured(1) : m.captured(2));
  return line;
}

// One selection phrase comes first, then the switches in a fixed order, each with its own comma.
// History and mode are stated in both positions, while stocktake and preview appear only when on.
QString RunOptionsText(const ResetOptions& o) {
  QString text;
  const QString id = FromUtf8(std::string(Trim(o.productId)));
  if (!id.isEmpty())
    text = Tr("product %1").arg(id);
  else if (o.specifiedDateOn)
    text = (o.condition == 1 ? Tr("changed products since %1") : Tr("products bought or returned since %1"))
               .arg(FromUtf8(o.specifiedDate));
  else
    text = Tr("every stocked product (full run)");
  if (o.stocktakeOn) text += Tr(", stocktake %1").arg(FromUtf8(o.stocktakeText));
  text += o.historyOn ? Tr(", history rewritten") : Tr(", history kept");
  text += o.mode == ResetMode::AddCost ? Tr(", mode add") : Tr(", mode general");
  if (o.preview) text += Tr(", preview");
  return Tr("Run options: %1").arg(text);
}

QString RunEndText(const RunSummary& summary, double seconds, bool preview) {
  const QString how = summary.end == RunEnd::Complete  ? Tr("complete")
                      : summary.end == RunEnd::Stopped ? Tr("stopped")
                                                       : Tr("connection lost");
  // Adding 0.5 before the cast rounds to the nearest second: 61.6 becomes 62, where the cast alone
  // would give 61.
  return (preview ? Tr("Preview ended: %1, %2 of %3 products calculated, %4 failed, nothing written, in %5")
                  : Tr("Run ended: %1, %2 of %3 products walked, %4 failed, in %5"))
      .arg(how, Count(summary.productsDone), Count(summary.products), Count(summary.productsFailed),
           QString::fromStdString(ClockText(static_cast<long>(seconds + 0.5))));
}

QString KeptRunText(const std::string& options, const std::string& ended) {
  QString text = FromUtf8(options) + (ended.empty() ? QString() : QStringLiteral("; ") + FromUtf8(ended));
  // The kept words are English already, so a locale other than Chinese shows them as stored.
  if (QLocale().language() != QLocale::Chinese) return text;
  // The log's English phrases, in the order the log writes them; a
  // failure's own message stays as the database gave it.
  const std::pair<const char*, const char*> phrases[] = {
      {"^product (.*?)(?=, history)", "商品 \\1"},
      {"changed products since (\\S+)", "\\1 以後的異動商品"},
      {"products with purchases or returns since (\\S+)", "\\1 以後的進退商品"},
      {"every stocked product \\(full run\\)", "全部庫存商品（全部重置）"},
      {", stocktake (\\S+)", "，盤點日期 \\1"},
      {", history on", "，歷史更動：是"},
      {", history off", "，歷史更動：否"},
      {", mode addcost", "，模式：add"},
      {", mode general", "，模式：一般"},
      {", preview", "，預覽"},
      {"; (complete|stopped|connection lost), (\\d+) of (\\d+) products walked, (\\d+) failed",
       "；\\1，已處理 \\2 / \\3 件商品，失敗 \\4 件"},
      {"；complete", "；完成"},
      {"；stopped", "；已停止"},
      {"；connection lost", "；連線中斷"},
      {";? ?(then )?failed: ", "；失敗："},
      {"; ended before its product loop", "；在處理商品之前結束"},
  };
  // Each replacement works on the result of the one before, so the order of the table matters. ";
  // complete, 10 of 12 products walked, 2 failed" first becomes "；complete，已處理 10 / 12 件商品，失敗 2
  // 件", and only then does the "；complete" entry find its text. Likewise the product entry looks
  // ahead for the English ", history" and has to run before that is translated.
  for (const auto& [pattern, replacement] : phrases)
    text.replace(QRegularExpression(QString::fromUtf8(pattern)), QString::fromUtf8(replacement));
  return text;
}

QString StopSummaryText(const RunSummary& summary) {
  // Failed products count as done but keep their old cost. With 100 products, 40 done and 3
  // failed, 37 were reset and 63 kept their old cost. The counts are unsigned, so each subtraction
  // is capped with min; a negative difference would wrap to a huge number.
  const std::size_t reset = summary.productsDone - std::min(summary.productsFailed, summary.productsDone);
  const std::size_t old = summary.products - std::min(reset, summary.products);
  return Tr("The run was stopped: %1 products were reset and keep their new cost, %2 kept their old cost. No run "
            "record was written. Run a full reset (without a specified date) to bring every product's cost up to "
            "date.")
      .arg(Count(reset), Count(old));
}

QString WaitingProductText(const ProductResult& result, bool preview) {
  const QString id = FromUtf8(PrintableText(result.productId));
  // Failure is tested before preview, so a product that failed in a preview is not reported as
  // calculated.
  if (result.outcome == ProductOutcome::Failed) return Tr("%1: failed; its error follows").arg(id);
  if (preview) return Tr("%1: calculated (preview, nothing is written)").arg(id);
  return Tr("%1: calculated, waiting to be written...").arg(id);
}

QString PreviewLine(const QString& line) {
  static const QRegularExpression product(QStringLiteral("^(.+)重置(中\\.\\.|OK\\.\\.(.*))$"));
  const auto m = product.match(line);
  if (!m.hasMatch()) return line;
  // "P1重置中.." becomes "P1 previewing..", and "P1重置OK..5" becomes "P1 preview OK..5", the third
  // capture carrying whatever followed the dots.
  if (m.captured(2).startsWith(u'中')) return Tr("%1 previewing..").arg(m.captured(1));
  return Tr("%1 preview OK..%2").arg(m.captured(1), m.captured(3));
}

}  // namespace avgcost
