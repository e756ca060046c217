// The case table, the shared patterns of every action and "init". The actions
// themselves live beside the subjects they deal with (group_list.cc,
// report_files.cc, loading.cc, grand_mean_actions.cc, shape_display.cc).
#include "app/switchyard.h"

#include <cmath>

#include "platform/error.h"
#include "platform/text.h"

namespace morvane {

bool AnalysisState::hasGrandMean() const {
  return grandmean.size() > 0 && (grandmean.array() != 0.0).any();
}

MorvaneSwitch::MorvaneSwitch(UserInterface& ui, Random& random) : ui_(ui), random_(random) {}

const std::vector<MorvaneSwitch::Case>& MorvaneSwitch::cases() {
  static const std::vector<Case> kCases = {
      {"LoadData", &MorvaneSwitch::LoadData},
      {"LoadFileList", &MorvaneSwitch::LoadFileList},
      {"LoadTargets", &MorvaneSwitch::LoadTargets},
      {"LoadProtocol", &MorvaneSwitch::LoadProtocol},
      {"init", &MorvaneSwitch::init},
      {"ListLoad", &MorvaneSwitch::ListLoad},
      {"ComputeGrand", &MorvaneSwitch::ComputeGrand},
      {"ComputeGrandGroup", &MorvaneSwitch::ComputeGrandGroup},
      {"FooteNNModel", &MorvaneSwitch::FooteNNModel},
      {"FooteNNModelWithin", &MorvaneSwitch::FooteNNModelWithin},
      {"FooteNNSize", &MorvaneSwitch::FooteNNSize},
      {"LoadSubClade", &MorvaneSwitch::LoadSubClade},
      {"CalcHD", &MorvaneSwitch::CalcHD},
      {"BootCalcHD", &MorvaneSwitch::BootCalcHD},
      {"LoadGrandMean", &MorvaneSwitch::LoadGrandMean},
      {"SaveGrandMean", &MorvaneSwitch::SaveGrandMean},
      {"GroupMtoGrandM", &MorvaneSwitch::GroupMtoGrandM},
      {"TradGroup", &MorvaneSwitch::TradGroup},
      {"BootMeantoGrandMean", &MorvaneSwitch::BootMeantoGrandMean},
      {"BootPartialMean", &MorvaneSwitch::BootPartialMean},
      {"CompareTrad", &MorvaneSwitch::CompareTrad},
      {"SaveAllSizeTrad", &MorvaneSwitch::SaveAllSizeTrad},
      {"BootTradMean", &MorvaneSwitch::BootTradMean},
      {"SizeMeanstoGrand", &MorvaneSwitch::SizeMeanstoGrand},
      {"BootSizeMean", &MorvaneSwitch::BootSizeMean},
      {"BootSizePartial", &MorvaneSwitch::BootSizePartial},
      {"BootSizeMeanTrad", &MorvaneSwitch::BootSizeMeanTrad},
      {"BootDualSizeTrad", &MorvaneSwitch::BootDualSizeTrad},
      {"RarifyOne", &MorvaneSwitch::RarifyOne},
      {"BootRMSMean", &MorvaneSwitch::BootRMSMean},
      {"BootPartialOne", &MorvaneSwitch::BootPartialOne},
      {"DistanceWGroup", &MorvaneSwitch::DistanceWGroup},
      {"PairDistBet", &MorvaneSwitch::PairDistBet},
      {"Clear", &MorvaneSwitch::Clear},
      {"AppendResults", &MorvaneSwitch::AppendResults},
      {"SaveResults", &MorvaneSwitch::SaveResults},
      {"SaveAllGroups", &MorvaneSwitch::SaveAllGroups},
      {"SaveGroupList", &MorvaneSwitch::SaveGroupList},
      {"BendingEnergy", &MorvaneSwitch::BendingEnergy},
      {"BootBending", &MorvaneSwitch::BootBending},
      {"ShowData1", &MorvaneSwitch::ShowData1},
      {"ShowData2", &MorvaneSwitch::ShowData2},
      {"Active1Up", &MorvaneSwitch::Active1Up},
      {"Active2Up", &MorvaneSwitch::Active2Up},
      {"Active1Down", &MorvaneSwitch::Active1Down},
      {"Active2Down", &MorvaneSwitch::Active2Down},
  };
  return kCases;
}

const std::vector<std::string>& MorvaneSwitch::actions() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const Case& c : cases()) names.emplace_back(c.name);
    return names;
  }();
  return kNames;
}

void MorvaneSwitch::operator()(const std::string& actionString) {
  for (const Case& c : cases()) {
    if (actionString == c.name) {
      (this->*c.run)();
      return;
    }
  }
  ui_.msgbox("Fell through Case statement in Switchyard");
}

// ---- shared patterns -------------------------------------------------------

bool MorvaneSwitch::grandMeanGuard() {
  if (s_.hasGrandMean()) return true;
  ui_.msgbox("Cannot Do this calculation until a GrandMean is calculated");
  return false;
}

bool MorvaneSwitch::protocolGuard() {
  if (s_.tradmorphactive) return true;
  ui_.errordlg(
      "Sorry, no traditional length protocol is currently loaded.  Load a set of length "
      "protocols");
  return false;
}

