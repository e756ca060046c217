// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide: every entry of the File menu and of the analysis menus names
// a page that is compiled in, in the window file as in the running window;
// every page is reachable from the contents and every link between pages
// lands; Help > User guide, F1 on an entry and the dialogs' Help buttons open
// the guide on the right page.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/comparison_dialog.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui/guide_window.h"
#include "gui/replicates_dialog.h"
#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

// Menus that hold no analysis: the figure's looks, the program's settings,
// the help itself, the files opened lately.
bool menuWithoutAnalyses(const QString& name) {
  return name == QLatin1String("menuFigure") || name == QLatin1String("menuTools") ||
         name == QLatin1String("menuHelp") || name == QLatin1String("menuRecent");
}

// The entries of the window's menus that run an analysis, load or save its
// data or report on it: every entry but those of the menus above, the View
// menu's ways of drawing (its replicate histograms are an analysis' own
// figure) and Quit.
std::vector<QAction*> analysisEntries(QMenuBar* bar) {
  std::vector<QAction*> out;
  std::vector<QMenu*> menus;
  for (QAction* a : bar->actions()) {
    if (a->menu() != nullptr) menus.push_back(a->menu());
  }
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    if (menuWithoutAnalyses(menu->objectName())) continue;
    const bool view = menu->objectName() == QLatin1String("menuView");
    for (QAction* a : menu->actions()) {
      if (a->menu() != nullptr) {
        menus.push_back(a->menu());
        continue;
      }
      if (a->isSeparator() || a->objectName() == QLatin1String("actionQuit")) continue;
      if (view && a->objectName() != QLatin1String("actionViewReplicates")) continue;
      out.push_back(a);
    }
  }
  return out;
}

// The links of a page: every href's value.
QStringList linksOf(const QString& html) {
  QStringList out;
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
  for (auto m = href.globalMatch(html); m.hasNext();) out << m.next().captured(1);
  return out;
}

