// The group list ("ListLoad") and the stepping of the two active group numbers.
#include <algorithm>
#include <cmath>

#include "app/switchyard.h"
#include "platform/text.h"

namespace morvane {

void MorvaneSwitch::ListLoad() {
  std::string s;
  if (s_.count == 0) {
    s = sprintf("No files loaded \n \n \n");
  } else {
    auto target = [this](int i) {
      return i < static_cast<int>(s_.sizetarget.size()) ? s_.sizetarget[i] : 0.0;
    };
    if (target(0) != 0) {
      s = sprintf("1- File: %20s  %3.0i Specimens %2.4f =SizeT",
                  {s_.fname[0], s_.datam[0], target(0)});
    } else {
      s = sprintf("1- File: %20s  %3.0i Specimens", {s_.fname[0], s_.datam[0]});
    }
    for (int i = 1; i < s_.count; ++i) {
      if (target(i) != 0) {
        s = sprintf("%s \n%2.0i- File: %20s  %3.0i Specimens %2.4f =SizeT",
                    {s, i + 1, s_.fname[i], s_.datam[i], target(i)});
      } else {
        s = sprintf("%s \n%2.0i- File: %20s  %3.0i Specimens", {s, i + 1, s_.fname[i], s_.datam[i]});
      }
    }
  }
  static const char* const kStatus[] = {
      "\n\nNo grand mean currently active",
      "\n\nGrand Mean of all specimens",
      "\n\nGrand Mean from all group means",
      "\n\nUser loaded Grand Mean",
  };
  const int type = std::clamp(s_.grandmeantype, 0, 3);
  report(strcat({s, sprintf(kStatus[type])}));
}

void MorvaneSwitch::Active1Up() { step("Active1Box", +1, "NameBox1"); }
void MorvaneSwitch::Active1Down() { step("Active1Box", -1, "NameBox1"); }
void MorvaneSwitch::Active2Up() { step("Active2Box", +1, "NameBox2"); }
void MorvaneSwitch::Active2Down() { step("Active2Box", -1, "NameBox2"); }

// With no group loaded, or a box that holds no whole number, stepping does
// nothing. The stepped number is kept within the loaded groups on both sides,
// so that a number typed out of range steps back into it.
void MorvaneSwitch::step(const std::string& numberTag, int direction, const std::string& nameTag) {
  if (s_.count == 0) return;
  std::optional<double> read = parseNumber(ui_.getString(numberTag).first());
  if (!read || !std::isfinite(*read) || *read != std::floor(*read)) return;
  const double n = std::clamp(*read + direction, 1.0, static_cast<double>(s_.count));
  const int g = static_cast<int>(n) - 1;
  ui_.setString(numberTag, ControlText::text(num2str(n)));
  ui_.setString(nameTag,
                ControlText::text(sprintf("File: %s \n  %3.0f Specimens  \n  %3.0f Landmarks",
                                          {s_.fname[g], s_.datam[g], (s_.datan[g] - 1) / 2.0})));
}

}  // namespace morvane
