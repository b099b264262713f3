// The window's controls, layout and keys.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "app/masked_date_edit.h"
#include "app/radio_group.h"
#include "app/window_fonts.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// Opens the window without any settings and holds its controls, geometry, fonts and keys against
// the design. Controls are found by object name, so those names are part of what the tests rely
// on. Geometry is read after the window is shown, and after pending events are processed where a
// test resizes it, because the layouts settle only then. Window-wide keys are sent to the native
// window handle, not to a control, so they take the same path through the window as real ones.
class WindowControls : public WindowFixture {
 protected:
  void SetUp() override {
    // No settings at all: the window still opens with every control.
    MakeWindow();
    Show();
  }
};

// One designed control as it should stand when the window opens.
struct ControlCase {
  const char* name;
  // The direct parent's object name; a control moved into another container fails even if it looks
  // the same on screen.
  const char* parent;
  const char* caption;  // nullptr: no caption to check
  bool shown;
  // Relative to the parent, not to the window: CheckBox2 at 16, 13 is measured from Panel1's
  // corner.
  QRect place;  // empty: placed by its layout
};

// Check boxes, radio buttons and tool buttons share QAbstractButton's text; a group box is no
// button and has a title instead. Any other widget gives an empty string.
QString CaptionOf(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
  return {};
}

TEST_F(WindowControls, EveryControlHasItsNameCaptionPlaceAndVisibility) {
  const ControlCase cases[] = {
      {"Panel1", "FormAvgCostReSet", nullptr, true, {}},
      {"CheckBox2", "Panel1", "指定日期", true, {16, 13, 78, 17}},
      {"MaskEdit1", "Panel1", nullptr, true, {94, 10, 82, 21}},
      {"Edit1", "Panel1", nullptr, true, {238, 11, 121, 21}},
      {"RadioGroup1", "Panel1", "指定條件", true, {365, 2, 169, 35}},
      {"CheckBox3", "Panel1", "盤點日期", false, {16, 37, 77, 17}},
      {"MaskEdit2", "Panel1", nullptr, false, {94, 34, 82, 21}},
      {"Panel2", "FormAvgCostReSet", nullptr, true, {}},
      {"ProgressBar1", "Panel2", nullptr, true, {}},
      {"PageControl1", "Panel2", nullptr, true, {}},
      {"Memo1", "TabSheet1", nullptr, true, {}},
      {"Panel3", "FormAvgCostReSet", nullptr, true, {}},
      {"SpeedButton1", "Panel3", "確認重置(&R)", true, {159, 8, 91, 25}},
      {"SpeedButton2", "Panel3", "離開(&X)", true, {287, 8, 91, 25}},
      {"SpeedButton6", "Panel3", "一般", false, {394, 8, 34, 25}},
      {"SpeedButton7", "Panel3", "add", false, {431, 8, 34, 25}},
      {"CheckBox1", "Panel3", "歷史更動", false, {32, 16, 97, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(c.parent));
    if (c.caption) {
      EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(c.caption));
    }
    // isVisible also needs every ancestor to be shown, so Memo1 passes only because its page is
    // the current one.
    EXPECT_EQ(widget->isVisible(), c.shown);
    if (!c.place.isEmpty()) {
      EXPECT_EQ(widget->geometry(), c.place);
    }
  }
  EXPECT_EQ(Window().objectName(), QStringLiteral("FormAvgCostReSet"));
  // No connections.ini here: no database to name.
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("平均成本重置作業"));
}