QString pageText(const QString& page) {
  QFile file(QStringLiteral(":/guide/") + page);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class UserGuide : public WindowFixture<> {
 protected:
  GuideWindow* guideOf(QWidget* owner) const {
    return owner->findChild<GuideWindow*>(QStringLiteral("guideWindow"),
                                          Qt::FindDirectChildrenOnly);
  }
};

TEST_F(UserGuide, EveryAnalysisEntryNamesAPageOfTheGuide) {
  const std::vector<QAction*> entries = analysisEntries(window()->menuBar());
  ASSERT_GT(entries.size(), 50u);
  QSet<QString> named;
  for (QAction* a : entries) {
    SCOPED_TRACE(a->objectName().toStdString());
    const QString page = a->property(guidePageProperty()).toString();
    EXPECT_TRUE(isGuidePage(page)) << page.toStdString();
    EXPECT_TRUE(a->statusTip().endsWith(guideNote())) << a->statusTip().toStdString();
    EXPECT_FALSE(a->statusTip().startsWith(guideNote())) << "a status tip of its own comes first";
    named.insert(page);
  }
  // Every page but the contents and the pages of ideas shared by several
  // analyses is some entry's page.
  for (const QString& page : guidePages()) {
    if (page == QLatin1String("index.html") || page == QLatin1String("disparity_measures.html") ||
        page == QLatin1String("bootstraps.html")) {
      continue;
    }
    EXPECT_TRUE(named.contains(page)) << page.toStdString() << " is no entry's page";
  }
}

// The window file itself: an entry added to one of its analysis menus without
// a page fails here, before anyone opens the window.
TEST_F(UserGuide, TheWindowFilesMenusHaveNoEntryWithoutAPage) {
  QFile file(QStringLiteral(MORVANE_WINDOW_FILE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::map<QString, QString> menuOf;    // entry -> the menu that holds it
  std::map<QString, QString> pageOf;    // entry -> its guidePage
  std::map<QString, bool> hasCallback;  // entry -> whether it carries a callback
  QStringList open;                     // the widgets and actions being read
  QString property;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto element = xml.name();
      const QString name = xml.attributes().value(QLatin1String("name")).toString();
      if (element == QLatin1String("widget") || element == QLatin1String("action")) {
        open << name;
      } else if (element == QLatin1String("addaction") && !open.isEmpty() &&
                 open.back().startsWith(QLatin1String("menu")) &&
                 name != QLatin1String("separator") && !name.startsWith(QLatin1String("menu"))) {
        menuOf[name] = open.back();
      } else if (element == QLatin1String("property")) {
        property = name;
      } else if (element == QLatin1String("string") && !open.isEmpty()) {
        const QString text = xml.readElementText();
        if (property == QLatin1String("guidePage")) pageOf[open.back()] = text;
        if (property == QLatin1String("callback")) hasCallback[open.back()] = true;
      }
    } else if (xml.isEndElement()) {
      const auto element = xml.name();
      if (element == QLatin1String("widget") || element == QLatin1String("action")) open.pop_back();
      if (element == QLatin1String("property")) property.clear();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  int analyses = 0;
  for (const auto& [entry, menu] : menuOf) {
    if (menuWithoutAnalyses(menu) || !hasCallback[entry]) continue;
    SCOPED_TRACE(entry.toStdString() + " in " + menu.toStdString());
    ++analyses;
    ASSERT_TRUE(pageOf.count(entry)) << "no guidePage";
    EXPECT_TRUE(isGuidePage(pageOf[entry])) << pageOf[entry].toStdString();
  }
  EXPECT_GT(analyses, 35);
}

TEST_F(UserGuide, EveryPageIsReachableFromTheContentsAndEveryLinkLands) {
  const QStringList pages = guidePages();
  ASSERT_GT(pages.size(), 20);
  ASSERT_EQ(pages.front(), QStringLiteral("index.html"));
  QSet<QString> reached{QStringLiteral("index.html")};
  QStringList next{QStringLiteral("index.html")};
  while (!next.isEmpty()) {
    const QString page = next.takeFirst();
    const QString html = pageText(page);
    SCOPED_TRACE(page.toStdString());
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"index.html\"")))
        << "no way back to the contents";
    for (const QString& link : linksOf(html)) {
      SCOPED_TRACE(link.toStdString());
      const QString target = link.section(QLatin1Char('#'), 0, 0);
      const QString anchor = link.section(QLatin1Char('#'), 1);
      ASSERT_TRUE(isGuidePage(target)) << "a link to no page of the guide";
      if (!anchor.isEmpty()) {
        EXPECT_TRUE(pageText(target).contains(QStringLiteral("name=\"%1\"").arg(anchor)));
      }
      if (!reached.contains(target)) {
        reached.insert(target);
        next << target;
      }
    }
  }
  for (const QString& page : pages) EXPECT_TRUE(reached.contains(page)) << page.toStdString();
  // The contents links every page itself.
  const QStringList fromIndex = linksOf(pageText(QStringLiteral("index.html")));
  for (const QString& page : pages) {
    if (page != QLatin1String("index.html")) {
      EXPECT_TRUE(fromIndex.contains(page)) << page.toStdString();
    }
  }
}

// Every page of docs/guide is compiled in, as it stands there, and every page
// has a title the browser shows and a way back to the contents.
TEST_F(UserGuide, TheResourceHoldsEveryPageOfTheSourceTree) {
  const std::filesystem::path folder =
      std::filesystem::path(MORVANE_WINDOW_FILE).parent_path().parent_path().parent_path() /
      "docs" / "guide";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".html") continue;
    ++files;
    const QString page = QString::fromStdString(entry.path().filename().string());
    EXPECT_TRUE(isGuidePage(page)) << page.toStdString() << " is missing from guide.qrc";
    EXPECT_EQ(pageText(page).toStdString(), readFile(entry.path()));
  }
  EXPECT_EQ(files, guidePages().size());
  QTextBrowser browser;
  for (const QString& page : guidePages()) {
    browser.setSource(guidePageUrl(page));
    EXPECT_FALSE(browser.documentTitle().isEmpty()) << page.toStdString();
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Contents"))) << page.toStdString();
  }
}

