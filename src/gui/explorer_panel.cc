// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/explorer_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <exception>
#include <vector>

#include "app/grid_plot.h"
#include "gui/guide_window.h"
#include "gui/axes_view.h"
#include "splines/deformation_grid.h"

namespace morvane::gui {
ExplorerPanel::ExplorerPanel(QWidget* parent)
    : QWidget(parent),
      pcX_(new QSpinBox(this)),
      pcY_(new QSpinBox(this)),
      hulls_(new QCheckBox(QStringLiteral("Convex &hulls"), this)),
      ellipses_(new QCheckBox(QStringLiteral("95 % &ellipses"), this)),
      flipX_(new QCheckBox(QStringLiteral("Reverse the &x axis"), this)),
      flipY_(new QCheckBox(QStringLiteral("Reverse the &y axis"), this)),
      magnification_(new QDoubleSpinBox(this)),
      where_(new QLabel(this)),
      plot_(new QCustomPlot(this)),
      view_(new AxesView(plot_)) {
  setObjectName(QStringLiteral("ExplorerPanel"));
  pcX_->setObjectName(QStringLiteral("ExplorerPcX"));
  pcY_->setObjectName(QStringLiteral("ExplorerPcY"));
  hulls_->setObjectName(QStringLiteral("ExplorerHulls"));
  ellipses_->setObjectName(QStringLiteral("ExplorerEllipses"));
  flipX_->setObjectName(QStringLiteral("ExplorerFlipX"));
  flipY_->setObjectName(QStringLiteral("ExplorerFlipY"));
  magnification_->setObjectName(QStringLiteral("ExplorerMagnification"));
  plot_->setObjectName(QStringLiteral("ExplorerShape"));
  where_->setObjectName(QStringLiteral("ExplorerWhere"));
  for (QSpinBox* box : {pcX_, pcY_}) {
    box->setRange(1, 1);
    box->setPrefix(QStringLiteral("PC"));
  }
  magnification_->setRange(0.1, 100.0);
  magnification_->setDecimals(1);
  magnification_->setValue(1.0);
  magnification_->setSuffix(QStringLiteral(" x"));
  magnification_->setToolTip(
      QStringLiteral("How many times the differences from the grand mean are drawn larger"));
  where_->setWordWrap(true);
  where_->setText(QStringLiteral("Point into the morphospace to see the shape there"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Across:"), pcX_);
  form->addRow(QStringLiteral("Up:"), pcY_);
  form->addRow(QStringLiteral("Grid magnified:"), magnification_);
  auto* extremes = new QGridLayout;
  const char* names[2][2] = {{"ExplorerXLow", "ExplorerXHigh"}, {"ExplorerYLow", "ExplorerYHigh"}};
  for (int axis = 0; axis < 2; ++axis) {
    for (int high = 0; high < 2; ++high) {
      auto* button = new QPushButton(
          QStringLiteral("%1 %2").arg(axis == 0 ? QStringLiteral("Across") : QStringLiteral("Up"),
                                      high ? QStringLiteral("highest") : QStringLiteral("lowest")),
          this);
      button->setObjectName(QString::fromLatin1(names[axis][high]));
      button->setToolTip(
          QStringLiteral("Show the shape at the lowest or highest score on this axis"));
      connect(button, &QPushButton::clicked, this,
              [this, axis, high] { showExtreme(axis, high != 0); });
      extremes->addWidget(button, axis, high);
    }
  }
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("ExplorerHelp"));
  help->setToolTip(QStringLiteral("The guide's page of the principal components and the explorer"));
  connect(help, &QPushButton::clicked, this,
          [this] { showGuide(this, QStringLiteral("principal_components.html")); });
  extremes->addWidget(help, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  for (QCheckBox* box : {hulls_, ellipses_, flipX_, flipY_}) layout->addWidget(box);
  layout->addLayout(extremes);
  layout->addWidget(where_);
  layout->addWidget(plot_, 1);
  plot_->setMinimumSize(240, 240);

  for (QSpinBox* box : {pcX_, pcY_}) {
    connect(box, &QSpinBox::valueChanged, this, [this] { controlsChanged(); });
  }
  for (QCheckBox* box : {hulls_, ellipses_, flipX_, flipY_}) {
    connect(box, &QCheckBox::toggled, this, [this] { controlsChanged(); });
  }
}

void ExplorerPanel::show(const ShapePca& pca, const MorphospaceRequest& request) {
  pca_ = pca;
  request_ = request;
  settingControls_ = true;
  const int components = std::max(1, static_cast<int>(pca.eigenvalues.size()));
  for (QSpinBox* box : {pcX_, pcY_}) box->setRange(1, components);
  pcX_->setValue(request.pcX);
  pcY_->setValue(request.pcY);
  hulls_->setChecked(request.hulls);
  ellipses_->setChecked(request.ellipses);
  flipX_->setChecked(request.flipX);
  flipY_->setChecked(request.flipY);
  settingControls_ = false;
  showShapeAt(0.0, 0.0);
}

void ExplorerPanel::controlsChanged() {
  if (settingControls_) return;
  MorphospaceRequest next = request_;
  next.pcX = pcX_->value();
  next.pcY = pcY_->value();
  next.hulls = hulls_->isChecked();
  next.ellipses = ellipses_->isChecked();
  next.flipX = flipX_->isChecked();
  next.flipY = flipY_->isChecked();
  if (next.pcX == next.pcY) {
    // Two different components: the one not changed moves on.
    QSpinBox* other = sender() == pcX_ ? pcY_ : pcX_;
    settingControls_ = true;
    other->setValue(request_.pcX == next.pcX ? request_.pcX : request_.pcY);
    settingControls_ = false;
    next.pcX = pcX_->value();
    next.pcY = pcY_->value();
    if (next.pcX == next.pcY) return;
  }
  if (next == request_ || !step_) return;
  step_(next);
}

void ExplorerPanel::showExtreme(int axis, bool highest) {
  if (!pca_ || pca_->scores.rows() == 0) return;
  const int pc = (axis == 0 ? request_.pcX : request_.pcY) - 1;
  const auto column = pca_->scores.col(pc);
  // The true scores, whichever way the axis runs.
  const double value = highest ? column.maxCoeff() : column.minCoeff();
  showShapeAt(axis == 0 ? value : 0.0, axis == 0 ? 0.0 : value);
}

void ExplorerPanel::showShapeAt(double x, double y) {
  if (!pca_) return;
  const ShapePca& pca = *pca_;
  const int a = request_.pcX - 1, b = request_.pcY - 1;
  const int components = static_cast<int>(pca.eigenvalues.size());
  if (a < 0 || b < 0 || a >= components || b >= components) return;
  const Eigen::Index k = pca.tangent.cols() / 2;
  try {
    const RowVector shape = shapeAt(pca, a, x, b, y);
    const DeformationGrid grid = deformationGrid(landmarksOfRow(pca.grandmean.head(2 * k)),
                                                 landmarksOfRow(shape), magnification_->value());
    drawDeformationGrid(axes_, grid, "the shape there", true);
    where_->setText(QStringLiteral("The shape at PC%1 %2, PC%3 %4")
                        .arg(a + 1)
                        .arg(x, 0, 'g', 4)
                        .arg(b + 1)
                        .arg(y, 0, 'g', 4));
  } catch (const std::exception& e) {
    axes_.cla();
    where_->setText(QString::fromStdString(e.what()));
  }
  view_->draw(axes_);
}

}  // namespace morvane::gui
