// SPDX-License-Identifier: GPL-3.0-or-later
// The questions before a comparison of the groups' disparity: which measure,
// and how many permutations; or, before a rarefaction of specimens, which
// measure, how many draws and at which sizes. Each answer is read as the
// script line reads that option, so the window takes exactly what a session
// script takes; for anything else the dialog says why and stays open. The last
// answers are kept for the next time.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

#include "app/step.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace morvane::gui {

class ComparisonDialog : public QDialog {
 public:
  enum class Kind { kPermutationTests, kRarefaction };
  ComparisonDialog(Kind kind, QWidget* parent);

  // What was asked for, once accepted: the permutation tests or the
  // rarefaction, as the step to run.
  const std::optional<Step>& step() const { return step_; }

  // What the step asked for would refuse (throwing Error with its message):
  // the dialog then says so and stays open.
  void setCheck(std::function<void(const Step&)> check) { check_ = std::move(check); }

  void accept() override;

 private:
  Kind kind_;
  QComboBox* metric_;
  QLineEdit* count_;
  QLineEdit* sizes_ = nullptr;
  QLabel* note_;
  std::optional<Step> step_;
  std::function<void(const Step&)> check_;
};

}  // namespace morvane::gui
