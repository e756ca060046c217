// The morphospace explorer in the window: Morphospace menu entries for the
// principal components of shape, the deformation grid of the first active
// group and the CSV files, and the panel beside figure 3 whose changes are
// steps of the session. Each step is recorded as its script line.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>

#include <qcustomplot.h>

#include <filesystem>
#include <optional>

#include "app/control_tags.h"
#include "app/session.h"
#include "app/step_table.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/window_steps.h"
#include "platform/text.h"

namespace morvane::gui {

// Adds three entries to the Morphospace menu, and does nothing when that menu is not found. Each
// entry's handler runs inside runGuarded.
void WindowSteps::connectExplorer(Session& session) {
  MainWindow* w = window_;
  QMenu* menu = w->findChild<QMenu*>(QStringLiteral("menuMorphospace"));
  if (menu == nullptr) return;
  menu->addSeparator();
  auto add = [menu](const QString& text, const QString& name, const QString& tip) {
    return addEntry(menu, text, name, tip);
  };
  QAction* pca = add(QStringLiteral("&Principal components of shape"),
                     QStringLiteral("actionMorphospace"),
                     QStringLiteral("Every specimen in the morphospace of the principal "
                                    "components of shape, in figure 3, with the explorer"));
  QAction* grid = add(QStringLiteral("Deformation gr&id of the first active group"),
                      QStringLiteral("actionDeformationGrid"),
                      QStringLiteral("The thin-plate spline from the grand mean onto the mean of "
                                     "the first active group, in figure 4"));
  QAction* csv = add(QStringLiteral("Save morphospace scores as CS&V..."),
                     QStringLiteral("actionSaveMorphospace"),
                     QStringLiteral("The scores of every specimen and the loadings of every "
                                    "landmark, as CSV files"));
  linkToGuide(pca, QStringLiteral("principal_components.html"));
  linkToGuide(grid, QStringLiteral("deformation_grid.html"));
  linkToGuide(csv, QStringLiteral("principal_components.html"));
  QObject::connect(pca, &QAction::triggered, &context_, [this, &session, w] {
    w->runGuarded([&] {
      // When the explorer panel exists, its current request is reused, so the menu entry keeps the
      // panel's choices; otherwise a default request is used.
      runMorphospace(session, explorerPanel_ != nullptr ? explorerPanel_->request()
                                                        : MorphospaceRequest{});
    });
  });
  QObject::connect(grid, &QAction::triggered, &context_, [this, &session, w] {
    w->runGuarded([&] {
      DeformationGridRequest request;
      // The group is taken from the first entry of the active-group box only if it parses to a
      // number from 1 to 1e6. The cast truncates, so "2.7" gives 2; "0", text or an empty entry
      // gives group 1.
      std::optional<double> n = parseNumber(ui_.getString(tags::kActive1Box).first());
      request.group = n && *n >= 1 && *n <= 1e6 ? static_cast<int>(*n) : 1;
      runDeformationGrid(session, request);
    });
  });
  QObject::connect(csv, &QAction::triggered, &context_, [this, &session, w] {
    w->runGuarded([&] {
      std::optional<FileChoice> file =
          ui_.uiputfile({"*.csv", "*.*"}, "Save the morphospace scores as CSV");
      if (!file) return;
      std::string path = file->path();
      // ".csv" is added only when there is no extension: "scores" becomes "scores.csv", while
      // "scores.txt" is kept as it is.
      if (std::filesystem::path(path).extension().empty()) path += ".csv";
      runExportMorphospace(session, {path, {}});
    });
  });
}

// The tip serves as both tooltip and status-bar tip.
QAction* WindowSteps::addEntry(QMenu* menu, const QString& text, const QString& name,
                               const QString& tip) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setToolTip(tip);
  action->setStatusTip(tip);
  return action;
}

StepOutcome WindowSteps::runStep(Session& session, const Step& step) {
  StepOutcome outcome;
  // The script line's text and paths are built in a separate callback handed to recordStep,
  // alongside the callback that runs the step.
  recordStep(
      session, false, [&] { outcome = session.run(step); },
      [&] {
        const ScriptLine line = formatStep(step);
        return std::make_pair(line.text, line.paths);
      });
  return outcome;
}

// Success or failure is read from the UI's counters before and after the step. A new failure shows
// the first line of its text: "No groups\nmore" gives "Morphospace: failed: No groups". A new
// message with no failure shows "not done". The plots are refreshed in every case, and the status
// message lasts 10 seconds.
void WindowSteps::runExplorerStep(Session& session, const Step& step, const QString& done) {
  const int messagesBefore = ui_.messagesShown();
  const int failuresBefore = ui_.failures();
  runStep(session, step);
  ui_.plotsChanged();
  QString message = done;
  if (ui_.failures() != failuresBefore) {
    const QString text = QString::fromStdString(ui_.lastFailure()).trimmed();
    message = QStringLiteral("%1: failed: %2").arg(done, text.left(text.indexOf(QLatin1Char('\n'))));
  } else if (ui_.messagesShown() != messagesBefore) {
    message = QStringLiteral("%1: not done (see the message)").arg(done);
  }
  window_->statusBar()->showMessage(message, 10000);
}

void WindowSteps::runMorphospace(Session& session, const MorphospaceRequest& request) {
  const int failuresBefore = ui_.failures();
  runExplorerStep(session, request, QStringLiteral("Morphospace"));
  const auto& shown = session.switchyard().state().morphospace;
  FigureWindow* figure = ui_.figureWindow(3);
  // The panel is shown only when the step added no failure, a morphospace result exists and figure
  // 3 is open.
  if (ui_.failures() != failuresBefore || !shown || figure == nullptr) return;
  // A new panel is made when there is none or figure 3 holds another side panel. Its changes go
  // back through runMorphospace, so each one is a recorded step.
  if (explorerPanel_ == nullptr || figure->sidePanel() != explorerPanel_) {
    explorerPanel_ = new ExplorerPanel;
    figure->setSidePanel(explorerPanel_);
    explorerPanel_->setStepHandler([this, &session](const MorphospaceRequest& next) {
      window_->runGuarded([&] { runMorphospace(session, next); });
    });
    // The shape under the pointer, and where it was clicked.
    QCustomPlot* plot = figure->axes();
    // Mouse tracking makes mouseMove fire without a button held.
    plot->setMouseTracking(true);
    auto showAt = [plot, panel = explorerPanel_](QMouseEvent* event) {
      const QPointF at = event->position();
      // Points outside the axis rectangle are ignored.
      if (!plot->axisRect()->rect().contains(at.toPoint())) return;
      panel->showShapeAt(plot->xAxis->pixelToCoord(at.x()), plot->yAxis->pixelToCoord(at.y()));
    };
    QObject::connect(plot, &QCustomPlot::mouseMove, explorerPanel_, showAt);
    QObject::connect(plot, &QCustomPlot::mousePress, explorerPanel_, showAt);
  }
  explorerPanel_->show(*shown, request);
}

void WindowSteps::runExportMorphospace(Session& session, const ExportMorphospaceRequest& request) {
  runExplorerStep(session, request,
                  QStringLiteral("Morphospace scores saved to %1")
                      .arg(QFileInfo(QString::fromStdString(request.scores)).fileName()));
}

void WindowSteps::runDeformationGrid(Session& session, const DeformationGridRequest& request) {
  runExplorerStep(session, request, QStringLiteral("Deformation grid"));
}

}  // namespace morvane::gui
