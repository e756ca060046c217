// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/user_interface.h"

namespace morvane {

// A static empty string lets an empty control return a reference that stays valid.
const std::string& ControlText::first() const {
  static const std::string kEmpty;
  return rows.empty() ? kEmpty : rows.front();
}

}  // namespace morvane