TEST_F(UserGuide, HelpUserGuideOpensTheContentsWithBackAndForward) {
  auto* entry = window()->findChild<QAction*>(QStringLiteral("actionUserGuide"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QStringLiteral("&User guide"));
  entry->trigger();
  GuideWindow* guide = guideOf(window());
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->isVisible());
  EXPECT_EQ(guide->currentPage(), QStringLiteral("index.html"));
  EXPECT_TRUE(guide->windowTitle().contains(QStringLiteral("Morvane user guide")));
  auto* back = guide->findChild<QToolButton*>(QStringLiteral("guideBack"));
  auto* forward = guide->findChild<QToolButton*>(QStringLiteral("guideForward"));
  auto* home = guide->findChild<QToolButton*>(QStringLiteral("guideHome"));
  ASSERT_TRUE(back != nullptr && forward != nullptr && home != nullptr);
  EXPECT_FALSE(back->isEnabled());
  // A link followed as a click follows it.
  emit guide->browser()->anchorClicked(QUrl(QStringLiteral("bootstraps.html")));
  EXPECT_EQ(guide->currentPage(), QStringLiteral("bootstraps.html"));
  EXPECT_TRUE(back->isEnabled());
  back->click();
  EXPECT_EQ(guide->currentPage(), QStringLiteral("index.html"));
  EXPECT_TRUE(forward->isEnabled());
  forward->click();
  EXPECT_EQ(guide->currentPage(), QStringLiteral("bootstraps.html"));
  home->click();
  EXPECT_EQ(guide->currentPage(), QStringLiteral("index.html"));
  // A link out of the guide goes nowhere.
  emit guide->browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
  EXPECT_EQ(guide->currentPage(), QStringLiteral("index.html"));
  // Asked again, the same window.
  entry->trigger();
  EXPECT_EQ(guideOf(window()), guide);
  EXPECT_EQ(window()->findChildren<GuideWindow*>().size(), 1);
}

TEST_F(UserGuide, FOneOnAHighlightedEntryOpensItsPage) {
  window()->show();
  auto* menu = window()->findChild<QMenu*>(QStringLiteral("menuDisparity"));
  auto* entry = window()->findChild<QAction*>(QStringLiteral("actionBootPartialMean"));
  ASSERT_TRUE(menu != nullptr && entry != nullptr);
  menu->popup(window()->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  menu->setActiveAction(entry);
  QTest::keyClick(menu, Qt::Key_F1);
  GuideWindow* guide = guideOf(window());
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->currentPage(), QStringLiteral("partial_disparity.html"));
  EXPECT_FALSE(menu->isVisible());
  // Help > What is this analysis? opens the page of the entry last
  // highlighted.
  guide->showPage(QStringLiteral("index.html"));
  auto* what = window()->findChild<QAction*>(QStringLiteral("actionGuideForEntry"));
  ASSERT_NE(what, nullptr);
  EXPECT_EQ(what->shortcut(), QKeySequence(Qt::Key_F1));
  what->trigger();
  EXPECT_EQ(guide->currentPage(), QStringLiteral("partial_disparity.html"));
  // The Compare menu, made after the window, answers F1 too.
  auto* compare = window()->findChild<QMenu*>(QStringLiteral("menuCompare"));
  ASSERT_NE(compare, nullptr);
  compare->popup(window()->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(compare));
  compare->setActiveAction(window()->findChild<QAction*>(QStringLiteral("actionRarefySpecimens")));
  QTest::keyClick(compare, Qt::Key_F1);
  EXPECT_EQ(guide->currentPage(), QStringLiteral("specimen_rarefaction.html"));
}

// The status tips of the entries on the active groups keep the guide's note
// last when they name the groups.
TEST_F(UserGuide, TheNoteStaysLastWhenTheTipsNameTheActiveGroups) {
  loadGroup("gorf.txt");
  auto* entry = window()->findChild<QAction*>(QStringLiteral("actionPairDistBet"));
  ASSERT_NE(entry, nullptr);
  const QString tip = entry->statusTip();
  EXPECT_TRUE(tip.startsWith(
      QStringLiteral("Pairwise distances between the two active groups: now group 1 (gorf.txt)")))
      << tip.toStdString();
  EXPECT_TRUE(tip.endsWith(guideNote())) << tip.toStdString();
  EXPECT_EQ(tip.count(guideNote()), 1);
}

