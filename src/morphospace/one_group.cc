// SPDX-License-Identifier: GPL-3.0-or-later
#include "morphospace/one_group.h"

#include <string>

#include "disparity/distance_reports.h"
#include "disparity/groups.h"
#include "disparity/resampling.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "geometry/size_standardisation.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// Throws Error when x has fewer than two rows. Each public entry point below reaches this check
// before any other work, and the divisor d_.size() - 1 in FittedDisparity needs at least two
// distances.
void checkSpecimens(const MatrixRef& x) {
  if (x.rows() < 2) {
    throw Error("The disparity of a group needs at least two specimens, got " +
                std::to_string(x.rows()));
  }
}

// The disparity of a set already fitted onto its consensus, with storage kept
// between calls.
class FittedDisparity {
 public:
  // fullpdistInto leaves one distance per specimen in d_, and the result is their sum of squares
  // over count - 1. For example, distances 0.1, 0.2 and 0.2 give (0.01 + 0.04 + 0.04) / 2 = 0.045.
  // fitted_ and d_ are members so that repeated calls within one replicate loop reuse their
  // storage.
  double operator()(const Consensus& c) {
    fullpdistInto(c.y, c.xpt, fitted_, d_);
    double sum = 0.0;
    for (Eigen::Index i = 0; i < d_.size(); ++i) sum += d_(i) * d_(i);
    return sum / static_cast<double>(d_.size() - 1);
  }

 private:
  Matrix fitted_;
  ColVector d_;
};

// Disparities of sets of one shape, reusing the consensus storage.
class SetDisparity {
 public:
  // Builds the consensus of x into consensus_ (previous_ is handed to every call), then scores it
  // with the buffered FittedDisparity.
  double operator()(const MatrixRef& x) {
    getconsensuspcafullInto(x, consensus_, previous_);
    return disparity_(consensus_);
  }

 private:
  Consensus consensus_;
  RowVector previous_;
  FittedDisparity disparity_;
};

// Bootstrap replicates of the raw disparity: the specimens resampled with
// replacement, their estimated landmarks estimated again with again.
Matrix resampledDisparities(const MatrixRef& x, int nboots, std::uint64_t runSeed,
                            const ReplicateProgress& progress, const Reestimate& again) {
  // There is one statistic column per replicate. The factory builds a ReplicateStatistic with its
  // own resample buffers and SetDisparity, so that no scratch storage is shared between
  // statistics. x and again are captured by reference, and runReplicates returns before they go
  // out of scope.
  return runReplicates(
      nboots, 1, runSeed,
      [&x, &again] {
        return ReplicateStatistic(
            [&x, &again, resampled = Matrix(), drawn = std::vector<Eigen::Index>(),
             disparity = SetDisparity()](Random& random, Eigen::Ref<RowVector> out) mutable {
              // With again, resampleRows also records the drawn row indices, so that again can
              // re-estimate the landmarks of exactly those specimens in place in resampled.
              if (again) {
                resampleRows(x, random, resampled, drawn);
                again(drawn, drawn, resampled);
              } else {
                resampleRows(x, random, resampled);
              }
              out(0) = disparity(resampled);
            });
      },
      progress);
}

}  // namespace

// Allocating path, used once for each observed value; the replicates use the buffered
// FittedDisparity instead.
double oneGroupDisparity(const MatrixRef& x) {
  checkSpecimens(x);
  const Consensus c = getconsensuspcafull(x);
  return footeDisparity(fullpdist(c.y, c.xpt).col(0));
}

OneGroupBootstrap bootstrapOneGroup(const MatrixRef& x, int nboots, std::uint64_t runSeed,
                                    const ReplicateProgress& progress, const Reestimate& again) {
  OneGroupBootstrap r;
  // The observed value comes from the unresampled specimens, while the replicates draw from
  // streams of runSeed.
  r.observed = oneGroupDisparity(x);
  r.summary = summariseReplicates(resampledDisparities(x, nboots, runSeed, progress, again).col(0));
  return r;
}

