// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/guide_window.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

// The guide's resource lives in this static library: nothing else refers to
// it, so it is brought in by name before its first use.
static void initGuideResource() { Q_INIT_RESOURCE(guide); }

namespace morvane::gui {
namespace {

constexpr const char* kLastPage = "guideLastPage";
const QString kIndex = QStringLiteral("index.html");

void ensureGuideResource() {
  static const bool done = [] {
    initGuideResource();
    return true;
  }();
  (void)done;
}

// The page of action, if any.
QString pageOf(const QAction* action) {
  return action == nullptr ? QString() : action->property(guidePageProperty()).toString();
}

// Catches F1 on a watched menu and remembers the entries highlighted in it.
class GuideKeys : public QObject {
 public:
  GuideKeys(QMenu* menu, QWidget* owner) : QObject(menu), menu_(menu), owner_(owner) {
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
      const QString page = pageOf(action);
      if (!page.isEmpty() && owner_ != nullptr) owner_->setProperty(kLastPage, page);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != menu_) return false;
    const auto isF1 = [event] {
      const auto* key = static_cast<QKeyEvent*>(event);
      return key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier;
    };
    if (event->type() == QEvent::ShortcutOverride && isF1()) {
      // The menu takes F1 itself, before the window's shortcut does.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress && isF1()) {
      const QString page = pageOf(menu_->activeAction());
      QWidget* owner = owner_;
      // The menus close first, as they do when an entry is chosen.
      for (QWidget* open = menu_; qobject_cast<QMenu*>(open) != nullptr;) {
        QWidget* parent = open->parentWidget();
        open->close();
        open = parent;
      }
      showGuide(owner, page.isEmpty() ? kIndex : page);
      return true;
    }
    return false;
  }

 private:
  QMenu* menu_;
  QWidget* owner_;
};

}  // namespace

QString guideNote() { return QStringLiteral("; F1: its page in the user guide"); }

QStringList guidePages() {
  ensureGuideResource();
  QStringList pages =
      QDir(QStringLiteral(":/guide")).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
  pages.removeAll(kIndex);
  pages.prepend(kIndex);
  return pages;
}

QUrl guidePageUrl(const QString& page) { return QUrl(QStringLiteral("qrc:/guide/") + page); }

bool isGuidePage(const QString& page) {
  ensureGuideResource();
  return !page.isEmpty() && !page.contains(QLatin1Char('/')) &&
         QFile::exists(QStringLiteral(":/guide/") + page);
}

GuideWindow::GuideWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser_(new QTextBrowser(this)),
      back_(new QToolButton(this)),
      forward_(new QToolButton(this)),
      home_(new QToolButton(this)) {
  ensureGuideResource();
  setObjectName(QStringLiteral("guideWindow"));
  setWindowTitle(QStringLiteral("Morvane user guide"));
  browser_->setObjectName(QStringLiteral("guideBrowser"));
  // One style sheet for every page, given before any page is shown.
  QFile css(QStringLiteral(":/guide/guide.css"));
  if (css.open(QIODevice::ReadOnly)) {
    browser_->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
  }
  // Links between the pages only: nothing leaves the program.
  browser_->setOpenExternalLinks(false);
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    const QUrl target = browser_->source().resolved(link);
    if (target.scheme() == QLatin1String("qrc") && isGuidePage(target.fileName())) {
      browser_->setSource(target);
    }
  });
  back_->setObjectName(QStringLiteral("guideBack"));
  back_->setText(QStringLiteral("Back"));
  back_->setToolTip(QStringLiteral("The page shown before (Alt+Left)"));
  back_->setShortcut(QKeySequence::Back);
  forward_->setObjectName(QStringLiteral("guideForward"));
  forward_->setText(QStringLiteral("Forward"));
  forward_->setToolTip(QStringLiteral("The page shown after (Alt+Right)"));
  forward_->setShortcut(QKeySequence::Forward);
  home_->setObjectName(QStringLiteral("guideHome"));
  home_->setText(QStringLiteral("Contents"));
  home_->setToolTip(QStringLiteral("The guide's contents: every page"));
  for (QToolButton* button : {back_, forward_, home_}) {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(home_, &QToolButton::clicked, this, [this] { showPage(kIndex); });
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Morvane user guide")
                                   : QStringLiteral("%1 - Morvane user guide").arg(title));
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back_);
  buttons->addWidget(forward_);
  buttons->addWidget(home_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);
  resize(760, 640);
}

void GuideWindow::showPage(const QString& page) {
  const QString file = page.section(QLatin1Char('#'), 0, 0);
  browser_->setSource(guidePageUrl(isGuidePage(file) ? page : kIndex));
}

QString GuideWindow::currentPage() const { return browser_->source().fileName(); }

GuideWindow* showGuide(QWidget* from, const QString& page) {
  QWidget* owner = from != nullptr ? from->window() : nullptr;
  GuideWindow* guide = owner != nullptr
                           ? owner->findChild<GuideWindow*>(QStringLiteral("guideWindow"),
                                                            Qt::FindDirectChildrenOnly)
                           : nullptr;
  if (guide == nullptr) {
    guide = new GuideWindow(owner);
    guide->setAttribute(Qt::WA_DeleteOnClose);
  }
  guide->showPage(page);
  guide->show();
  guide->raise();
  guide->activateWindow();
  return guide;
}

QAction* addGuidedEntry(QMenu* menu, const QString& text, const QString& name, const QString& tip,
                        const QString& page) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setToolTip(tip);
  action->setStatusTip(tip);
  linkToGuide(action, page);
  return action;
}

void linkToGuide(QAction* action, const QString& page) {
  action->setProperty(guidePageProperty(), page);
  const QString note = guideNote();
  if (action->property(guideNoteProperty()).toString() == note) return;
  action->setProperty(guideNoteProperty(), note);
  // An entry with a tool tip alone shows it in the status bar too.
  const QString tip = action->statusTip().isEmpty() ? action->toolTip() : action->statusTip();
  action->setStatusTip(tip + note);
}

void watchMenuForGuide(QMenu* menu, QWidget* owner) {
  constexpr const char* kWatched = "guideWatched";
  if (menu->property(kWatched).toBool()) return;
  menu->setProperty(kWatched, true);
  menu->installEventFilter(new GuideKeys(menu, owner));
}

QString lastHighlightedPage(const QWidget* owner) {
  return owner == nullptr ? QString() : owner->property(kLastPage).toString();
}

}  // namespace morvane::gui
