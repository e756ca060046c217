// SPDX-License-Identifier: GPL-3.0-or-later
// The methods paragraph. The steps are read first into what ran
// (methods_gathered.h: each analysis once, with the distinct replicate counts,
// models and options it ran with); the prose is then written from that in a
// fixed order: the data and their superimposition, distance-based disparity,
// morphospace, lengths, and the reading of bootstrap ranges. Each work is
// cited where the prose first needs it (works_cited.h), and the references
// follow that order; lists and counts are written by methods_words.h.
#include "report/methods.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/script_lines.h"
#include "disparity/bootstrap.h"
#include "morphospace/nearest_neighbour.h"
#include "report/methods_gathered.h"
#include "report/methods_words.h"
#include "report/works_cited.h"

namespace morvane {
namespace {

using methods::addOnce;
using methods::Again;
using methods::Citations;
using methods::exactPercentiles;
using methods::Gathered;
using methods::joined;
using methods::listed;
using methods::NNModel;
using methods::rangePositions;
using methods::replicatesText;
using methods::Work;

// ---------------------------------------------------------------------------
// The prose.

using Sentences = std::vector<std::string>;

// Gives the prose for one tangent-space metric. The two variance texts register their citation
// with cite when called; the mean pairwise distance cites nothing. kProcrustesVariance breaks to
// the shared return after the switch, which also serves any other value.
std::string metricText(ComparedMetric metric, Citations& cite) {
  switch (metric) {
    case ComparedMetric::kSumOfVariances:
      return "the sum of variances of the tangent coordinates, the summed squared distances of "
             "a group's specimens to their mean divided by n - 1 " +
             cite({Work::WillsEtAl1994});
    case ComparedMetric::kMeanPairwiseDistance:
      return "the mean Procrustes distance over all pairs of a group's specimens";
    case ComparedMetric::kProcrustesVariance: break;
  }
  return "the Procrustes variance, the summed squared distances of a group's specimens to their "
         "mean divided by their number n " +
         cite({Work::ZelditchEtAl2004});
}

// Builds the methods prose from gathered analyses. cite_ collects works in the order the sections
// first cite them, so the reference list follows the prose. g_ is a reference: the Gathered must
// outlive the Writer.
class Writer {
 public:
  explicit Writer(const Gathered& g) : g_(g) {}

  // The six sections are evaluated left to right, as a braced list guarantees. This order fixes
  // the order in which citations are first made. A section that yields no sentences adds no
  // paragraph.
  ReportMethods methods() {
    std::vector<std::string> paragraphs;
    for (const Sentences& p :
         {data(), disparity(), comparisons(), morphospace(), lengths(), ranges()}) {
      if (!p.empty()) paragraphs.push_back(joined(p));
    }
    std::string prose;
    // Paragraphs are separated by a blank line, and the first gets no separator; for example, if
    // only data and ranges have sentences, the prose is those two paragraphs with "\n\n" between
    // them.
    for (const std::string& p : paragraphs) prose += (prose.empty() ? "" : "\n\n") + p;
    // The references are taken only after every section has been written, so they include each
    // work cited anywhere in the prose.
    return {prose, cite_.references()};
  }

 private:
  using A = Analysis;

