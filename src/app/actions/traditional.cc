// Target sizes ("LoadTargets"), length protocols ("LoadProtocol") and the
// traditional-length analyses.
#include <string>
#include <vector>

#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "platform/error.h"
#include "platform/text.h"
#include "traditional/length_protocol.h"

namespace morvane::actions {

// A file with another number of lines than groups leaves the targets and the
// flag as they were; the group list is shown whatever happened.
void LoadTargets(ActionContext& c) {
  if (std::optional<LoadedTable> loaded = loadTable(c.ui)) {
    AnalysisState& s = c.state;
    std::optional<std::vector<double>> targets = targetsFromTable(*loaded->table, s.count);
    if (!targets) {
      c.ui.errordlg(
          "Mismatch in number of target LCS values and number of groups loaded!  Target sizes "
          "not set!");
    } else {
      if (s.sizetarget.size() < targets->size()) s.sizetarget.resize(targets->size(), 0.0);
      for (std::size_t i = 0; i < targets->size(); ++i) s.sizetarget[i] = (*targets)[i];
      s.targetactive = true;
    }
  }
  ListLoad(c);
}

// Every length of the protocol must name landmarks of the data; the lengths of
// every group are computed before anything changes, so a protocol that cannot
// be used leaves the state as it was.
void LoadProtocol(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  std::optional<LoadedTable> loaded = loadTable(c.ui);
  if (!loaded) return;
  const Matrix& tlengths = *loaded->table;
  AnalysisState& s = c.state;
  const RowVector& mpt = s.grandmean;
  if (std::optional<std::string> problem = protocolProblem(tlengths, mpt.size())) {
    throw Error(*problem + "; the protocol " + loaded->name + " is not loaded");
  }
  const Matrix trad = tlengths.middleCols(1, 2);
  std::vector<Matrix> traddata;
  for (const Matrix& group : s.groups()) {
    if (group.cols() != mpt.size()) {
      throw Error("The groups and the grand mean differ in their landmarks; the protocol " +
                  loaded->name + " is not loaded");
    }
    traddata.push_back(formtrad2(group, trad));
  }

  const Eigen::Index L = tlengths.rows();
  c.ui.setString("ResultsBox",
                 ControlText::list({loaded->name, sprintf("%3.0f Lengths requested", {L})}));
  PlotAxes& axes = c.ui.gca();
  axes.cla();
  for (Eigen::Index i = 0; i < L; ++i) {
    const auto a = static_cast<Eigen::Index>(tlengths(i, 1));
    const auto b = static_cast<Eigen::Index>(tlengths(i, 2));
    axes.plot({mpt(2 * a - 2), mpt(2 * b - 2)}, {mpt(2 * a - 1), mpt(2 * b - 1)}, "k");
  }
  c.ui.plotsChanged();
  s.tlengths = tlengths;
  s.tradmorphactive = true;
  s.traddata = std::move(traddata);
}

// The traditional-length analyses come in a later version; their guards are
// already those they will have.
void TradGroup(ActionContext& c) {
  if (!c.protocolGuard()) return;
  c.notAvailableYet("TradGroup");
}
void CompareTrad(ActionContext& c) {
  if (!c.protocolGuard()) return;
  c.notAvailableYet("CompareTrad");
}
void SaveAllSizeTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  c.notAvailableYet("SaveAllSizeTrad");
}
void BootTradMean(ActionContext& c) {
  if (!c.protocolGuard()) return;
  c.notAvailableYet("BootTradMean");
}
void BootSizeMeanTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  c.notAvailableYet("BootSizeMeanTrad");
}
void BootDualSizeTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  c.notAvailableYet("BootDualSizeTrad");
}

}  // namespace morvane::actions
