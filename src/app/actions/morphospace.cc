// Nearest-neighbour models, subclades and one-group bootstraps: they come in a
// later version; their guards are already those they will have.
#include "app/actions/actions.h"

namespace morvane::actions {

void FooteNNModel(ActionContext& c) { c.notAvailableYet("FooteNNModel"); }
void FooteNNModelWithin(ActionContext& c) { c.notAvailableYet("FooteNNModelWithin"); }
void FooteNNSize(ActionContext& c) { c.notAvailableYet("FooteNNSize"); }
void LoadSubClade(ActionContext& c) { c.notAvailableYet("LoadSubClade"); }
void CalcHD(ActionContext& c) { c.notAvailableYet("CalcHD"); }
void BootCalcHD(ActionContext& c) { c.notAvailableYet("BootCalcHD"); }
void RarifyOne(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.notAvailableYet("RarifyOne");
}
void BootRMSMean(ActionContext& c) { c.notAvailableYet("BootRMSMean"); }
void BootPartialOne(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  c.notAvailableYet("BootPartialOne");
}

}  // namespace morvane::actions
