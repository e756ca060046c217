// SPDX-License-Identifier: GPL-3.0-or-later
// The question behind the replicate list's "Other...": how many hundred
// bootstrap replicates to run, the Value of the list as the bootstraps read
// it (a whole number from 1 to 10,000,000), with the count of replicates it
// gives shown as the user types. OK takes only such a number; for anything
// else the dialog says why and stays open.
#pragma once

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace morvane::gui {

class ReplicatesDialog : public QDialog {
 public:
  // Opens with value (hundreds of replicates) typed in.
  ReplicatesDialog(int value, QWidget* parent);

  // The number typed, when it is a whole number from 1 to 10,000,000.
  std::optional<int> value() const;

  void accept() override;

 private:
  void showCount();

  QLineEdit* edit_;
  QLabel* note_;
  QDialogButtonBox* buttons_;
};

}  // namespace morvane::gui
