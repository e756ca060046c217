// The case table, the dispatch and "init".
#include "app/switchyard.h"

#include "app/actions/actions.h"

namespace morvane {
namespace {

// "init": no groups, the axes' decorations hidden, no length protocol and no
// kind of grand mean. Everything else is kept.
void init(ActionContext& c) {
  c.state.count = 0;
  c.ui.gca().axisOff();
  c.state.tradmorphactive = false;
  c.state.grandmeantype = 0;
  c.ui.plotsChanged();
}

struct Case {
  const char* name;
  void (*run)(ActionContext&);
};

// The cases in the order they are compared.
constexpr Case kCases[] = {
    {"LoadData", actions::LoadData},
    {"LoadFileList", actions::LoadFileList},
    {"LoadTargets", actions::LoadTargets},
    {"LoadProtocol", actions::LoadProtocol},
    {"init", init},
    {"ListLoad", actions::ListLoad},
    {"ComputeGrand", actions::ComputeGrand},
    {"ComputeGrandGroup", actions::ComputeGrandGroup},
    {"FooteNNModel", actions::FooteNNModel},
    {"FooteNNModelWithin", actions::FooteNNModelWithin},
    {"FooteNNSize", actions::FooteNNSize},
    {"LoadSubClade", actions::LoadSubClade},
    {"CalcHD", actions::CalcHD},
    {"BootCalcHD", actions::BootCalcHD},
    {"LoadGrandMean", actions::LoadGrandMean},
    {"SaveGrandMean", actions::SaveGrandMean},
    {"GroupMtoGrandM", actions::GroupMtoGrandM},
    {"TradGroup", actions::TradGroup},
    {"BootMeantoGrandMean", actions::BootMeantoGrandMean},
    {"BootPartialMean", actions::BootPartialMean},
    {"CompareTrad", actions::CompareTrad},
    {"SaveAllSizeTrad", actions::SaveAllSizeTrad},
    {"BootTradMean", actions::BootTradMean},
    {"SizeMeanstoGrand", actions::SizeMeanstoGrand},
    {"BootSizeMean", actions::BootSizeMean},
    {"BootSizePartial", actions::BootSizePartial},
    {"BootSizeMeanTrad", actions::BootSizeMeanTrad},
    {"BootDualSizeTrad", actions::BootDualSizeTrad},
    {"RarifyOne", actions::RarifyOne},
    {"BootRMSMean", actions::BootRMSMean},
    {"BootPartialOne", actions::BootPartialOne},
    {"DistanceWGroup", actions::DistanceWGroup},
    {"PairDistBet", actions::PairDistBet},
    {"Clear", actions::Clear},
    {"AppendResults", actions::AppendResults},
    {"SaveResults", actions::SaveResults},
    {"SaveAllGroups", actions::SaveAllGroups},
    {"SaveGroupList", actions::SaveGroupList},
    {"BendingEnergy", actions::BendingEnergy},
    {"BootBending", actions::BootBending},
    {"ShowData1", actions::ShowData1},
    {"ShowData2", actions::ShowData2},
    {"Active1Up", actions::Active1Up},
    {"Active2Up", actions::Active2Up},
    {"Active1Down", actions::Active1Down},
    {"Active2Down", actions::Active2Down},
};

}  // namespace

MorvaneSwitch::MorvaneSwitch(UserInterface& ui, Random& random) : ui_(ui), random_(random) {}

const std::vector<std::string>& MorvaneSwitch::actions() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const Case& c : kCases) names.emplace_back(c.name);
    return names;
  }();
  return kNames;
}

void MorvaneSwitch::operator()(const std::string& actionString) {
  for (const Case& c : kCases) {
    if (actionString == c.name) {
      ActionContext context{s_, ui_, random_};
      c.run(context);
      return;
    }
  }
  ui_.msgbox("Fell through Case statement in Switchyard");
}

void MorvaneSwitch::MorvaneSaveBox(const std::string& boxtag, bool append) {
  ActionContext context{s_, ui_, random_};
  actions::MorvaneSaveBox(context, boxtag, append);
}

}  // namespace morvane
