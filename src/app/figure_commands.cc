#include "app/figure_commands.h"

#include "app/dialogs.h"

namespace morvane {
namespace {

Limits withMargin(const Limits& t) {
  const double rx = t.xmax - t.xmin, ry = t.ymax - t.ymin;
  return {t.xmin - 0.03 * rx, t.xmax + 0.03 * rx, t.ymin - 0.03 * ry, t.ymax + 0.03 * ry};
}

}  // namespace

void CopyBigImage(UserInterface& ui) {
  PlotAxes& axes = ui.gca();
  axes.setLimits(withMargin(axes.limits()));
  axes.axisEqual();
  try {
    ui.copyToClipboard(axes);
  } catch (...) {
    axes.axisAuto();
    axes.axisEqual();
    throw;
  }
  axes.axisAuto();
  axes.axisEqual();
}

void CopyImageEPS(UserInterface& ui) {
  PlotAxes& axes = ui.gca();
  axes.setLimits(withMargin(axes.limits()));
  axes.axisAuto();
  axes.axisEqual();
  std::optional<FileChoice> choice =
      ui.uiputfile({"*.*"}, kEpsDialogTitle);
  if (!choice) return;
  ui.writeEps(axes, choice->path());
  enterFolderOf(*choice, false);
}

void spiffyfish(UserInterface& ui) { ui.setPointer(Pointer::Fish); }
void boringcursor(UserInterface& ui) { ui.setPointer(Pointer::Arrow); }

}  // namespace morvane