OneGroupBootstrap bootstrapOneGroupSizeCorrected(const MatrixRef& x, double XT, int nboots,
                                                 std::uint64_t runSeed,
                                                 const ReplicateProgress& progress,
                                                 const Reestimate& again) {
  // Checked before logSizes and standardsize run, so too few specimens report this message.
  checkSpecimens(x);
  OneGroupBootstrap r;
  // Standardised to XT with the group's own log sizes, then scored by the same disparity.
  r.observed = oneGroupDisparity(standardsize(x, logSizes(x), XT).y);
  // Prepared once. Each statistic takes its own copy (residual = prepared), so its draws change no
  // shared state. With again, a fresh ResidualBootstrap is built inside every replicate from the
  // re-completed data instead.
  const ResidualBootstrap prepared(x, XT, SizeColumn::Own);
  const Matrix values = runReplicates(
      nboots, 1, runSeed,
      [&prepared, &x, &again, XT] {
        return ReplicateStatistic(
            [residual = prepared, &x, &again, XT, drawn = Consensus(), work = CompletionBuffers(),
             disparity = FittedDisparity()](Random& random, Eigen::Ref<RowVector> out) mutable {
              if (again) {
                // Fills work.completed with the group completed afresh from this replicate's
                // random stream.
                completeAgain(x, again, random, work);
                ResidualBootstrap(work.completed, XT, SizeColumn::Own).draw(random, drawn);
              } else {
                residual.draw(random, drawn);
              }
              // drawn is already a fitted Consensus, so it is scored without another fit.
              out(0) = disparity(drawn);
            });
      },
      progress);
  r.summary = summariseReplicates(values.col(0));
  return r;
}

// Same layout as the size-corrected report, with eight significant digits instead of four.
std::string oneGroupReport(int n, const std::string& name, const OneGroupBootstrap& r) {
  return bootstrapReport(
      sprintf("For Group %i from File  %s \n------------------- \n ", {n, name}),
      {"\n \n The distance-based (Foote) disparity was \n : %2.8g \n",
       "\n\n The 95 percent confidence interval for the disparity over the bootstraps was \n :  "
       "%2.8g to %2.8g \n \n",
       "\n\n The Standard Error for the disparity over the bootstraps was \n :  %2.8g \n \n"},
      r.observed, r.summary);
}

std::string oneGroupSizeCorrectedReport(int n, const std::string& name,
                                        const OneGroupBootstrap& r) {
  return bootstrapReport(
      sprintf("For Group %i from File  %s \n------------------- \n Using Size Correction \n",
              {n, name}),
      {"\n \n The distance-based (Foote) disparity was \n : %2.4g \n",
       "\n\n The 95 percent confidence interval for the disparity over the bootstraps was \n :  "
       "%2.4g to %2.4g \n \n",
       "\n\n The Standard Error for the disparity over the bootstraps was \n :   %2.4g \n \n"},
      r.observed, r.summary);
}

// Landmark lm occupies columns 2lm - 2 and 2lm - 1 of x. For example, with kept {3, 1}, subset
// columns 0 to 3 come from x's columns 4, 5, 0 and 1.
Matrix landmarkSubset(const MatrixRef& x, const std::vector<int>& kept) {
  const Eigen::Index numlm = (x.cols() - 1) / 2;
  Matrix subset(x.rows(), 2 * static_cast<Eigen::Index>(kept.size()) + 1);
  for (std::size_t t = 0; t < kept.size(); ++t) {
    const int lm = kept[t];
    // Numbers outside 1 to numlm throw Error; repeated numbers are not rejected and are copied
    // twice.
    if (lm < 1 || lm > numlm) {
      throw Error("Landmark " + std::to_string(lm) + " is not one of 1 to " +
                  std::to_string(numlm));
    }
    const auto c = static_cast<Eigen::Index>(2 * t);
    subset.col(c) = x.col(2 * lm - 2);
    subset.col(c + 1) = x.col(2 * lm - 1);
  }
  subset.col(subset.cols() - 1) = x.col(0);
  return subset;
}