TEST_F(WindowControls, OptionsStartAsDesigned) {
  auto* group = Find<QGroupBox>("RadioGroup1");
  // findChildren lists direct children in the order they were added, so the first item here is the
  // first one created; the x comparison below checks that it also stands on the left.
  const auto items = group->findChildren<QRadioButton*>();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QStringLiteral("進退商品"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("異動商品"));
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_LT(items[0]->x(), items[1]->x()) << "two columns";
  EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), QString());

  auto* pages = Find<QTabWidget>("PageControl1");
  ASSERT_EQ(pages->count(), 3);  // the two designed logs, then the cost changes
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Infomation"));
  EXPECT_EQ(pages->widget(0)->objectName(), QStringLiteral("TabSheet1"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Error_Log"));
  EXPECT_EQ(pages->widget(1)->objectName(), QStringLiteral("TabSheet2"));
  EXPECT_EQ(Find<QPlainTextEdit>("Memo2")->parentWidget()->objectName(), QStringLiteral("TabSheet2"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("Cost changes"));

  // The shown buttons are reached by Tab, never by a click; the hidden ones never.
  for (const char* name : {"SpeedButton1", "SpeedButton2"})
    EXPECT_EQ(Find<QToolButton>(name)->focusPolicy(), Qt::TabFocus) << name;
  for (const char* name : {"SpeedButton6", "SpeedButton7"})
    EXPECT_EQ(Find<QToolButton>(name)->focusPolicy(), Qt::NoFocus) << name;

  const QColor yellow(255, 255, 128);
  for (const char* name : {"Panel1", "Panel3"}) {
    auto* panel = Find<QFrame>(name);
    EXPECT_TRUE(panel->autoFillBackground()) << name;
    // The colour in the palette is not enough by itself: a plain child widget paints its
    // background only with autoFillBackground on, hence both checks.
    EXPECT_EQ(panel->palette().color(QPalette::Window), yellow) << name;
  }
}

// The three panels stack without a gap: 61 + 288 = 349, where Panel3 begins, and 349 + 41 makes a
// window 390 high.
TEST_F(WindowControls, TheDesignedSizeGivesTheLogsTheirHeight) {
  EXPECT_EQ(Find<QFrame>("Panel1")->geometry(), QRect(0, 0, 543, 61));
  EXPECT_EQ(Find<QFrame>("Panel2")->geometry(), QRect(0, 61, 543, 288));
  EXPECT_EQ(Find<QFrame>("Panel3")->geometry(), QRect(0, 349, 543, 41));
}

TEST_F(WindowControls, ResizingKeepsTheOuterPanelsAndGivesTheRestToTheLogs) {
  for (const QSize size : {QSize(800, 600), QSize(600, 300)}) {
    SCOPED_TRACE(size.width());
    Window().resize(size);
    QApplication::processEvents();
    auto* top = Find<QFrame>("Panel1");
    auto* middle = Find<QFrame>("Panel2");
    auto* bottom = Find<QFrame>("Panel3");
    auto* bar = Find<QProgressBar>("ProgressBar1");
    auto* pages = Find<QTabWidget>("PageControl1");
    EXPECT_EQ(top->geometry(), QRect(0, 0, size.width(), 61));
    EXPECT_EQ(bottom->geometry(), QRect(0, size.height() - 41, size.width(), 41));
    // The outer panels take 61 + 41 = 102 pixels and the middle one the rest: 498 of 600, or 198
    // of 300.
    EXPECT_EQ(middle->geometry(), QRect(0, 61, size.width(), size.height() - 102));
    EXPECT_EQ(bar->height(), 17);
    // QRect's bottom() is the last row inside, top + height - 1. In a panel 498 high the last row
    // is 497, so a bar ending at 496 leaves one row for the bevel; being 17 high it starts at 480,
    // and the pages must end at 479.
    EXPECT_EQ(bar->geometry().bottom(), middle->height() - 2) << "at the bottom, inside the bevel";
    EXPECT_EQ(pages->geometry().bottom() + 1, bar->geometry().top());
  }
}

// However small the operator makes it, every designed control stays whole
// and the logs keep some lines.
TEST_F(WindowControls, TheWindowNeverShrinksBelowItsDesignedControls) {
  // Far below the minimum on purpose: the window has to hold its own minimum size against the
  // request.
  Window().resize(100, 100);
  QApplication::processEvents();
  EXPECT_GE(Window().width(), 543);
  const char* controls[] = {"CheckBox2",    "MaskEdit1",    "Edit1",        "RadioGroup1",
                            "PageControl1", "ProgressBar1", "SpeedButton1", "SpeedButton2"};
  for (const char* name : controls) {
    SCOPED_TRACE(name);
    auto* control = Find<QWidget>(name);
    // A control's geometry is relative to its parent, so it is mapped to the window before the two
    // rectangles are compared.
    const QRect inWindow(control->mapTo(&Window(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(Window().rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y();
    // Being inside the window is not enough, since a parent clips its children: a control can lie
    // within the window and still be cut off by its panel.
    EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
  }
  EXPECT_GE(Find<QPlainTextEdit>("Memo1")->height(), 3 * Find<QPlainTextEdit>("Memo1")->fontMetrics().height());
}

// The frame runs around the items, never through them, and the caption
// stands above them.
TEST_F(WindowControls, TheRadioGroupsFrameRunsAroundItsItems) {
  auto* group = Find<RadioGroup>("RadioGroup1");
  // One pixel less on each side leaves out the frame's own line, so an item that touches the line
  // fails.
  const QRect inside = group->FrameRect().adjusted(1, 1, -1, -1);
  // The height of the round mark depends on the style, so it is asked for rather than written
  // down; a lower item would cut the mark off.
  const int indicator = group->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, group->Item(0));
  for (int i = 0; i < group->Count(); ++i) {
    SCOPED_TRACE(i);
    const QRect item = group->Item(i)->geometry();
    EXPECT_TRUE(inside.contains(item)) << item.y() << "+" << item.height() << " in " << inside.y() << "+"
                                       << inside.height();
    EXPECT_GE(item.height(), indicator);
    EXPECT_GE(item.top(), group->fontMetrics().height()) << "below the caption";
  }
  // What the box itself draws, without its items: a frame, and nothing
  // where an item stands.
  const QColor unpainted(255, 0, 255);
  QImage drawn(group->size(), QImage::Format_RGB32);
  drawn.fill(unpainted);
  // The empty flags matter: by default render() also draws the background and the children, and
  // either would cover the fill colour. Without them, a pixel that is no longer magenta was
  // painted by the box itself.
  group->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_NE(drawn.pixelColor(group->width() / 2, group->FrameRect().bottom()), unpainted) << "the bottom line";
  for (int i = 0; i < group->Count(); ++i) {
    const QRect item = group->Item(i)->geometry();
    int painted = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
      for (int x = item.left(); x <= item.right(); ++x) painted += drawn.pixelColor(x, y) != unpainted;
    EXPECT_EQ(painted, 0) << "item " << i;
  }
}

// Keys the way the platform delivers them: to the window, which passes them
// on to the focused control.
class KeySpy : public QObject {
 public:
  int f1Presses = 0;

 protected:
  // Returning false lets the event go on to the watched control, so the spy does not change what
  // it observes.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) ++f1Presses;
    return false;
  }
};

TEST_F(WindowControls, F1TogglesTheHistoryOptionWhateverModifiersAreHeld) {
  auto* history = Find<QCheckBox>("CheckBox1");
  auto* edit = Find<QLineEdit>("Edit1");
  Window().activateWindow();
  // Focus inside a window takes effect only while the window is active, so the edit would not
  // receive the keys before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  edit->setFocus();
  KeySpy spy;
  edit->installEventFilter(&spy);

  const Qt::KeyboardModifiers held[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier};
  // Each round presses F1 three times: the first shows the box, the second leaves it because it is
  // ticked, the third hides it once unticked. Every round therefore starts with the box hidden,
  // and the fourth ends at 12 presses.
  int presses = 0;
  for (const auto modifiers : held) {
    SCOPED_TRACE(static_cast<int>(modifiers));
    QTest::keyClick(Window().windowHandle(), Qt::Key_F1, modifiers);
    EXPECT_TRUE(history->isVisible());
    // Checked, it stays in view: a run that rewrites history shows it.
    history->setChecked(true);
    QTest::keyClick(Window().windowHandle(), Qt::Key_F1, modifiers);
    EXPECT_TRUE(history->isVisible());
    EXPECT_TRUE(Window().OptionsFromControls(ResetMode::General).historyOn);
    history->setChecked(false);
    QTest::keyClick(Window().windowHandle(), Qt::Key_F1, modifiers);
    EXPECT_FALSE(history->isVisible());
    presses += 3;
    EXPECT_EQ(spy.f1Presses, presses) << "the key goes on to the focused control";
  }
  // Other keys leave it alone.
  QTest::keyClick(Window().windowHandle(), Qt::Key_F2);
  EXPECT_FALSE(history->isVisible());
  // Ticked while hidden (a scripted run), it comes into view.
  history->setChecked(true);
  EXPECT_TRUE(history->isVisible());
}

// The product box says what it is for: a label that reaches it by key, a
// placeholder and a tooltip; Alt+T works the specified date's box.
TEST_F(WindowControls, TheProductBoxIsLabelledAndTheDateHasAKey) {
  Show();
  auto* edit = Find<QLineEdit>("Edit1");
  auto* label = Find<QLabel>("ProductLabel");
  EXPECT_EQ(label->buddy(), edit);
  EXPECT_FALSE(QKeySequence::mnemonic(label->text()).isEmpty());
  EXPECT_FALSE(edit->placeholderText().isEmpty());
  EXPECT_FALSE(edit->toolTip().isEmpty());
  for (const char* other : {"CheckBox2", "MaskEdit1", "RadioGroup1", "CheckBoxPreview"})
    EXPECT_FALSE(label->geometry().intersects(Find<QWidget>(other)->geometry())) << other;
  auto* date = Find<QCheckBox>("CheckBox2");
  const bool before = date->isChecked();
  // The state is compared with the one before the key, so the check holds whether the box starts
  // ticked or not.
  QTest::keyClick(Window().windowHandle(), Qt::Key_T, Qt::AltModifier);
  EXPECT_NE(date->isChecked(), before);
}

TEST_F(WindowControls, KeyboardOrderOfTheOptionsThenTheButtons) {
  QStringList order;
  QWidget* start = Find<QWidget>("CheckBox2");
  QWidget* widget = start;
  // The focus chain is a ring, so the walk ends when it is back at its start; the body has to run
  // once before that test can mean anything.
  do {
    QString name = widget->objectName();
    // TabFocus is one bit that StrongFocus and WheelFocus also contain, so the bit is tested and
    // not the whole policy.
    const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    if (widget->parentWidget() && widget->parentWidget()->objectName() == QLatin1String("RadioGroup1"))
      name = QStringLiteral("RadioGroup1");
    const QStringList options{"CheckBox2", "MaskEdit1",       "RadioGroup1",  "Edit1",       "CheckBox3",
                              "MaskEdit2", "CheckBoxPreview", "SpeedButton1", "SpeedButton2"};
    // The two radio items both carry the group's name by now; comparing with the last entry folds
    // neighbours into one. If another option stood between them, the group would appear twice and
    // the test would fail. Hidden controls stay in the chain, so CheckBox3 and MaskEdit2 are
    // listed too.
    if (tabStop && options.contains(name) && (order.isEmpty() || order.back() != name)) order << name;
    widget = widget->nextInFocusChain();
  } while (widget != start);
  // The preview before the run button: Enter on the first button reached
  // after the options never starts a real run.
  EXPECT_EQ(order, (QStringList{"CheckBox2", "MaskEdit1", "RadioGroup1", "Edit1", "CheckBox3", "MaskEdit2",
                                "CheckBoxPreview", "SpeedButton1", "SpeedButton2"}));
}

// The cost change page's buttons in the order they stand, left to right,
// then the table.
TEST_F(WindowControls, TheCostPagesKeyboardOrderFollowsTheScreen) {
  QStringList order;
  QWidget* start = Find<QWidget>("FailedOnly");
  QWidget* widget = start;
  const QStringList names{"FailedOnly",     "AttentionOnly", "AttentionPercent",
                          "OpenLogsFolder", "SaveCostCsv",   "CostTable"};
  do {
    // Inner widgets of the page's controls are in the chain as well; the list of names leaves them
    // out.
    if (names.contains(widget->objectName()) && (widget->focusPolicy() & Qt::TabFocus)) order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != start);
  EXPECT_EQ(order, names);
  QList<int> lefts;
  // The first five names are the row of controls; CostTable is left out, as it has no place in the
  // left-to-right order.
  for (const QString& name : names.mid(0, 5)) lefts << Find<QWidget>(name.toLatin1().constData())->x();
  EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
}

// Every button the operator can see, and the boxes added beside the
// designed ones, has a key of its own (Alt and the
// underlined letter), none of them twice on one page.
TEST_F(WindowControls, EveryShownButtonHasAMnemonic) {
  auto* pages = Find<QTabWidget>("PageControl1");
  for (int page = 0; page < pages->count(); ++page) {
    // Buttons on the other pages are not visible and get skipped, so two pages may use the same
    // letter. Buttons outside the pages, such as SpeedButton1, are seen on each page and must not
    // clash with any of them.
    pages->setCurrentIndex(page);
    QStringList keys;
    for (QAbstractButton* button : Window().findChildren<QAbstractButton*>()) {
      // The designed check boxes and radio items keep their captions.
      const bool designed =
          qobject_cast<QRadioButton*>(button) ||
          (qobject_cast<QCheckBox*>(button) && button->objectName() != QLatin1String("CheckBoxPreview") &&
           button->objectName() != QLatin1String("FailedOnly") &&
           button->objectName() != QLatin1String("AttentionOnly"));
      if (!button->isVisible() || designed || button->text().isEmpty()) continue;
      SCOPED_TRACE(button->objectName().toStdString());
      // The letter after the ampersand gives the key: "確認重置(&R)" yields Alt+R. A text without one
      // yields an empty sequence.
      const QKeySequence key = QKeySequence::mnemonic(button->text());
      EXPECT_FALSE(key.isEmpty()) << button->text().toStdString();
      EXPECT_FALSE(keys.contains(key.toString())) << button->text().toStdString();
      keys << key.toString();
    }
  }
}

TEST_F(WindowControls, LogsAreReadOnlyButSelectableAndCopyable) {
  for (const char* name : {"Memo1", "Memo2"}) {
    SCOPED_TRACE(name);
    auto* memo = Find<QPlainTextEdit>(name);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(memo->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Read-only stops the operator's editing, not the program's, so the text can still be set
    // here.
    memo->setPlainText(QStringLiteral("P1重置中..\nP1重置OK..5"));
    memo->setFocus();
    // Selecting everything first gives the cut and the delete something to remove; with no
    // selection they would leave the text alone in any case. The same selection is what copy()
    // takes below.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);  // cut: refused
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("P1重置中..\nP1重置OK..5"));
    // Emptied first, so the text found afterwards can only come from copy() and not from the cut
    // key above.
    QApplication::clipboard()->clear();
    memo->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("P1重置中..\nP1重置OK..5"));
  }
}

TEST_F(WindowControls, FontsKeepTheirPixelHeightAndHaveAChineseFallback) {
  // Sizes are checked in pixels because a size in points would change with the screen's
  // resolution, and the fixed places of the controls would not follow.
  EXPECT_EQ(Window().font().pixelSize(), 11);
  EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->font().pixelSize(), 12);
  EXPECT_EQ(Find<QPlainTextEdit>("Memo2")->font().pixelSize(), 11);
  // A font of the fallback list that can write the captions is installed.
  bool chinese = false;
  // The list may name families this machine lacks, so each is first looked up among the installed
  // ones; a single one that covers Traditional Chinese is enough.
  for (const QString& family : WindowFont().families()) {
    if (QFontDatabase::families().contains(family) &&
        QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese))
      chinese = true;
  }
  EXPECT_TRUE(chinese);
}

}  // namespace
}  // namespace avgcost::test
