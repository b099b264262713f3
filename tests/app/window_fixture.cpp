/*
 * Writes the files a window reads, Zintova.dat and connections.ini, and makes the window with its
 * prompts turned into recorded values. A test writes the files first, then calls MakeWindow, then
 * Show. The callbacks handed over in the environment append to the fixture's vectors and return
 * its preset answers, so a test sets an answer before the click and reads what was asked or
 * reported after it.
 */
#include "window_fixture.h"

#include "app/remembered_view.h"

#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace avgcost::test {

std::string SuiteFileXml(const SuiteFile& file) {
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {{"Cost_Tax", &file.costTax},
                                                                              {"PRICE_DOT", &file.priceDot},
                                                                              {"ADD_PROD", &file.addProd},
                                                                              {"REP_TITLE", &file.repTitle}};
  std::string metadata, row;
  for (const auto& [name, value] : fields) {
    // An unset field is skipped in both strings, which keeps metadata and row in step. A set but
    // empty one stays, as ADD_PROD="".
    if (!*value) continue;
    metadata += std::string("<FIELD attrname=\"") + name + "\" fieldtype=\"string\" WIDTH=\"40\"/>";
    row += std::string(" ") + name + "=\"" + **value + "\"";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
         metadata + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW" + row + "/></ROWDATA></DATAPACKET>\n";
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WindowFixture::WriteSuiteFile(const SuiteFile& file) { WriteBytes(folder_ / "Zintova.dat", SuiteFileXml(file)); }

void WindowFixture::WriteConnections(const std::string& database) {
  WriteBytes(folder_ / "connections.ini", "[Lumvex]\r\nDriverName=Interbase\r\nDatabase=" + database + "\r\n");
}

WindowFixture::WindowFixture() { ForgetRememberedView(); }

TFormAvgCostReSet& WindowFixture::MakeWindow() {
  // The old window is closed before the new one is constructed, so what it remembers on closing is
  // there to be read.
  if (window_) {
    window_->close();
    window_.reset();
  }
  WindowEnvironment environment;
  environment.folder = folder_.Path();
  // Reads today_ at each call, so a date changed later reaches a window already made.
  environment.clock = [this] { return today_; };
  environment.showError = [this](const QString& text, const QString& details) {
    errors_.push_back(text);
    details_.push_back(details);
  };
  environment.ask = [this](const QString& question) {
    questions_.push_back(question);
    return answer_;
  };
  environment.askAboutOthers = [this](const QString& question) {
    othersQuestions_.push_back(question);
    return othersAnswer_;
  };
  window_ = std::make_unique<TFormAvgCostReSet>(environment);
  return *window_;
}

void WindowFixture::Show() {
  window_->show();
  // A failed ASSERT returns from Show only; the calling test goes on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

QStringList WindowFixture::Lines(const char* memo) {
  const QString text = Find<QPlainTextEdit>(memo)->toPlainText();
  // Splitting an empty text would give one empty line, not none.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

}  // namespace avgcost::test