bool MorvaneSwitch::targetGuard() {
  if (s_.targetactive) return true;
  ui_.errordlg(
      "Sorry, no target sizes currently loaded.  Please use the File menu to load a set of "
      "target sizes");
  return false;
}

int MorvaneSwitch::activeGroup(const std::string& tag) {
  const std::string text = ui_.getString(tag).first();
  std::optional<double> n = parseNumber(text);
  if (!n || *n != std::floor(*n)) {
    throw Error(tag + " holds \"" + text + "\", which is not a group number");
  }
  if (s_.count == 0) throw Error("No group is loaded: load a data file first");
  if (*n < 1 || *n > s_.count) {
    throw Error(tag + " holds " + num2str(*n) + ", but only groups 1 to " + num2str(s_.count) +
                " are loaded");
  }
  return static_cast<int>(*n);
}

void MorvaneSwitch::report(const std::string& text) {
  ui_.setString("ResultsBox", ControlText::text(text));
}

void MorvaneSwitch::busy() { ui_.setPointer(Pointer::Watch); }
void MorvaneSwitch::done() { ui_.setPointer(Pointer::Arrow); }

void MorvaneSwitch::notAvailableYet(const std::string& action) {
  ui_.console(action + " is not available yet in this version of Morvane.");
}

// ---- "init" ----------------------------------------------------------------

void MorvaneSwitch::init() {
  s_.count = 0;
  ui_.gca().axisOff();
  s_.tradmorphactive = false;
  s_.grandmeantype = 0;
  ui_.plotsChanged();
}

// ---- actions of the analyses still to come ----------------------------------

void MorvaneSwitch::LoadTargets() { notAvailableYet("LoadTargets"); }
void MorvaneSwitch::LoadProtocol() {
  if (!grandMeanGuard()) return;
  notAvailableYet("LoadProtocol");
}
void MorvaneSwitch::FooteNNModel() { notAvailableYet("FooteNNModel"); }
void MorvaneSwitch::FooteNNModelWithin() { notAvailableYet("FooteNNModelWithin"); }
void MorvaneSwitch::FooteNNSize() { notAvailableYet("FooteNNSize"); }
void MorvaneSwitch::LoadSubClade() { notAvailableYet("LoadSubClade"); }
void MorvaneSwitch::CalcHD() { notAvailableYet("CalcHD"); }
void MorvaneSwitch::BootCalcHD() { notAvailableYet("BootCalcHD"); }
void MorvaneSwitch::GroupMtoGrandM() {
  if (!grandMeanGuard()) return;
  notAvailableYet("GroupMtoGrandM");
}
void MorvaneSwitch::TradGroup() {
  if (!protocolGuard()) return;
  notAvailableYet("TradGroup");
}
void MorvaneSwitch::BootMeantoGrandMean() {
  if (!grandMeanGuard()) return;
  notAvailableYet("BootMeantoGrandMean");
}
void MorvaneSwitch::BootPartialMean() {
  if (!grandMeanGuard()) return;
  notAvailableYet("BootPartialMean");
}
void MorvaneSwitch::CompareTrad() {
  if (!protocolGuard()) return;
  notAvailableYet("CompareTrad");
}
void MorvaneSwitch::SaveAllSizeTrad() {
  if (!protocolGuard() || !targetGuard()) return;
  notAvailableYet("SaveAllSizeTrad");
}
void MorvaneSwitch::BootTradMean() {
  if (!protocolGuard()) return;
  notAvailableYet("BootTradMean");
}
void MorvaneSwitch::SizeMeanstoGrand() {
  if (!grandMeanGuard() || !targetGuard()) return;
  notAvailableYet("SizeMeanstoGrand");
}
void MorvaneSwitch::BootSizeMean() {
  if (!grandMeanGuard() || !targetGuard()) return;
  notAvailableYet("BootSizeMean");
}
void MorvaneSwitch::BootSizePartial() {
  if (!grandMeanGuard() || !targetGuard()) return;
  notAvailableYet("BootSizePartial");
}
void MorvaneSwitch::BootSizeMeanTrad() {
  if (!protocolGuard() || !targetGuard()) return;
  notAvailableYet("BootSizeMeanTrad");
}
void MorvaneSwitch::BootDualSizeTrad() {
  if (!protocolGuard() || !targetGuard()) return;
  notAvailableYet("BootDualSizeTrad");
}
void MorvaneSwitch::RarifyOne() {
  if (!grandMeanGuard()) return;
  notAvailableYet("RarifyOne");
}
void MorvaneSwitch::BootRMSMean() { notAvailableYet("BootRMSMean"); }
void MorvaneSwitch::BootPartialOne() {
  if (!grandMeanGuard()) return;
  notAvailableYet("BootPartialOne");
}
void MorvaneSwitch::DistanceWGroup() {
  if (!grandMeanGuard()) return;
  notAvailableYet("DistanceWGroup");
}
void MorvaneSwitch::PairDistBet() { notAvailableYet("PairDistBet"); }
void MorvaneSwitch::BendingEnergy() { notAvailableYet("BendingEnergy"); }
void MorvaneSwitch::BootBending() { notAvailableYet("BootBending"); }

}  // namespace morvane