TEST_F(UserGuide, TheComparisonDialogsHelpButtonOpensItsPage) {
  for (const auto& [kind, page] :
       {std::pair{ComparisonDialog::Kind::kPermutationTests, "permutation_tests.html"},
        std::pair{ComparisonDialog::Kind::kRarefaction, "specimen_rarefaction.html"}}) {
    ComparisonDialog dialog(kind, window());
    dialog.show();
    QPushButton* help = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    GuideWindow* guide = guideOf(&dialog);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->currentPage(), QString::fromLatin1(page));
  }
  ReplicatesDialog replicates(1, window());
  replicates.show();
  replicates.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
  EXPECT_TRUE(replicates.isVisible());
  ASSERT_NE(guideOf(&replicates), nullptr);
  EXPECT_EQ(guideOf(&replicates)->currentPage(), QStringLiteral("bootstraps.html"));
}

// The question of how to estimate missing landmarks: Help opens the page and
// leaves the question open; it is answered as before.
TEST_F(UserGuide, TheEstimationQuestionsHelpButtonOpensItsPage) {
  ScratchDir scratch;
  const std::string tps = (scratch.path() / "missing.tps").string();
  {
    std::ofstream out(tps);
    out << "LM=4\n0 0\n1 0\n0 1\n1 1\nID=a\nLM=4\n0 0\n1.1 0\n0 1.2\n1 1.1\nID=b\n"
           "LM=4\n0 0\n0.9 0.1\n0.1 1\n0.9 1\nID=c\nLM=4\n0 0\n1 0.1\n0 0.9\n1.2 1\nID=d\n"
           "LM=4\n0 0\n-1 -1\n0 1.1\n1 1\nID=e\n";
  }
  ui_->queueDialogAnswer(tps);
  QString pageShown;
  bool stayedOpen = false;
  std::optional<ModalAnswer> second;
  auto answerEstimation = [&](QMessageBox* how) {
    ASSERT_NE(how, nullptr);
    ASSERT_EQ(how->objectName(), QStringLiteral("estimateMissing"));
    auto* help = how->findChild<QPushButton*>(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    help->click();
    QApplication::processEvents();
    stayedOpen = how->isVisible();
    if (GuideWindow* guide = guideOf(how)) pageShown = guide->currentPage();
    how->findChild<QPushButton*>(QStringLiteral("spline"))->click();
  };
  ModalAnswer first([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    if (box->objectName() == QStringLiteral("negativeNumbers")) {
      second.emplace([&](QWidget* next) { answerEstimation(qobject_cast<QMessageBox*>(next)); });
      box->findChild<QPushButton*>(QStringLiteral("missing"))->click();
    } else {
      answerEstimation(box);
    }
  });
  menuEntry("actionImportLandmarks")->trigger();
  EXPECT_TRUE(first.answered());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(pageShown, QStringLiteral("missing_landmarks.html"));
  EXPECT_EQ(state().count, 1);
}

TEST_F(UserGuide, TheExplorersHelpButtonOpensItsPage) {
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  window()->findChild<QAction*>(QStringLiteral("actionMorphospace"))->trigger();
  FigureWindow* figure = ui_->figureWindow(3);
  ASSERT_NE(figure, nullptr);
  auto* panel = figure->findChild<ExplorerPanel*>();
  ASSERT_NE(panel, nullptr);
  auto* help = panel->findChild<QPushButton*>(QStringLiteral("ExplorerHelp"));
  ASSERT_NE(help, nullptr);
  help->click();
  GuideWindow* guide = guideOf(panel->window());
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->currentPage(), QStringLiteral("principal_components.html"));
}

}  // namespace
}  // namespace morvane::gui::testing