  // True when any analysis that superimposes specimens ran, a grand mean was computed, tangent
  // coordinates were used, or a grid onto a group was drawn. It decides whether the generalised
  // Procrustes sentence is written.
  bool superimposed() const {
    return !g_.grandMeans.empty() || g_.tangent() || g_.gridOntoGroup ||
           g_.any({A::GroupToGrandMean, A::WithinGroupPairs, A::BetweenGroupPairs,
                   A::SizeCorrectedMeans, A::BootMeans, A::BootPartialMeans, A::BootSizeMeans,
                   A::BootSizePartial, A::BootOneGroup, A::BootOneGroupSize, A::LandmarkRarefaction,
                   A::NNMeans, A::NNWithin, A::NNSize, A::Hierarchical, A::BootHierarchical,
                   A::CompareTrad, A::Bending, A::BootBending});
  }
  // The same analyses as superimposed() except CompareTrad; these are the ones whose results are
  // full Procrustes distances.
  bool fullDistances() const {
    return g_.any({A::GroupToGrandMean, A::WithinGroupPairs, A::BetweenGroupPairs,
                   A::SizeCorrectedMeans, A::BootMeans, A::BootPartialMeans, A::BootSizeMeans,
                   A::BootSizePartial, A::BootOneGroup, A::BootOneGroupSize, A::LandmarkRarefaction,
                   A::NNMeans, A::NNWithin, A::NNSize, A::Hierarchical, A::BootHierarchical,
                   A::Bending, A::BootBending});
  }
  // The analyses that correct size along allometric lines, including the traditional-length ones
  // that work on size-corrected groups.
  bool sizeCorrected() const {
    return g_.any({A::SizeCorrectedMeans, A::BootSizeMeans, A::BootSizePartial, A::BootOneGroupSize,
                   A::NNSize, A::CompareTrad, A::BootSizeTrad, A::BootDualTrad});
  }
  // Both bootstrap works go through once rather than cite_. Each caller places the result directly
  // after a word, with no space of its own before it.
  std::string bootstrapCitation() {
    return cite_.once({Work::Efron1979, Work::EfronTibshirani1993});
  }

  // The data, their superimposition and distances, and size correction.
  Sentences data() {
    Sentences out;
    // One sentence says estimation happened, then one sentence follows per method in
    // g_.estimation. Any method other than "spline" is described as regression.
    if (!g_.estimation.empty()) {
      out.push_back("Missing landmarks were estimated from the complete specimens of their "
                    "group when the data were imported.");
      for (const std::string& method : g_.estimation) {
        if (method == "spline") {
          out.push_back("Estimates by the thin-plate spline " +
                        cite_({Work::Bookstein1989, Work::GunzEtAl2009}) +
                        " fitted the full Procrustes mean of the complete specimens onto the "
                        "incomplete specimen by its known landmarks and carried the mean's "
                        "missing landmarks over with the spline that maps its known landmarks "
                        "exactly onto the specimen's.");
        } else {
          out.push_back("Estimates by multivariate regression " + cite_({Work::GunzEtAl2009}) +
                        " regressed the coordinates of the missing landmarks on those of the "
                        "known landmarks over the complete specimens, superimposed on their full "
                        "Procrustes mean, and predicted them from the incomplete specimen's "
                        "known coordinates.");
        }
      }
    }
    // The wording depends on whether the estimation sentence came first. Both openings end in
    // "every ", so the listed places complete the phrase, as in "every bootstrap replicate".
    if (!g_.again.empty()) {
      const char* const who = g_.estimation.empty()
                                  ? "Missing landmarks estimated when the data were loaded were "
                                    "estimated again in every "
                                  : "The estimates were made again in every ";
      std::vector<std::string> where;
      // Any Again value other than Bootstrap or Permutation is written as a rarefaction draw.
      for (const Again a : g_.again) {
        where.push_back(a == Again::Bootstrap     ? "bootstrap replicate"
                        : a == Again::Permutation ? "permutation"
                                                  : "rarefaction draw");
      }
      out.push_back(who + listed(where) +
                    ", from the complete specimens among those drawn, so that the resampled "
                    "results carry the uncertainty of the estimation.");
    }
    // This sentence precedes the grand-mean sentences because they refer back to it with "in this
    // way".
    if (superimposed()) {
      out.push_back("Mean shapes (consensus configurations) were computed by generalised "
                    "Procrustes analysis " +
                    cite_({Work::Gower1975, Work::RohlfSlice1990}) +
                    ": the specimens were centred, scaled to unit centroid size and fitted "
                    "onto their mean by rotation and scaling, repeatedly until the mean no "
                    "longer changed, and the consensus was rotated to its principal axes.");
    }
    // One sentence per entry of grandMeans. Any kind other than 1 or 2 takes the last branch, the
    // reference read from a file.
    for (const int type : g_.grandMeans) {
      if (type == 1) {
        out.push_back("A grand mean was computed in this way from all specimens of all groups "
                      "pooled, and every specimen was superimposed onto it.");
      } else if (type == 2) {
        out.push_back("A grand mean was computed in this way from the consensus "
                      "configurations of the groups (a grand mean of the group means), and "
                      "every specimen was superimposed onto it.");
      } else {
        out.push_back("A reference configuration read from a file, centred, scaled to unit "
                      "centroid size and rotated to its principal axes, served as the grand "
                      "mean, and every specimen was superimposed onto it.");
      }
    }
    // The distance sentence follows superimposition, since it relies on fitting onto a reference
    // of unit centroid size.
    if (fullDistances()) {
      out.push_back("Shape differences were measured as full Procrustes distances " +
                    cite_({Work::DrydenMardia1998}) +
                    ": the Euclidean distance over all landmark coordinates between a "
                    "configuration, fitted by translation, rotation and scaling onto a "
                    "reference of unit centroid size, and that reference, which is the sine of "
                    "the Procrustes angle between the two shapes.");
    }
    // The tangent-space sentence names only the uses that ran: group comparison, specimen
    // rarefaction, or principal components (a morphospace or a grid onto a component).
    if (g_.tangent()) {
      std::vector<std::string> uses;
      if (!g_.compareMetrics.empty()) uses.push_back("the comparison of disparity among groups");
      if (!g_.rarefyMetrics.empty()) uses.push_back("the rarefaction of specimens");
      if (g_.morphospace || g_.gridOntoComponent)
        uses.push_back("the principal components of shape");
      out.push_back("For " + listed(uses) +
                    ", every specimen was fitted onto the grand mean in force (or onto one "
                    "computed from all specimens when none was) by a partial Procrustes fit, "
                    "centred, scaled to unit centroid size and rotated, and projected "
                    "orthogonally onto the space tangent to shape space at the grand mean " +
                    cite_({Work::Rohlf1999}) +
                    ", where the Procrustes distance between specimens is their Euclidean "
                    "distance.");
    }
    // A single sentence covers every size-corrected analysis, whichever of them ran.
    if (sizeCorrected()) {
      out.push_back("Size was corrected along allometric lines " + cite_({Work::ZelditchEtAl2004}) +
                    ": within each group every landmark coordinate was regressed on the natural "
                    "logarithm of centroid size, and every specimen was moved along these "
                    "regressions to the group's target log centroid size, read from a file, so "
                    "that differences between groups are not differences in mean size.");
    }
    return out;
  }