Rarefaction rarefyOneGroup(const MatrixRef& x, int nboots, std::uint64_t runSeed,
                           const ReplicateProgress& progress, const Reestimate& again) {
  checkSpecimens(x);
  // An odd count of at least 7 columns means at least three coordinate pairs plus one column, so
  // that leaving one landmark out still keeps two.
  if (x.cols() % 2 == 0 || x.cols() < 7) {
    throw Error("Landmark rarefaction needs at least three landmarks and the size column, so "
                "that every subset keeps two landmarks; the group has " +
                std::to_string(x.cols()) + " columns");
  }
  Rarefaction r;
  r.observed = oneGroupDisparity(x);
  const BootstrapSummary bootstrap =
      summariseReplicates(resampledDisparities(x, nboots, runSeed, progress, again).col(0));
  r.lower = bootstrap.lower;
  r.upper = bootstrap.upper;
  r.bootstrap = bootstrap.values;

  // The single SetDisparity serves every subset below, rebuilding its consensus for each one.
  const int numlm = static_cast<int>((x.cols() - 1) / 2);
  SetDisparity disparity;
  std::vector<int> kept;
  // Entry i - 1 is the disparity with landmark i left out and the rest kept in ascending order.
  r.leaveOneOut.resize(numlm);
  for (int i = 1; i <= numlm; ++i) {
    kept.clear();
    for (int lm = 1; lm <= numlm; ++lm) {
      if (lm != i) kept.push_back(lm);
    }
    r.leaveOneOut(i - 1) = disparity(landmarkSubset(x, kept));
  }

  // Stages run from 2 to numlm / 2, rounded down. For example, numlm 9 gives 2, 3 and 4, and numlm
  // 3 gives no stage, so rdist2 has zero rows.
  for (int rv = 2; rv <= numlm / 2; ++rv) r.rval.push_back(rv);
  r.rdist2.resize(static_cast<Eigen::Index>(r.rval.size()), numlm);
  // Stream number nboots is one past the bootstrap's streams 0 to nboots - 1, so the stages reuse
  // no bootstrap draw and depend only on runSeed and nboots.
  Random stages = Random::stream(runSeed, static_cast<std::uint64_t>(nboots));
  for (std::size_t k = 0; k < r.rval.size(); ++k) {
    for (int j = 0; j < numlm; ++j) {
      // A fresh permutation for every subset. Its first numlm - rval[k] entries are shifted to
      // 1-based numbers and kept in permuted order. For example, numlm 6 and rv 2 keep four
      // landmarks.
      const std::vector<int> order = stages.permutation(numlm);
      kept.assign(order.begin(), order.begin() + (numlm - r.rval[k]));
      for (int& lm : kept) lm += 1;
      r.rdist2(static_cast<Eigen::Index>(k), j) = disparity(landmarkSubset(x, kept));
    }
  }
  return r;
}

std::string rarefactionReport(int n, const std::string& name, int nboots, const Rarefaction& r) {
  std::string out = sprintf("Landmark rarefaction of group %i from file %s, %i bootstrap sets\n",
                            {n, name, nboots});
  out += sprintf("All landmarks: %.8g, bootstrap 95 percent range %.8g to %.8g\n\n",
                 {r.observed, r.lower, r.upper});
  out += "Left out  Subsets  Mean disparity  Lowest          Highest\n";
  // One table line: the left-out count, the number of subsets, and their mean, lowest and highest
  // disparity.
  auto row = [&out](int leftOut, const RowVector& values) {
    out += sprintf("%8i  %7i  %-14.8g  %-14.8g  %.8g\n",
                   {leftOut, static_cast<double>(values.size()), values.mean(), values.minCoeff(),
                    values.maxCoeff()});
  };
  // Leave-one-out is printed as the stage with 1 left out. Empty rows are skipped so that mean,
  // minCoeff and maxCoeff never see zero values.
  if (r.leaveOneOut.size() > 0) row(1, r.leaveOneOut);
  for (std::size_t k = 0; k < r.rval.size(); ++k) {
    const RowVector stage = r.rdist2.row(static_cast<Eigen::Index>(k));
    if (stage.size() > 0) row(r.rval[k], stage);
  }
  return out;
}

ReplicatePanels oneGroupReplicates(int n, const std::string& name, const OneGroupBootstrap& r,
                                   bool sizeCorrected) {
  ReplicatePanels out;
  // The title gives the replicate count from the summary, and the single panel shows the observed
  // value with the summary's lower and upper range ends.
  out.run = std::string(sizeCorrected ? "Size-corrected disparity" : "Disparity") + " of group " +
            std::to_string(n) + " (" + name + "), " + std::to_string(r.summary.replicates) +
            " bootstraps";
  out.panels.push_back(
      replicatePanel("Disparity", r.summary.values, r.observed, r.summary.lower, r.summary.upper));
  return out;
}

ReplicatePanels rarefactionReplicates(int n, const std::string& name, const Rarefaction& r) {
  ReplicatePanels out;
  out.run = "Landmark rarefaction of group " + std::to_string(n) + " (" + name + "), " +
            std::to_string(r.bootstrap.size()) + " bootstraps";
  out.panels.push_back(
      replicatePanel("Disparity, all landmarks", r.bootstrap, r.observed, r.lower, r.upper));
  return out;
}

}  // namespace morvane
