// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/morphospace_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <qcustomplot.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/control_tags.h"
#include "app/session.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"
#include "platform/text.h"

namespace morvane::gui {
namespace {

// Pairs each loaded group's name with its datam entry, for groups 1 through count in order.
// runMorphospace keeps this list in explored_, and stepEnded compares against it to tell whether
// the loaded groups changed since the panel was filled.
std::vector<std::pair<std::string, int>> loadedGroups(const AnalysisState& s) {
  std::vector<std::pair<std::string, int>> out;
  for (int g = 1; g <= s.count; ++g) out.emplace_back(s.name(g), s.datam[g - 1]);
  return out;
}

}  // namespace

// The window is fetched from ui once and kept. Each entry's work runs through its runGuarded, so
// an entry fired while another callback runs is dropped.
MorphospaceMenu::MorphospaceMenu(QtUi& ui, Session& session, StepRecorder& recorder,
                                 WindowStatus& status, QMenu* menu)
    : ui_(ui), session_(session), recorder_(recorder), status_(status), window_(ui.window()) {
  createActions(menu);
}

void MorphospaceMenu::createActions(QMenu* menu) {
  menu->addSeparator();
  auto add = [menu](const QString& text, const QString& name, const QString& tip,
                    const QString& page) { return addGuidedEntry(menu, text, name, tip, page); };
  QAction* pca = add(QStringLiteral("&Principal components of shape"),
                     QStringLiteral("actionMorphospace"),
                     QStringLiteral("Every specimen in the morphospace of the principal "
                                    "components of shape, in figure 3, with the explorer"),
                     QStringLiteral("principal_components.html"));
  QAction* grid = add(QStringLiteral("Deformation gr&id of the first active group"),
                      QStringLiteral("actionDeformationGrid"),
                      QStringLiteral("The thin-plate spline from the grand mean onto the mean of "
                                     "the first active group, in figure 4"),
                      QStringLiteral("deformation_grid.html"));
  QAction* csv = add(QStringLiteral("Save morphospace scores as CS&V..."),
                     QStringLiteral("actionSaveMorphospace"),
                     QStringLiteral("The scores of every specimen and the loadings of every "
                                    "landmark, as CSV files"),
                     QStringLiteral("principal_components.html"));
  // The panel's choice while figure 3 keeps it; once the figure has gone, the
  // first two components.
  QObject::connect(pca, &QAction::triggered, &context_, [this] {
    window_->runGuarded(
        [&] { runMorphospace(panel_ != nullptr ? panel_->request() : MorphospaceRequest{}); });
  });
  QObject::connect(grid, &QAction::triggered, &context_, [this] {
    window_->runGuarded([&] {
      // The first active group, refused in the words and the way of every
      // step on it (the step itself refuses a group not loaded).
      const std::string text = ui_.getString(tags::kActive1Box).first();
      // Anything that does not parse as a number, has a fraction (2.5 fails, since its floor is
      // 2), or is below 1 is refused with a message that names the box and quotes its text.
      const std::optional<double> n = parseNumber(text);
      if (!n || *n != std::floor(*n) || *n < 1) {
        std::string said = tags::kActive1Box;
        said.append(" holds \"").append(text).append("\", which is not a group number");
        ui_.actionFailed(said);
        return;
      }
      // Beyond any line's group number, and beyond any session's groups.
      if (*n > 999'999) {
        ui_.actionFailed("There is no group " + num2str(*n));
        return;
      }
      DeformationGridRequest request;
      // The cast cannot overflow, because the number was checked above to lie between 1 and
      // 999,999.
      request.group = static_cast<int>(*n);
      runSaid(request, QStringLiteral("Deformation grid"));
    });
  });
  QObject::connect(csv, &QAction::triggered, &context_, [this] {
    window_->runGuarded([&] {
      std::optional<FileChoice> file =
          ui_.uiputfile({"*.csv", "*.*"}, "Save the morphospace scores as CSV");
      if (!file) return;
      std::string path = file->path();
      // The extension is added only when the chosen path has none at all, so "scores" becomes
      // "scores.csv" while "scores.txt" is kept as chosen.
      if (std::filesystem::path(path).extension().empty()) path += ".csv";
      const ExportMorphospaceRequest request{path, {}};
      // The message names only the scores file itself, without its folder.
      runSaid(request, QStringLiteral("Morphospace scores saved to %1")
                           .arg(QFileInfo(QString::fromStdString(request.scores)).fileName()));
    });
  });
}

void MorphospaceMenu::runSaid(const Step& step, const QString& done) {
  recorder_.runSaid(step, status_, done);
}

void MorphospaceMenu::runMorphospace(const MorphospaceRequest& request) {
  // The failure count is taken before the step. If the step reports any failure, leaves no
  // morphospace in the state, or figure 3 is absent, the panel is left untouched.
  const int failuresBefore = ui_.failures();
  runSaid(request, QStringLiteral("Morphospace"));
  const auto& shown = session_.switchyard().state().morphospace;
  FigureWindow* figure = ui_.figureWindow(3);
  if (ui_.failures() != failuresBefore || !shown || figure == nullptr) return;
  // A new panel is attached when there is none yet or figure 3 now holds a different side panel.
  if (panel_ == nullptr || figure->sidePanel() != panel_) attachPanel();
  const AnalysisState& state = session_.switchyard().state();
  panel_->show(*shown, request, state.names(), state.ids());
  // Records the groups the panel now shows, for stepEnded to compare against.
  explored_ = loadedGroups(state);
}

// Runs after a step and marks the panel stale when the loaded groups differ from the ones recorded
// at the last morphospace. This only ever sets the flag.
void MorphospaceMenu::stepEnded() {
  if (panel_ != nullptr && loadedGroups(session_.switchyard().state()) != explored_) {
    panel_->setStale(true);
  }
}

void MorphospaceMenu::attachPanel() {
  FigureWindow* figure = ui_.figureWindow(3);
  // Created without a parent and handed to figure 3. The figure is assumed to exist, which
  // runMorphospace checks before calling here.
  panel_ = new ExplorerPanel;
  figure->setSidePanel(panel_.data());
  // Steps the panel asks for go through runGuarded and runMorphospace, so they are dropped while
  // another callback runs, and they show the panel again when they succeed.
  panel_->setStepHandler([this](const MorphospaceRequest& next) {
    window_->runGuarded([&] { runMorphospace(next); });
  });
  // The shape and the specimen under the pointer, and where it was clicked.
  QCustomPlot* plot = figure->axes();
  // With tracking on, mouseMove fires without a button held. Both moves and presses report the
  // pointer's position to the panel, and the panel is the connections' context, so they end with
  // it.
  plot->setMouseTracking(true);
  auto showAt = [plot, panel = panel_.data()](QMouseEvent* event) {
    panel->pointAt(*plot, event->position());
  };
  QObject::connect(plot, &QCustomPlot::mouseMove, panel_.data(), showAt);
  QObject::connect(plot, &QCustomPlot::mousePress, panel_.data(), showAt);
}

}  // namespace morvane::gui