  // Distance reports and the distance-based disparity, raw and size-corrected.
  Sentences disparity() {
    Sentences out;
    std::vector<std::string> reports;
    // Each distance report that ran adds its own phrase, and one sentence then lists them all.
    if (g_.has(A::GroupToGrandMean)) {
      reports.push_back("of the specimens of a group to its mean and to the "
                        "grand mean and of its mean to the grand mean");
    }
    if (g_.has(A::WithinGroupPairs)) {
      reports.push_back("between all pairs of specimens of a group");
    }
    if (g_.has(A::BetweenGroupPairs)) {
      reports.push_back("between every specimen of one group and every specimen "
                        "of another");
    }
    if (!reports.empty()) {
      out.push_back("The distances " + listed(reports) +
                    " were summarised by their mean, range and root mean square.");
    }
    // within covers disparity about a group's own mean; among covers disparity of the group means
    // about the grand mean. Either of them brings in the shared definition and its citation.
    const bool within =
        g_.any({A::GroupToGrandMean, A::BootOneGroup, A::BootOneGroupSize, A::LandmarkRarefaction});
    const bool among =
        g_.any({A::SizeCorrectedMeans, A::BootMeans, A::BootPartialMeans, A::BootSizeMeans,
                A::BootSizePartial, A::Hierarchical, A::BootHierarchical});
    if (within || among) {
      std::vector<std::string> sets;
      if (within) sets.push_back("within a group, of its specimens to the group mean");
      if (among) sets.push_back("among groups, of the N group means to the grand mean");
      // sets[0] always exists here because within or among is true. With both, the text reads
      // "...N - 1: within a group, ...; among groups, ...".
      std::string which = sets[0];
      if (sets.size() > 1) which += "; " + sets[1];
      out.push_back("Disparity was measured as the distance-based disparity " +
                    cite_({Work::Foote1993}) +
                    ", the sum of the squared full Procrustes distances of N configurations to "
                    "their mean divided by N - 1: " +
                    which + ".");
    }
    // Each phrase is chosen from two flags: both flags give the combined wording, one flag its
    // own, and neither falls back to the consensus.
    if (g_.any({A::BootMeans, A::BootPartialMeans})) {
      const std::string about =
          g_.rawAboutConsensus && g_.rawAboutLoaded
              ? "their consensus (or the loaded reference, where one was loaded)"
          : g_.rawAboutLoaded ? "the loaded reference"
                              : "their consensus";
      const std::string replicatesAbout =
          g_.rawReplicatesOwn && g_.rawReplicatesFixed
              ? "their own consensus (or the observed grand mean, held fixed, where the grand "
                "mean was that of the group means)"
          : g_.rawReplicatesFixed ? "the observed grand mean, held fixed"
                                  : "their own consensus";
      // The replicate counts of both raw bootstraps are pooled, so one sentence covers the
      // replicate counts they ran with.
      out.push_back("The disparity of the group means about " + about + " was bootstrapped" +
                    bootstrapCitation() + " with " +
                    replicatesText(g_.counts({A::BootMeans, A::BootPartialMeans})) +
                    ": in each, the specimens of every group were resampled with replacement, "
                    "the group means recomputed and their disparity measured about " +
                    replicatesAbout + ".");
    }
    // Written once whether the partials came from the raw or the size-corrected bootstrap.
    if (g_.any({A::BootPartialMeans, A::BootSizePartial})) {
      out.push_back("The partial disparity of each group, its squared distance to the grand "
                    "mean divided by N - 1, measured its contribution to the total " +
                    cite_({Work::Foote1993}) +
                    "; the partial disparities add up to the total, and each has a standard "
                    "error from the replicates.");
    }
    if (g_.has(A::SizeCorrectedMeans)) {
      out.push_back("The disparity among the size-corrected group means was measured in the "
                    "same way.");
    }
    // As above, both flags give the combined wording. Only the loaded flag gives the reference,
    // and otherwise the group's own consensus is used.
    if (g_.any({A::BootSizeMeans, A::BootSizePartial})) {
      const std::string against =
          g_.sizeReplicatesOwn && g_.sizeReplicatesLoaded
              ? "their own consensus (or the loaded reference, where one was loaded)"
          : g_.sizeReplicatesLoaded ? "the loaded reference"
                                    : "their own consensus";
      out.push_back("The disparity of the size-corrected group means was bootstrapped with " +
                    replicatesText(g_.counts({A::BootSizeMeans, A::BootSizePartial})) +
                    " by resampling residuals " + cite_({Work::EfronTibshirani1993}) +
                    ": in each replicate every specimen kept the shape its group's regression "
                    "predicts at its own size and received the residual of a specimen of its "
                    "group drawn with replacement, the replicate was size-corrected by its own "
                    "regressions, and its group means were measured against " +
                    against +
                    ". The observed value used partial Procrustes distances (the fit by "
                    "rotation alone at unit centroid size), the replicates full ones.");
    }
    // Raw bootstraps of single groups resample specimens; the size-corrected form below resamples
    // residuals instead and cites only the residual method.
    if (g_.has(A::BootOneGroup)) {
      out.push_back("The disparity of single groups was bootstrapped" + bootstrapCitation() +
                    " with " + replicatesText(g_.counts(A::BootOneGroup)) +
                    " of their specimens resampled with replacement.");
    }
    if (g_.has(A::BootOneGroupSize)) {
      out.push_back("The disparity of single groups after size correction was bootstrapped "
                    "with " +
                    replicatesText(g_.counts(A::BootOneGroupSize)) + " by resampling residuals " +
                    cite_({Work::EfronTibshirani1993}) +
                    " about the group's regressions on log centroid size, each replicate "
                    "size-corrected by its own regressions.");
    }
    // Landmark rarefaction reuses the bootstrap citation for the range it reports alongside the
    // full-landmark disparity.
    if (g_.has(A::LandmarkRarefaction)) {
      out.push_back("In a landmark rarefaction, the disparity of a group was computed again "
                    "with each landmark left out in turn and, for every number of left-out "
                    "landmarks from two to half the number of landmarks, for as many random "
                    "subsets as there are landmarks, beside the disparity with all landmarks "
                    "and its bootstrap range" +
                    bootstrapCitation() + " from " +
                    replicatesText(g_.counts(A::LandmarkRarefaction)) + ".");
    }
    return out;
  }

