// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/replicates_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/step.h"
#include "gui/guide_window.h"

namespace morvane::gui {
namespace {

// kMost caps the typed value, and each unit of the value counts as kPerValue replicates in the
// note.
constexpr int kMost = ReplicateCounts::kMostBootBoxValue;
constexpr int kPerValue = ReplicateCounts::kPerBootBoxValue;

// A whole number with its thousands marked, as a person reads it.
QString grouped(qlonglong n) { return QLocale(QLocale::English).toString(n); }

}  // namespace

ReplicatesDialog::ReplicatesDialog(int value, QWidget* parent)
    : QDialog(parent),
      edit_(new QLineEdit(QString::number(value), this)),
      note_(new QLabel(this)),
      buttons_(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this)) {
  setObjectName(QStringLiteral("replicatesDialog"));
  setWindowTitle(QStringLiteral("Bootstrap replicates"));
  auto* label = new QLabel(
      QStringLiteral("Replicates in hundreds, a whole number from 1 to %1:").arg(grouped(kMost)),
      this);
  label->setObjectName(QStringLiteral("replicatesLabel"));
  label->setBuddy(edit_);
  edit_->setObjectName(QStringLiteral("replicatesEdit"));
  note_->setObjectName(QStringLiteral("replicatesNote"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(note_);
  layout->addWidget(buttons_);
  // accepted goes to the overridden accept, which refuses any text that value() rejects.
  connect(buttons_, &QDialogButtonBox::accepted, this, &ReplicatesDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &ReplicatesDialog::reject);
  // The guide's page of the bootstraps, readable while the dialog waits.
  connect(buttons_, &QDialogButtonBox::helpRequested, this,
          [this] { showGuide(this, QStringLiteral("bootstraps.html")); });
  // Each edit re-validates the text, enabling or disabling OK and rewriting the note. The call
  // after selectAll sets both for the starting value, which typing then replaces.
  connect(edit_, &QLineEdit::textChanged, this, &ReplicatesDialog::showCount);
  edit_->selectAll();
  showCount();
}

std::optional<int> ReplicatesDialog::value() const {
  // Surrounding spaces are dropped here and in showCount, so " 12 " counts as 12.
  const QString text = edit_->text().trimmed();
  // Digits only: no sign, no separators, no fraction.
  if (text.isEmpty()) return std::nullopt;
  for (QChar c : text) {
    // Checking each character first rejects text such as "+5", "-3" or "1,000", which has a sign
    // or separator that toLongLong could otherwise read.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  // ok is false when the digits overflow qlonglong, and the range check keeps the value within int
  // before the cast.
  if (!ok || v < 1 || v > kMost) return std::nullopt;
  return static_cast<int>(v);
}

void ReplicatesDialog::showCount() {
  const std::optional<int> v = value();
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(v.has_value());
  const QString text = edit_->text().trimmed();
  if (v) {
    // The product is taken in qlonglong, so a value near kMost times kPerValue does not overflow
    // int.
    note_->setText(QStringLiteral("%1 gives %2 replicates")
                       .arg(*v)
                       .arg(static_cast<qlonglong>(*v) * kPerValue));
  } else if (text.isEmpty()) {
    note_->setText(QStringLiteral("Type a whole number from 1 to %1; 1 gives %2 replicates")
                       .arg(grouped(kMost))
                       .arg(kPerValue));
  } else {
    note_->setText(
        QStringLiteral("\"%1\" is not a whole number from 1 to %2").arg(text, grouped(kMost)));
  }
}

void ReplicatesDialog::accept() {
  // Enter with an invalid number leaves the dialog open, and the note already says why.
  if (value()) QDialog::accept();
}

}  // namespace morvane::gui
