// SPDX-License-Identifier: GPL-3.0-or-later
// The user guide: one page per analysis of the menus, written as HTML in
// docs/guide and compiled into the program as the resource guide.qrc (under
// qrc:/guide/), shown in a window of its own with back, forward and the
// contents. Nothing is read from the disk or the network.
//
// A menu entry names its page in the dynamic property "guidePage" (the window
// file sets it for its own entries, linkToGuide for the entries made in code),
// and its status tip says that F1 opens it: F1 on a highlighted entry of a
// watched menu, or Help > What is this analysis? for the entry last
// highlighted.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QAction;
class QMenu;
class QTextBrowser;
class QToolButton;

namespace morvane::gui {

// The name of the dynamic property that holds an entry's page ("distances.html").
inline const char* guidePageProperty() { return "guidePage"; }
// The words added to the status tip of an entry with a page, and the property
// in which the entry keeps them (so that a tip rewritten later keeps them last).
QString guideNote();
inline const char* guideNoteProperty() { return "guideNote"; }

// The guide's pages as compiled in: file names, the contents (index.html) first.
QStringList guidePages();
// "qrc:/guide/" + page.
QUrl guidePageUrl(const QString& page);
// Whether page (a file name, without "#...") is one of the guide's pages.
bool isGuidePage(const QString& page);

class GuideWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GuideWindow(QWidget* parent = nullptr);

  // Shows a page (a file name, optionally with "#anchor"); the contents for
  // one that is not in the guide.
  void showPage(const QString& page);
  // The file name of the page shown.
  QString currentPage() const;
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
  QToolButton* home_;
};

// Opens the guide on page, in the guide window of from's window (made when
// there is none yet, a window of its own in front of it), and returns it.
// Opened from a modal dialog, the guide belongs to the dialog, so that it can
// be read while the dialog waits; it closes with it.
GuideWindow* showGuide(QWidget* from, const QString& page);

// Names action's page and adds the guide's note to its status tip.
void linkToGuide(QAction* action, const QString& page);
// An entry at the end of menu, named for tests and scripts, with tip as its
// tool tip and status tip, linked to the guide's page.
QAction* addGuidedEntry(QMenu* menu, const QString& text, const QString& name, const QString& tip,
                        const QString& page);
// F1 on a highlighted entry of menu opens its page (the contents for an entry
// without one) in owner's guide; every highlighted entry with a page is
// remembered as owner's last for Help > What is this analysis?.
void watchMenuForGuide(QMenu* menu, QWidget* owner);
// The page of the entry last highlighted in owner's watched menus; empty when
// none was.
QString lastHighlightedPage(const QWidget* owner);

}  // namespace morvane::gui