  // The permutation tests and the rarefaction of specimens.
  Sentences comparisons() {
    Sentences out;
    if (!g_.compareMetrics.empty() || !g_.rarefyMetrics.empty()) {
      // Compared metrics come first, then each rarefied metric not already present, so each metric
      // is described once, in the order first met. For example, compare {ProcrustesVariance} and
      // rarefy {SumOfVariances, ProcrustesVariance} give two texts.
      std::vector<ComparedMetric> metrics = g_.compareMetrics;
      for (const ComparedMetric m : g_.rarefyMetrics) addOnce(metrics, m);
      std::vector<std::string> texts;
      // metricText may cite, so the texts are built in list order to keep citations in that order.
      for (const ComparedMetric m : metrics) texts.push_back(metricText(m, cite_));
      out.push_back("The disparity of each group in tangent space was measured as " +
                    listed(texts, "or") + ".");
    }
    if (!g_.compareMetrics.empty()) {
      // Cited one after the other, so that the references keep the prose's order.
      const std::string permutation = cite_({Work::Manly1997});
      const std::string holm = cite_({Work::Holm1979});
      out.push_back("The difference in disparity between every pair of groups was tested by "
                    "permutation " +
                    permutation + " with " + replicatesText(g_.permutations, "permutations") +
                    " of the specimens among all groups, each group keeping its size; the "
                    "p-value of a pair was the number of permutations whose absolute difference "
                    "reached the observed one, plus one, divided by the number of permutations "
                    "plus one, and the p-values of all pairs were adjusted by Holm's sequential "
                    "method " +
                    holm + ".");
      // The mean pairwise distance has no split into groups' shares.
      if (std::any_of(g_.compareMetrics.begin(), g_.compareMetrics.end(), [](ComparedMetric m) {
            // The partial-disparity sentence is written when any compared metric other than the
            // mean pairwise distance ran.
            return m != ComparedMetric::kMeanPairwiseDistance;
          })) {
        out.push_back("The partial disparity of each group, the summed squared distances of "
                      "its specimens to the mean of all specimens over the divisor of the "
                      "pooled disparity, measured its contribution to the disparity of all "
                      "specimens pooled " +
                      cite_({Work::Foote1993}) + ".");
      }
    }
    if (!g_.rarefyMetrics.empty()) {
      // The phrase reflects whether groups were rarefied at every size, at chosen sizes, or both.
      std::string sizes = g_.rarefyEverySize && g_.rarefyChosenSizes
                              ? "at every sample size from three to its own number of "
                                "specimens, or at chosen sizes,"
                          : g_.rarefyEverySize ? "at every sample size from three to its own "
                                                 "number of specimens"
                                               : "at chosen sample sizes";
      // The range positions come from the same lowerRangePosition and upperRangePosition functions
      // passed with the draw counts, so the stated positions follow those functions.
      out.push_back("Each group's disparity was rarefied to smaller samples " +
                    cite_({Work::Sanders1968, Work::Foote1992}) + ": " + sizes + ", " +
                    replicatesText(g_.draws, "draws") +
                    " of that many specimens without replacement gave the mean disparity and a "
                    "95 percent range, " +
                    rangePositions(g_.draws, lowerRangePosition, upperRangePosition) +
                    " ordered draws, and the groups were compared at the size of the smallest.");
    }
    return out;
  }

