// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/methods_gathered.h"

#include <variant>

namespace morvane::methods {
namespace {

class Gatherer {
 public:
  // Only steps that ran to their end and ran something count. The grand mean is updated before the
  // request is read, so an analysis in this same step sees the kind of mean this step left in
  // force.
  void step(const ReportStep& s) {
    const StepOutcome& o = s.outcome;
    if (!o.ranToEnd() || o.ran.empty()) return;
    grandMeanAfter(o.grandMean);
    if (o.request) request(o, *o.request);
    if (o.reestimated) {
      // Each kind of re-estimation is recorded once, however many steps re-estimated. Any analysis
      // other than permutation tests or specimen rarefaction counts as a bootstrap.
      addOnce(g_.again, o.analysis == Analysis::PermutationTests      ? Again::Permutation
                        : o.analysis == Analysis::SpecimenRarefaction ? Again::RarefactionDraw
                                                                      : Again::Bootstrap);
    }
  }

  const Gathered& gathered() const { return g_; }

 private:
  // The kind of the grand mean in force follows the loads and computations
  // that ran.
  void grandMeanAfter(GrandMeanEffect effect) {
    // Only the three concrete kinds are added to the list of grand means. Forgetting resets the
    // kind to none without adding anything.
    switch (effect) {
      case GrandMeanEffect::kKeeps: return;
      case GrandMeanEffect::kForgets: type_ = 0; return;
      case GrandMeanEffect::kAllSpecimens: type_ = 1; break;
      case GrandMeanEffect::kGroupMeans: type_ = 2; break;
      case GrandMeanEffect::kLoaded: type_ = 3; break;
    }
    addOnce(g_.grandMeans, type_);
  }

  // An action of the switchyard or a function that is no line.
  void analysis(const StepOutcome& o) {
    if (o.analysis == Analysis::None) return;
    // Indexing creates the entry even when no count is added, so has() is true for an analysis
    // that ran without a replicate rule.
    std::vector<int>& counts = g_.ran[o.analysis];
    if (o.rule != ReplicateRule::kNone && o.replicates > 0) addOnce(counts, o.replicates);
    switch (o.analysis) {
      case Analysis::BootMeans:
      case Analysis::BootPartialMeans:
        (type_ == 3 ? g_.rawAboutLoaded : g_.rawAboutConsensus) = true;
        (type_ == 2 ? g_.rawReplicatesFixed : g_.rawReplicatesOwn) = true;
        break;
      case Analysis::BootSizeMeans:
      case Analysis::BootSizePartial:
        (type_ == 3 ? g_.sizeReplicatesLoaded : g_.sizeReplicatesOwn) = true;
        break;
      case Analysis::NNMeans:
      case Analysis::NNWithin:
      case Analysis::NNSize:
        if (o.model) addOnce(g_.nnModels, *o.model);
        break;
      default: break;
    }
  }

  void request(const StepOutcome& o, const Step& step) {
    if (const ImportRequest* r = std::get_if<ImportRequest>(&step)) {
      // A file without missing landmarks has nothing to estimate.
      if (!r->estimate.empty() && o.estimatedAtLoad) addOnce(g_.estimation, r->estimate);
    } else if (const CompareDisparityRequest* r = std::get_if<CompareDisparityRequest>(&step)) {
      addOnce(g_.compareMetrics, r->metric);
      addOnce(g_.permutations, r->permutations);
    } else if (const RarefySpecimensRequest* r = std::get_if<RarefySpecimensRequest>(&step)) {
      addOnce(g_.rarefyMetrics, r->metric);
      addOnce(g_.draws, r->draws);
      (r->sizes.empty() ? g_.rarefyEverySize : g_.rarefyChosenSizes) = true;
    } else if (const MorphospaceRequest* r = std::get_if<MorphospaceRequest>(&step)) {
      g_.morphospace = true;
      // These flags are OR-ed, so a single morphospace step that drew hulls or ellipses keeps them
      // set for the whole session.
      g_.hulls = g_.hulls || r->hulls;
      g_.ellipses = g_.ellipses || r->ellipses;
    } else if (const DeformationGridRequest* r = std::get_if<DeformationGridRequest>(&step)) {
      (r->group > 0 ? g_.gridOntoGroup : g_.gridOntoComponent) = true;
    } else if (std::holds_alternative<ActionStep>(step) || std::holds_alternative<CallStep>(step)) {
      // Any other kind of step contributes nothing.
      analysis(o);
    }
  }

  Gathered g_;
  // 0 stands for no known mean. It is the value at the start and after a step that forgets the
  // mean.
  int type_ = 0;  // the kind of the grand mean in force
};

}  // namespace

Gathered gatheredFrom(const std::vector<ReportStep>& steps) {
  // A fresh gatherer per call, fed the steps in session order, so the grand mean in force is
  // tracked from none onward.
  Gatherer gatherer;
  for (const ReportStep& s : steps) gatherer.step(s);
  return gatherer.gathered();
}

}  // namespace morvane::methods
