// SPDX-License-Identifier: GPL-3.0-or-later
// The Figure menu's exports as SVG and PNG: right after its export as EPS,
// each writes the plot as it shows, a step of the session that the status
// bar describes.
#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

using FigureMenu = WindowFixture<>;

TEST_F(FigureMenu, ExportsThePlotAsSvgAndPngAfterItsEps) {
  auto* eps = qobject_cast<QAction*>(carrier(QStringLiteral("CopyImageEPS(gcf)")));
  ASSERT_NE(eps, nullptr);
  QAction* svg = menuEntry("actionExportSvg");
  QAction* png = menuEntry("actionExportPng");
  ASSERT_NE(svg, nullptr);
  ASSERT_NE(png, nullptr);
  const QList<QAction*> entries = window()->figureMenu()->actions();
  const qsizetype at = entries.indexOf(eps);
  ASSERT_GE(at, 0);
  EXPECT_EQ(entries.value(at + 1), svg);
  EXPECT_EQ(entries.value(at + 2), png);

  loadGroup("gorf.txt");
  ScratchDir dir{"morvane-figure-menu"};
  ui_->queueDialogAnswer((dir.path() / "plot.svg").string());
  svg->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "plot.svg"));
  EXPECT_EQ(window()->statusBar()->currentMessage(), QStringLiteral("Figure 1 saved as plot.svg"));
  ui_->queueDialogAnswer((dir.path() / "plot.png").string());
  png->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "plot.png"));
  EXPECT_EQ(window()->statusBar()->currentMessage(), QStringLiteral("Figure 1 saved as plot.png"));
  const std::string script = steps_->record()->text("/", "s.morvane");
  EXPECT_NE(script.find("call exportFigure svg\n"), std::string::npos) << script;
  EXPECT_NE(script.find("call exportFigure png\n"), std::string::npos) << script;
}

}  // namespace
}  // namespace morvane::gui::testing