  // Nearest-neighbour models, subclades, principal components, splines.
  Sentences morphospace() {
    Sentences out;
    if (g_.any({A::NNMeans, A::NNWithin, A::NNSize})) {
      std::vector<std::string> points;
      if (g_.has(A::NNMeans)) points.push_back("the group means");
      if (g_.has(A::NNSize)) points.push_back("the size-corrected group means");
      if (g_.has(A::NNWithin)) points.push_back("the specimens of single groups");
      std::vector<std::string> models;
      bool widened = false;
      // One phrase per gathered model, combining Gaussian or uniform with observed or widened
      // ranges. widened is set when any model used the widened range, so the explanation is added
      // once.
      for (const NNModel& m : g_.nnModels) {
        widened = widened || m.sadler;
        models.push_back(
            m.gaussian ? (m.sadler ? "a Gaussian model centred in each coordinate's widened "
                                     "range with the standard deviation of a uniform "
                                     "distribution over it"
                                   : "a Gaussian model with each coordinate's observed mean "
                                     "and standard deviation")
                       : (m.sadler ? "a uniform model over each coordinate's widened range"
                                   : "a uniform model with each coordinate's observed mean and "
                                     "standard deviation"));
      }
      // The simulation counts of all three nearest-neighbour analyses are pooled. With none
      // recorded, the sentence on range positions is left out.
      const std::vector<int> counts = g_.counts({A::NNMeans, A::NNWithin, A::NNSize});
      std::string text =
          "Whether " + listed(points) +
          " fill morphospace more evenly or more clumped than random points was tested with the "
          "nearest-neighbour model " +
          cite_({Work::Foote1990}) +
          ": the mean full Procrustes distance of each point to its nearest neighbour, and the "
          "range and standard deviation of these distances, were compared with " +
          replicatesText(counts, "Monte Carlo simulations") +
          " in which the neighbours were replaced by random configurations drawn coordinate by "
          "coordinate from " +
          listed(models, "or") + ".";
      if (widened) {
        text += " The widened range (Sadler-style range estimates) extends the observed minimum "
                "and maximum of a coordinate outwards by their difference divided by twice the "
                "number of landmarks.";
      }
      if (g_.has(A::NNWithin)) {
        text += " Within a group, the simulated configurations were fitted onto the group mean "
                "by a partial Procrustes fit.";
      }
      // The range positions use the nearest-neighbour position functions, not the bootstrap ones.
      if (!counts.empty()) {
        text += " The 95 percent ranges of the simulated statistics ran " +
                rangePositions(counts, nnLowerPosition, nnUpperPosition) +
                " ordered simulations (both positions rounded up).";
      }
      out.push_back(text);
    }
    // The partition sentence is written for either analysis; the bootstrap adds its ranges and the
    // bootstrap citation.
    if (g_.any({A::Hierarchical, A::BootHierarchical})) {
      std::string text =
          "The disparity of the group means was partitioned among subclades (sets of groups) "
          "into partial disparities " +
          cite_({Work::Foote1993}) +
          ", each split into a part within the subclade, from the squared distances of its "
          "group means to the subclade mean, and a part between subclades, its number of groups "
          "times the squared distance of the subclade mean to the grand mean, both divided by "
          "the number of groups less one.";
      if (g_.has(A::BootHierarchical)) {
        text += " Their 95 percent ranges came from " +
                replicatesText(g_.counts(A::BootHierarchical), "bootstrap sets") +
                bootstrapCitation() +
                ", in each of which the specimens of every group were resampled with "
                "replacement and the partition computed again.";
      }
      out.push_back(text);
    }
    // Hulls and ellipses are named only when drawn. The full stop is added whether or not outlines
    // were listed.
    if (g_.morphospace) {
      std::string text = "The principal components of shape were computed from the covariance "
                         "matrix of the tangent coordinates of all specimens " +
                         cite_({Work::Jolliffe2002});
      std::vector<std::string> outlines;
      if (g_.hulls) outlines.push_back("its convex hull");
      if (g_.ellipses) {
        outlines.push_back("its 95 percent confidence ellipse under a bivariate normal model");
      }
      if (!outlines.empty()) {
        text += ", and each group was outlined on two components by " + listed(outlines);
      }
      out.push_back(text + ".");
    }
    // One sentence names the grid targets that were drawn, joined with "and onto".
    if (g_.gridOntoGroup || g_.gridOntoComponent) {
      std::vector<std::string> targets;
      if (g_.gridOntoGroup) targets.push_back("the mean of a group");
      if (g_.gridOntoComponent) targets.push_back("shapes along a principal component");
      out.push_back("Shape differences were drawn as thin-plate spline deformation grids " +
                    cite_({Work::Bookstein1989}) + " from the grand mean onto " +
                    listed(targets, "and onto") + ".");
    }
    // The bending sentence cites the thin-plate spline work; the bootstrap form adds ranges from
    // its replicate counts.
    if (g_.any({A::Bending, A::BootBending})) {
      std::string text =
          "The difference between the means of two groups was measured by the full Procrustes "
          "distance between them, by the bending energy of the thin-plate spline from the first "
          "mean to the second " +
          cite_({Work::Bookstein1989}) +
          ", computed on the principal warps of the first mean (so that an affine change bends "
          "nothing), and by the energy per unit distance.";
      if (g_.has(A::BootBending)) {
        text += " Their 95 percent ranges came from " +
                replicatesText(g_.counts(A::BootBending), "bootstrap replicates") +
                bootstrapCitation() +
                ", in each of which the specimens of both groups were resampled with "
                "replacement.";
      }
      out.push_back(text);
    }
    return out;
  }

