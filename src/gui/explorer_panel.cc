// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/explorer_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/grid_plot.h"
#include "gui/guide_window.h"
#include "gui/axes_view.h"
#include "gui/series_looks.h"
#include "splines/deformation_grid.h"

namespace morvane::gui {
namespace {

// The widest of the words for a shape shown: the label is made as wide, so
// that these words always fit and the panel never widens for them.
const QString kWidestWhere = QStringLiteral("The shape at PC888 -8.888e-88, PC888 -8.888e-88");
const QString kNoSpecimen = QStringLiteral("No specimen under the pointer");
// How near the pointer a specimen's point names it, in pixels: about the
// size of its marker.
constexpr double kPickPixels = 6.0;

}  // namespace

// Builds every control as a Qt child of the panel and hands plot_ to a new AxesView that draws
// axes_ onto it. Nothing is explored until show supplies a morphospace: the component boxes stay
// at 1 to 1, and the shape plot stays empty.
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
      specimenLabel_(new QLabel(this)),
      grandMeanMark_(new QLabel(this)),
      shapeMark_(new QLabel(this)),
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
  specimenLabel_->setObjectName(QStringLiteral("ExplorerSpecimen"));
  for (QSpinBox* box : {pcX_, pcY_}) {
    // This range holds only until show sets the upper bound to the number of components.
    box->setRange(1, 1);
    box->setPrefix(QStringLiteral("PC"));
    box->setToolTip(QStringLiteral(
        "The component on this axis; choosing the one the other axis shows swaps the two"));
  }
  magnification_->setRange(0.1, 100.0);
  magnification_->setDecimals(1);
  magnification_->setValue(1.0);
  magnification_->setSuffix(QStringLiteral(" x"));
  magnification_->setToolTip(
      QStringLiteral("How many times the differences from the grand mean are drawn larger"));
  // One line each, as wide as the panel: a longer text is cut short rather
  // than widening the panel or wrapping onto a second line.
  for (QLabel* label : {where_, specimenLabel_}) {
    label->setWordWrap(false);
    // An ignored horizontal policy stops the text from setting the label's width, and the minimum
    // width keeps room for the widest shape text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(kWidestWhere));
    // The filter redraws the cut text whenever the label is resized; see eventFilter.
    label->installEventFilter(this);
  }
  // setElided keeps the full text in the tooltip, and eventFilter cuts it again from there, so the
  // tooltip must always hold the whole text.
  setElided(where_, QStringLiteral("Point into the morphospace to see the shape there"));
  setElided(specimenLabel_, kNoSpecimen);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Across:"), pcX_);
  form->addRow(QStringLiteral("Up:"), pcY_);
  form->addRow(QStringLiteral("Grid magnified:"), magnification_);
  auto* extremes = new QGridLayout;
  // Indexed as names[axis][high]: row 0 is across, row 1 is up, and column 1 is the highest.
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
      // axis and high are copied into the lambda, because the loop variables go out of scope.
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
  // Row 2, column 1 puts Help under the "highest" buttons.
  extremes->addWidget(help, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  for (QCheckBox* box : {hulls_, ellipses_, flipX_, flipY_}) layout->addWidget(box);
  layout->addLayout(extremes);
  layout->addWidget(specimenLabel_);
  layout->addWidget(where_);
  layout->addWidget(plot_, 1);
  plot_->setMinimumSize(240, 240);
  // The legend of the shape plot's marks, under it.
  auto* legend = new QHBoxLayout;
  const std::pair<QLabel*, QString> entries[] = {{grandMeanMark_, QStringLiteral("Grand mean")},
                                                 {shapeMark_, QStringLiteral("Shape shown")}};
  for (const auto& [mark, text] : entries) {
    auto* words = new QLabel(text, this);
    words->setObjectName(mark == grandMeanMark_ ? QStringLiteral("ExplorerLegendGrandMean")
                                                : QStringLiteral("ExplorerLegendShape"));
    words->setToolTip(mark == grandMeanMark_
                          ? QStringLiteral("The grand mean's landmarks")
                          : QStringLiteral("The landmarks of the shape shown, each joined to "
                                           "the grand mean's"));
    // For example, "ExplorerLegendGrandMean" gives "ExplorerLegendGrandMeanMark" for the mark
    // beside it.
    mark->setObjectName(words->objectName() + QStringLiteral("Mark"));
    mark->setToolTip(words->toolTip());
    legend->addWidget(mark);
    legend->addWidget(words);
    legend->addSpacing(12);
  }
  legend->addStretch(1);
  layout->addLayout(legend);

  // Each box passes itself, so controlsChanged knows which axis to keep when the two would match.
  // The checkboxes pass nullptr, and no swap follows from them.
  for (QSpinBox* box : {pcX_, pcY_}) {
    connect(box, &QSpinBox::valueChanged, this, [this, box] { controlsChanged(box); });
  }
  for (QCheckBox* box : {hulls_, ellipses_, flipX_, flipY_}) {
    connect(box, &QCheckBox::toggled, this, [this] { controlsChanged(nullptr); });
  }
}

// Only resizes of the two elided labels are handled; every event still goes on to the base class.
bool ExplorerPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (event->type() == QEvent::Resize && (label == where_ || label == specimenLabel_)) {
    setElided(label, label->toolTip());
  }
  return QWidget::eventFilter(watched, event);
}

