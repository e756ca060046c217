// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/comparison_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include <string>

#include "gui/guide_window.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

// The short name is stored as the combo box's item data; it is what settings remember and what
// accept passes to comparedMetricNamed.
struct MetricEntry {
  const char* text;
  const char* name;  // as a script line writes it
};
// The combo box lists these in this order, and the first is used when no remembered metric
// matches.
constexpr MetricEntry kMetrics[] = {
    {"Procrustes variance", "pv"},
    {"Sum of variances", "sv"},
    {"Mean pairwise Procrustes distance", "mpd"},
};

}  // namespace

ComparisonDialog::ComparisonDialog(Kind kind, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      metric_(new QComboBox(this)),
      count_(new QLineEdit(this)),
      note_(new QLabel(this)) {
  // Only the rarefaction dialog creates sizes_, and accept reads it only for that kind.
  const bool tests = kind == Kind::kPermutationTests;
  setObjectName(QStringLiteral("comparisonDialog"));
  setWindowTitle(tests ? QStringLiteral("Pairwise permutation tests")
                       : QStringLiteral("Rarefaction of specimens"));
  QSettings settings;
  metric_->setObjectName(QStringLiteral("comparisonMetric"));
  for (const MetricEntry& m : kMetrics) {
    metric_->addItem(QString::fromLatin1(m.text), QString::fromLatin1(m.name));
  }
  // findData gives -1 when nothing is remembered or the stored name matches no entry; the choice
  // then falls back to index 0.
  const int remembered = metric_->findData(settings.value(QStringLiteral("compare/metric")));
  metric_->setCurrentIndex(remembered >= 0 ? remembered : 0);
  count_->setObjectName(QStringLiteral("comparisonCount"));
  // Each kind remembers its own count under its own key, with 999 permutations or 1000 draws the
  // first time.
  count_->setText(
      settings
          .value(tests ? QStringLiteral("compare/permutations") : QStringLiteral("compare/draws"),
                 tests ? QStringLiteral("999") : QStringLiteral("1000"))
          .toString());
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Measure of disparity:"), metric_);
  form->addRow(tests ? QStringLiteral("&Permutations (1 to 10,000,000):")
                     : QStringLiteral("&Draws at each size (40 to 100,000):"),
               count_);
  if (!tests) {
    sizes_ = new QLineEdit(this);
    sizes_->setObjectName(QStringLiteral("comparisonSizes"));
    sizes_->setText(
        settings.value(QStringLiteral("compare/sizes"), QStringLiteral("all")).toString());
    sizes_->setToolTip(QStringLiteral(
        "The numbers of specimens to draw, apart by commas (such as 3,5,10), or all: every "
        "number from 3 to each group's size"));
    form->addRow(QStringLiteral("&Sizes:"), sizes_);
  }
  note_->setObjectName(QStringLiteral("comparisonNote"));
  note_->setWordWrap(true);
  // accept overwrites this note with the error text when the entries cannot be read, so the note
  // also serves as the dialog's error line.
  note_->setText(tests ? QStringLiteral("Every pair of groups, the specimens permuted among all "
                                        "groups with their sizes kept.")
                       : QStringLiteral("Each group's disparity with fewer of its specimens, "
                                        "drawn without replacement."));
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The guide's page of the comparison, readable while the dialog waits.
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this, tests] {
    showGuide(this, tests ? QStringLiteral("permutation_tests.html")
                          : QStringLiteral("specimen_rarefaction.html"));
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note_);
  layout->addWidget(buttons);
}

void ComparisonDialog::accept() {
  // A name that comparedMetricNamed does not know falls back to Procrustes variance.
  const ComparedMetric metric = comparedMetricNamed(metric_->currentData().toString().toStdString())
                                    .value_or(ComparedMetric::kProcrustesVariance);
  // Commas are removed so that "10,000" is read as "10000".
  const std::string count = count_->text().trimmed().remove(QLatin1Char(',')).toStdString();
  try {
    if (kind_ == Kind::kPermutationTests) {
      step_ = CompareDisparityRequest{metric, permutationsOption(count)};
    } else {
      // simplified and then the removal of spaces turn " 3, 5 ,10 " into "3,5,10"; an empty field
      // means "all".
      std::string sizes = sizes_->text().simplified().remove(QLatin1Char(' ')).toStdString();
      if (sizes.empty()) sizes = "all";
      step_ = RarefySpecimensRequest{metric, drawsOption(count), sizesOption(sizes)};
    }
    // The caller's check runs only after parsing has succeeded, on the step exactly as it will
    // run.
    if (check_) check_(*step_);
  } catch (const Error& e) {
    step_.reset();
    note_->setText(QString::fromStdString(e.what()));
    return;
  }
  // Settings are written only once a step has been built, so an entry that fails is never
  // remembered; the count is saved as typed, commas included.
  QSettings settings;
  settings.setValue(QStringLiteral("compare/metric"), metric_->currentData());
  if (kind_ == Kind::kPermutationTests) {
    settings.setValue(QStringLiteral("compare/permutations"), count_->text().trimmed());
  } else {
    settings.setValue(QStringLiteral("compare/draws"), count_->text().trimmed());
    settings.setValue(QStringLiteral("compare/sizes"), sizes_->text().trimmed());
  }
  // Once accepted, step() holds the request for the caller to run.
  QDialog::accept();
}

}  // namespace morvane::gui