  // Traditional lengths.
  Sentences lengths() {
    Sentences out;
    // Without any traditional-length analysis this section is empty, and methods() drops it.
    if (!g_.any({A::TradGroup, A::CompareTrad, A::BootTrad, A::BootSizeTrad, A::BootDualTrad})) {
      return out;
    }
    out.push_back("Traditional measurements were the inter-landmark lengths of a length "
                  "protocol, and their disparity the trace of the covariance matrix of their "
                  "natural logarithms, that is the sum of their variances " +
                  cite_({Work::WillsEtAl1994}) + ".");
    if (g_.has(A::TradGroup)) {
      out.push_back("It was computed within single groups from the lengths as measured and "
                    "after scaling each specimen's lengths to unit Euclidean norm.");
    }
    if (g_.has(A::CompareTrad)) {
      out.push_back("For every group, after size correction, it was compared with the total "
                    "variance of the specimens' partial-warp and uniform-component scores about "
                    "the grand mean " +
                    cite_({Work::Bookstein1989}) + ".");
    }
    // Each among-group bootstrap of lengths adds one phrase with its own replicate counts. They
    // share one sentence and one bootstrap citation.
    std::vector<std::string> among;
    if (g_.has(A::BootTrad)) {
      among.push_back("from the mean lengths of the groups, with " +
                      replicatesText(g_.counts(A::BootTrad)) +
                      " of their specimens resampled with replacement");
    }
    if (g_.has(A::BootSizeTrad)) {
      among.push_back("from the mean log lengths of the size-corrected groups, with " +
                      replicatesText(g_.counts(A::BootSizeTrad)) + " of resampled residuals");
    }
    if (g_.has(A::BootDualTrad)) {
      among.push_back("from the mean lengths of the size-corrected groups, as they stand and "
                      "scaled to unit Euclidean norm (dual standardisation), with " +
                      replicatesText(g_.counts(A::BootDualTrad)) + " of resampled residuals");
    }
    if (!among.empty()) {
      out.push_back("Among groups it was bootstrapped" + bootstrapCitation() + " " +
                    listed(among, "and") + ".");
    }
    return out;
  }

