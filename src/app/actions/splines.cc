// Bending energy between group means: comes in a later version.
#include "app/actions/actions.h"

namespace morvane::actions {

void BendingEnergy(ActionContext& c) { c.notAvailableYet("BendingEnergy"); }
void BootBending(ActionContext& c) { c.notAvailableYet("BootBending"); }

}  // namespace morvane::actions