void ExplorerPanel::setElided(QLabel* label, const QString& text) {
  label->setToolTip(text);
  // Before the first layout the label may be narrower than its minimum, so the minimum is used
  // then; the text is never cut shorter than the widest shape text.
  const int width = std::max(label->width(), label->minimumWidth());
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

void ExplorerPanel::setStale(bool stale) {
  // A repeated call changes nothing, so the stale message is not written again over the labels.
  if (stale == stale_) return;
  stale_ = stale;
  for (QWidget* control : std::initializer_list<QWidget*>{pcX_, pcY_, hulls_, ellipses_, flipX_,
                                                          flipY_, magnification_}) {
    control->setEnabled(!stale);
  }
  // This covers the four extreme buttons and Help, since findChildren returns every push button
  // under the panel.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setEnabled(!stale);
  if (stale) {
    setElided(specimenLabel_,
              QStringLiteral("The loaded groups have changed since this morphospace: choose "
                             "Morphospace > Principal components of shape to explore them"));
    setElided(where_, QString());
  }
}

// Stores the morphospace, sets the controls from request while settingControls_ keeps their
// signals from asking for a step, then clears the specimen line and draws the shape at scores (0,
// 0).
void ExplorerPanel::show(const ShapePca& pca, const MorphospaceRequest& request,
                         std::vector<std::string> groupNames,
                         std::vector<std::vector<std::string>> specimenIds) {
  setStale(false);
  pca_ = pca;
  groupNames_ = std::move(groupNames);
  specimenIds_ = std::move(specimenIds);
  request_ = request;
  settingControls_ = true;
  // The range is at least 1, so it stays valid when the PCA has no eigenvalues.
  const int components = std::max(1, static_cast<int>(pca.eigenvalues.size()));
  // The range is set before the values, because setValue clamps to the range the box already has.
  for (QSpinBox* box : {pcX_, pcY_}) box->setRange(1, components);
  pcX_->setValue(request.pcX);
  pcY_->setValue(request.pcY);
  hulls_->setChecked(request.hulls);
  ellipses_->setChecked(request.ellipses);
  flipX_->setChecked(request.flipX);
  flipY_->setChecked(request.flipY);
  settingControls_ = false;
  showSpecimen(std::nullopt);
  showShapeAt(0.0, 0.0);
}

// Builds the next request from request_ and the current controls, and passes it to step_ only when
// it differs. request_ itself changes only in show.
void ExplorerPanel::controlsChanged(const QSpinBox* changed) {
  if (settingControls_) return;
  MorphospaceRequest next = request_;
  next.pcX = pcX_->value();
  next.pcY = pcY_->value();
  next.hulls = hulls_->isChecked();
  next.ellipses = ellipses_->isChecked();
  next.flipX = flipX_->isChecked();
  next.flipY = flipY_->isChecked();
  if (next.pcX == next.pcY && changed != nullptr) {
    // The component the other axis shows: the two swap, the other axis taking
    // the one this axis showed.
    const bool across = changed == pcX_;
    QSpinBox* other = across ? pcY_ : pcX_;
    settingControls_ = true;
    // For example, with PC1 across and PC2 up, setting across to 2 sets up to 1 (the old
    // request_.pcX), giving PC2 across and PC1 up. settingControls_ stops the up box's signal from
    // running this again.
    other->setValue(across ? request_.pcX : request_.pcY);
    settingControls_ = false;
    next.pcX = pcX_->value();
    next.pcY = pcY_->value();
  }
  // A checkbox toggle never swaps, so the two can still match here; then nothing is asked.
  if (next.pcX == next.pcY) return;  // cannot be asked for
  if (next == request_ || !step_) return;
  step_(next);
}

void ExplorerPanel::showExtreme(int axis, bool highest) {
  if (!pca_ || pca_->scores.rows() == 0) return;
  // Components are numbered from 1 in the request and from 0 in the score columns.
  const int pc = (axis == 0 ? request_.pcX : request_.pcY) - 1;
  const auto column = pca_->scores.col(pc);
  // The true scores, whichever way the axis runs.
  const double value = highest ? column.maxCoeff() : column.minCoeff();
  showSpecimen(std::nullopt);
  // The other axis is held at 0. For example, across scores of -0.1, 0.05 and 0.2 with highest set
  // give showShapeAt(0.2, 0).
  showShapeAt(axis == 0 ? value : 0.0, axis == 0 ? 0.0 : value);
}

void ExplorerPanel::showShapeAt(double x, double y) {
  if (!pca_) return;
  const ShapePca& pca = *pca_;
  const int a = request_.pcX - 1, b = request_.pcY - 1;
  const int components = static_cast<int>(pca.eigenvalues.size());
  // Indices out of the PCA's range, such as a request kept from a smaller morphospace, draw
  // nothing and leave the labels as they are.
  if (a < 0 || b < 0 || a >= components || b >= components) return;
  // k is half the tangent columns, the number of landmarks with two values each. head(2 * k) takes
  // that many values from the grand mean.
  const Eigen::Index k = pca.tangent.cols() / 2;
  try {
    const RowVector shape = shapeAt(pca, a, x, b, y);
    const DeformationGrid grid = deformationGrid(landmarksOfRow(pca.grandmean.head(2 * k)),
                                                 landmarksOfRow(shape), magnification_->value());
    drawDeformationGrid(axes_, grid, "the shape there", true);
    // 'g' with 4 keeps four significant digits; for example, 0.123456 shows as 0.1235.
    setElided(where_, QStringLiteral("The shape at PC%1 %2, PC%3 %4")
                          .arg(a + 1)
                          .arg(x, 0, 'g', 4)
                          .arg(b + 1)
                          .arg(y, 0, 'g', 4));
  } catch (const std::exception& e) {
    axes_.cla();
    setElided(where_, QString::fromStdString(e.what()));
  }
  view_->draw(axes_);
  drawLegendMarks();
}

void ExplorerPanel::pointAt(const QCustomPlot& morphospace, QPointF pixel) {
  // pixelToCoord follows the plot's ranges and directions, so reversed axes still give the true
  // scores.
  if (!pca_ || stale_ || !morphospace.axisRect()->rect().contains(pixel.toPoint())) return;
  const QCPAxis& across = *morphospace.xAxis;
  const QCPAxis& up = *morphospace.yAxis;
  showShapeAt(across.pixelToCoord(pixel.x()), up.pixelToCoord(pixel.y()));
  // The nearest point on screen, in pixels, whatever the ranges and their
  // directions.
  const ShapePca& pca = *pca_;
  const int a = request_.pcX - 1, b = request_.pcY - 1;
  std::optional<std::size_t> nearest;
  // The indices are checked against the score columns, so a bad request shows no specimen instead
  // of reading out of range.
  if (a >= 0 && b >= 0 && a < pca.scores.cols() && b < pca.scores.cols()) {
    // Distances are compared squared against 6² = 36. A point 3 px across and 4 px down gives 25
    // and is picked; with `<=`, a tie goes to the later row.
    double best = kPickPixels * kPickPixels;
    for (Eigen::Index i = 0; i < pca.scores.rows(); ++i) {
      const double dx = across.coordToPixel(pca.scores(i, a)) - pixel.x();
      const double dy = up.coordToPixel(pca.scores(i, b)) - pixel.y();
      const double d = dx * dx + dy * dy;
      if (d <= best) {
        best = d;
        nearest = static_cast<std::size_t>(i);
      }
    }
  }
  showSpecimen(nearest);
}

QString ExplorerPanel::specimenText(std::size_t row) const {
  if (!pca_ || row >= pca_->group.size()) return {};
  // group numbers are 0-based and shown plus 1. specimen numbers start at 1, so 1 is subtracted to
  // index the ID list.
  const int g = pca_->group[row];
  const auto named = static_cast<std::size_t>(g);
  const QString group = named < groupNames_.size() ? QString::fromStdString(groupNames_[named])
                                                   : QStringLiteral("group %1").arg(g + 1);
  const auto specimen = static_cast<std::size_t>(pca_->specimen[row] - 1);
  if (named < specimenIds_.size() && specimen < specimenIds_[named].size() &&
      !specimenIds_[named][specimen].empty()) {
    // The three-argument arg replaces all the markers in one pass, so an ID containing "%2" is not
    // expanded again.
    return QStringLiteral("%1, group %2 (%3)")
        .arg(QString::fromStdString(specimenIds_[named][specimen]), QString::number(g + 1), group);
  }
  // In one pass, so that a name holding "%1" stays as it is.
  return QStringLiteral("%1:%2, group %3 (%1)")
      .arg(group, QString::number(pca_->specimen[row]), QString::number(g + 1));
}

// A missing row shows kNoSpecimen.
void ExplorerPanel::showSpecimen(std::optional<std::size_t> row) {
  setElided(specimenLabel_,
            row ? QStringLiteral("Specimen %1").arg(specimenText(*row)) : kNoSpecimen);
}

void ExplorerPanel::drawLegendMarks() {
  // The marks as the plot has them: found by their roles.
  const std::pair<QLabel*, SeriesRole> marks[] = {{grandMeanMark_, SeriesRole::kGrandMean},
                                                  {shapeMark_, SeriesRole::kMean}};
  for (const auto& [label, role] : marks) {
    // Each mark is drawn once. A label whose role has no series yet stays empty and is tried again
    // on the next draw.
    if (!label->pixmap().isNull()) continue;
    const auto series = std::find_if(axes_.series().begin(), axes_.series().end(),
                                     [role](const Series& s) { return s.role == role; });
    if (series == axes_.series().end()) continue;
    // Series colours are red, green and blue fractions from 0 to 1, read in the way
    // QColor::fromRgbF expects.
    const QColor color = QColor::fromRgbF(static_cast<float>(series->color[0]),
                                          static_cast<float>(series->color[1]),
                                          static_cast<float>(series->color[2]));
    QPen pen(color);
    pen.setWidthF(linePixels(series->lineWidth));
    const QCPScatterStyle style(scatterShape(series->marker), pen,
                                series->markerFilled ? QBrush(color) : QBrush(Qt::NoBrush),
                                markerPixels(series->marker, series->markerSize));
    const int side = 16;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QCPPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    style.applyTo(&painter, pen);
    // The marker is centred on the 16-pixel square at (8, 8), with the series' line width and
    // filled or hollow as the series is.
    style.drawShape(&painter, side / 2.0, side / 2.0);
    // The painter is ended before the pixmap is handed to the label.
    painter.end();
    label->setPixmap(pixmap);
  }
}

}  // namespace morvane::gui