  // How every bootstrap range and standard error was read.
  Sentences ranges() {
    // The replicate counts of every bootstrap analysis are collected so that one closing sentence
    // covers all bootstrap ranges. Without any, the section is empty.
    const std::vector<int> counts = g_.counts(
        {A::BootMeans, A::BootPartialMeans, A::BootSizeMeans, A::BootSizePartial, A::BootOneGroup,
         A::BootOneGroupSize, A::LandmarkRarefaction, A::BootHierarchical, A::BootTrad,
         A::BootSizeTrad, A::BootDualTrad, A::BootBending});
    if (counts.empty()) return {};
    std::vector<int> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    // The counts are sorted before they are described. Whether the positions are called exact
    // percentiles or rounded ones is decided by exactPercentiles over the same sorted counts.
    return {"Each bootstrap 95 percent range ran " +
            rangePositions(sorted, lowerRangePosition, upperRangePosition) +
            " ordered replicate values " +
            (exactPercentiles(sorted) ? "(the 2.5th and 97.5th percentiles)"
                                      : "(the 2.5th percentile position rounded down and the "
                                        "97.5th rounded up)") +
            ", and each bootstrap standard error is the standard deviation of the replicate "
            "values."};
  }

  const Gathered& g_;
  // Filled as the sections are written; methods() reads its references at the end.
  Citations cite_;
};

}  // namespace

// The Gathered returned by gatheredFrom is a temporary that lives until the end of this statement,
// so it outlasts the Writer's use of it in methods().
ReportMethods methodsOf(const std::vector<ReportStep>& steps) {
  return Writer(methods::gatheredFrom(steps)).methods();
}

}  // namespace morvane
