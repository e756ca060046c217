// SPDX-License-Identifier: GPL-3.0-or-later
#include "traditional/length_disparity.h"

#include <cmath>
#include <string>

#include "disparity/resampling.h"
#include "geometry/size_standardisation.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "splines/thin_plate_spline.h"
#include "traditional/length_protocol.h"

namespace morvane {

// Adds the column variances of x through cov. byRows picks the divisor rows, otherwise rows - 1.
// For rows [1 2] and [3 4], each column deviates by 1 from its mean, so the trace is 2 with byRows
// and 4 without.
double traceCov(const MatrixRef& x, bool byRows) {
  // The row count is checked here so that every caller gets the same message, which names the
  // count, before cov is reached.
  if (x.rows() < 2) {
    throw Error("A covariance needs at least two rows, got " + std::to_string(x.rows()));
  }
  return trace(cov(x, byRows));
}

namespace {

// The log of the lengths, the size column left out.
Matrix logLengths(const MatrixRef& lengths) {
  // Drops only the last column, so the input must end with its size column. Every other entry is
  // logged as it stands.
  return lengths.leftCols(lengths.cols() - 1).array().log().matrix();
}

// Each row divided by its Euclidean norm.
Matrix normScaled(const MatrixRef& rows) {
  Matrix out(rows.rows(), rows.cols());
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    // Each row is scaled to unit length, so a specimen's overall scale cancels and only the
    // proportions among its values remain.
    out.row(i) = rows.row(i) / std::sqrt(rows.row(i).squaredNorm());
  }
  return out;
}

// what opens the message, so the thrown text names the analysis that refused the group.
void checkSpecimens(const MatrixRef& lengths, const char* what) {
  if (lengths.rows() < 2) {
    throw Error(std::string(what) + " needs at least two specimens, got " +
                std::to_string(lengths.rows()));
  }
}

}  // namespace

GroupTraces tradGroupTraces(const MatrixRef& lengths) {
  checkSpecimens(lengths, "The trace of a group's lengths");
  GroupTraces t;
  // Divisor m, because byRows is true.
  t.traddist = traceCov(logLengths(lengths), true);
  // The size column is dropped before scaling, so the stored size never enters the norm. The logs
  // are taken after the scaling.
  const Matrix agroup2 = normScaled(lengths.leftCols(lengths.cols() - 1));
  t.traddist2 = traceCov(agroup2.array().log().matrix(), true);
  return t;
}

std::string tradGroupReport(int n, const std::string& name, const GroupTraces& t) {
  return strcat({
      sprintf("For Group %i from File  %s \n Using Traditional measures \n-------------------  \n",
              {n, name}),
      sprintf("\n \n The trace of the Var/Cov (S) Matrix from Traditional measures was  \n: %2.4g",
              {t.traddist}),
      sprintf("\n\n The trace of the S matrix from Standardized Traditional measures was \n: %2.4g",
              {t.traddist2}),
  });
}

// Size correction followed by length forming. The result is m x (L + 1), and its last column is
// the size column of the corrected specimens.
Matrix sizeCorrectedLengths(const MatrixRef& group, double XT, const MatrixRef& trad) {
  return formtrad2(standardsize2(group, logSizes(group), XT).y, trad);
}

TraceComparison compareTraces(const MatrixRef& group, double XT, const MatrixRef& trad,
                              const RowRef& grandmean) {
  // The corrected specimens are computed once and feed both traces, so the partial-warp scores and
  // the lengths describe the same corrected group.
  const Matrix tjunk = standardsize2(group, logSizes(group), XT).y;
  const Matrix tjunkf = formtrad2(tjunk, trad);
  TraceComparison r;
  // Divisor m - 1 here, where tradGroupTraces uses m.
  r.traditional = traceCov(logLengths(tjunkf), false);
  const Matrix pwscore = getpwpca(grandmean, tjunk);
  // The last column of the scores is left out, and the divisor is m.
  r.pw = traceCov(pwscore.leftCols(pwscore.cols() - 1), true);
  return r;
}

std::string compareTradReport(const std::vector<std::string>& names,
                              const std::vector<TraceComparison>& rows) {
  std::vector<std::string> pieces = {
      sprintf("Comparison of PW based trace to Traditional Measures \n Based on size corrected "
              "within species measures \n\n \n"),
      sprintf("\nGroup           \t\tPW based\t Traditional \tPW/Trad\n")};
  for (std::size_t g = 0; g < rows.size(); ++g) {
    // The first group's line opens with an extra blank line. Later lines put their extra line
    // break after the values instead.
    const char* format = g == 0 ? "\n\n%16s:\t\t%3.5g\t%3.5g\t\t%3.5g \n\n"
                                : "\n%16s:\t\t%3.5g\t%3.5g\t\t%3.5g\n \n";
    const TraceComparison& r = rows[g];
    // names.at throws std::out_of_range when there are fewer names than rows. The last value is
    // the ratio pw / traditional.
    pieces.push_back(sprintf(format, {names.at(g), r.pw, r.traditional, r.pw / r.traditional}));
  }
  return strcat(pieces);
}

namespace {

LengthDisparity summarised(double observed, const ColRef& values) {
  return {observed, summariseReplicates(values)};
}

// The residual bootstrap of every group at its target, and the lengths of each
// replicate group.
class ResidualLengths {
 public:
  // targets is indexed by group with no check of its own; every caller in this file runs
  // checkTargets first. drawn_ holds one reusable Consensus per group.
  ResidualLengths(GroupsRef groups, std::span<const double> targets, const MatrixRef& trad)
      : trad_(trad), drawn_(groups.size()) {
    prepared_.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      prepared_.emplace_back(groups[g], targets[g], SizeColumn::Target);
    }
  }
  std::size_t size() const { return prepared_.size(); }
  // The lengths of a new draw of group g.
  Matrix draw(std::size_t g, Random& random) {
    // The draw is written into drawn_[g], which is reused on every call, so only the returned
    // lengths outlast the next draw of the same group. draw is not const, which is why the
    // replicate lambdas holding a copy are mutable.
    prepared_[g].draw(random, drawn_[g]);
    return formtrad2(drawn_[g].xpt, trad_);
  }

 private:
  Matrix trad_;
  std::vector<ResidualBootstrap> prepared_;
  std::vector<Consensus> drawn_;
};

}  // namespace

LengthDisparity bootstrapTradMeans(GroupsRef lengths, int nboots, std::uint64_t runSeed,
                                   const ReplicateProgress& progress) {
  // checkOneWidth makes the width of group 0 valid for every group, which ntr relies on below.
  checkGroupsForMeans(lengths, "The disparity of the mean lengths");
  checkOneWidth(lengths, "all groups need the same lengths");
  const auto count = static_cast<Eigen::Index>(lengths.size());
  const Eigen::Index ntr = lengths[0].cols();
  Matrix tjunkmean(count, ntr);
  for (Eigen::Index g = 0; g < count; ++g) {
    tjunkmean.row(g) = lengths[static_cast<std::size_t>(g)].colwise().mean();
  }
  // The observed disparity is taken from the mean rows, with the size column dropped by logLengths
  // and the number of groups as divisor.
  const double traddist = traceCov(logLengths(tjunkmean), true);

  // Each thread resamples into storage of its own.
  auto make = [&] {
    // lengths is captured by reference, so the groups must outlive the whole run. The buffers are
    // captured by value and belong to each statistic that make returns.
    return ReplicateStatistic(
        [&, resampled = std::vector<Matrix>(lengths.size()),
         btjunkmean = Matrix(count, ntr)](Random& random, Eigen::Ref<RowVector> out) mutable {
          for (Eigen::Index g = 0; g < count; ++g) {
            const auto i = static_cast<std::size_t>(g);
            // Every group is redrawn before any mean is taken, so each replicate repeats the
            // observed computation step for step.
            resampleRows(lengths[i], random, resampled[i]);
            btjunkmean.row(g) = resampled[i].colwise().mean();
          }
          out(0) = traceCov(logLengths(btjunkmean), true);
        });
  };
  // One column per replicate, holding the trace.
  const Matrix values = runReplicates(nboots, 1, runSeed, make, progress);
  return summarised(traddist, values.col(0));
}

LengthDisparity bootstrapSizeMeanTrad(GroupsRef groups, std::span<const double> targets,
                                      const MatrixRef& trad, int nboots, std::uint64_t runSeed,
                                      const ReplicateProgress& progress) {
  checkGroupsForMeans(groups, "The size-corrected disparity of the lengths");
  checkSameLandmarks(groups);
  checkTargets(groups, targets);
  const auto count = static_cast<Eigen::Index>(groups.size());
  // L is the number of protocol rows, not anything derived from the data width.
  const Eigen::Index L = trad.rows();
  Matrix tmean(count, L);
  for (Eigen::Index g = 0; g < count; ++g) {
    const auto i = static_cast<std::size_t>(g);
    // The logs are taken for each specimen and then averaged. The dual version averages the raw
    // lengths and logs the means instead.
    tmean.row(g) = logLengths(sizeCorrectedLengths(groups[i], targets[i], trad)).colwise().mean();
  }
  // The divisor is count - 1 here, where bootstrapTradMeans uses count.
  const double tdist = traceCov(tmean, false);

  // Built once, outside the replicates. residual = prepared copies it into each statistic, so
  // every copy draws into its own Consensus buffers.
  const ResidualLengths prepared(groups, targets, trad);
  auto make = [&] {
    return ReplicateStatistic([count, residual = prepared, means = Matrix(count, L)](
                                  Random& random, Eigen::Ref<RowVector> out) mutable {
      for (Eigen::Index g = 0; g < count; ++g) {
        means.row(g) =
            logLengths(residual.draw(static_cast<std::size_t>(g), random)).colwise().mean();
      }
      // The replicate trace uses the same divisor as the observed one.
      out(0) = traceCov(means, false);
    });
  };
  const Matrix values = runReplicates(nboots, 1, runSeed, make, progress);
  return summarised(tdist, values.col(0));
}

DualLengthDisparity bootstrapDualSizeTrad(GroupsRef groups, std::span<const double> targets,
                                          const MatrixRef& trad, int nboots, std::uint64_t runSeed,
                                          const ReplicateProgress& progress) {
  checkGroupsForMeans(groups, "The dual size-corrected disparity of the lengths");
  checkSameLandmarks(groups);
  checkTargets(groups, targets);
  const auto count = static_cast<Eigen::Index>(groups.size());
  const Eigen::Index L = trad.rows();
  // Both disparities of one set of mean lengths (count x L).
  auto both = [](const Matrix& tmean, double& tdist, double& tdist2) {
    // tmean already holds mean lengths without the size column, so the log applies directly.
    tdist = traceCov(tmean.array().log().matrix(), false);
    // Each group mean is scaled to unit norm before the log. The individual specimens are not
    // scaled.
    tdist2 = traceCov(normScaled(tmean).array().log().matrix(), false);
  };
  Matrix tmean(count, L);
  for (Eigen::Index g = 0; g < count; ++g) {
    const auto i = static_cast<std::size_t>(g);
    // leftCols(L) drops the size column that ends the formed lengths.
    tmean.row(g) = sizeCorrectedLengths(groups[i], targets[i], trad).leftCols(L).colwise().mean();
  }
  DualLengthDisparity r;
  // The two observed values are written straight into the two results.
  both(tmean, r.sized.observed, r.normed.observed);

  const ResidualLengths prepared(groups, targets, trad);
  auto make = [&] {
    // both is copied into the statistic. out(0) and out(1) are the two entries of one replicate's
    // row.
    return ReplicateStatistic([count, L, both, residual = prepared, means = Matrix(count, L)](
                                  Random& random, Eigen::Ref<RowVector> out) mutable {
      for (Eigen::Index g = 0; g < count; ++g) {
        means.row(g) =
            residual.draw(static_cast<std::size_t>(g), random).leftCols(L).colwise().mean();
      }
      both(means, out(0), out(1));
    });
  };
  // Two columns per replicate, each summarised separately below.
  const Matrix values = runReplicates(nboots, 2, runSeed, make, progress);
  r.sized.summary = summariseReplicates(values.col(0));
  r.normed.summary = summariseReplicates(values.col(1));
  return r;
}

std::string tradMeansReport(const LengthDisparity& r) {
  return bootstrapReport(
      sprintf("Working with all Loaded Groups\n Traditional morphometrics measures  \n"
              "------------------- \n "),
      {"\n \n The trace of the variance/covariance matrix of the mean log length, The Foote "
       "Disparity, was \n  %3.5g \n ",
       "\n The 95 percent confidence interval for the Trace of this Disparity was  \n :  %2.4g "
       "to %2.4g \n \n",
       "\n The standard Error for the Trace of this Disparity was  \n :  %2.4g \n \n"},
      r.observed, r.summary);
}

std::string sizeMeanTradReport(const LengthDisparity& r) {
  return bootstrapReport(
      sprintf("Working with all Loaded Groups-Bootstrapped Size Correction,\nUsing Traditional "
              "Data  \n------------------- \n "),
      {"\n \n The trace of Cov(Log(lengths)), the Disparity, for group means was \n : %2.4g ",
       "\n\n The 95 percent confidence interval for this disparity over the %4i bootstraps was "
       "\n :  %2.4g to %2.4g \n \n",
       "\n\n The Standard Error of this disparity over the %4i bootstraps was \n :   %2.4g \n "
       "\n",
       true},
      r.observed, r.summary);
}

std::string dualSizeTradReport(const DualLengthDisparity& r) {
  // The interval text is shared by both halves of the dual report.
  const char* const range =
      "\n\n The 95 percent confidence interval for this disparity over the %4i bootstraps was "
      "\n :  %2.4g to %2.4g \n \n";
  const std::string first = bootstrapReport(
      sprintf("Working with all Loaded Groups-Bootstrapped Dual Size Correction,\nUsing "
              "Traditional Data, \nnormalized by sqrt summed squared lengths  \n"
              "------------------- \n "),
      {"\n \n The trace of Cov(Log(lengths))=Foote Disparity of Size Corrected variables \n : "
       "%2.4g ",
       range,
       "\n\n The Standard Error for this disparity over the %4i bootstraps was \n :  %2.4g  "
       "\n \n",
       true},
      r.sized.observed, r.sized.summary);
  // The second half passes an empty heading, so the normed results follow the sized ones under the
  // single heading of first.
  return strcat({
      first,
      bootstrapReport(
          "",
          {"\n \n In Dual standardization Process \n The trace of Cov(Log(lengths)) = Foote "
           "Disparity  \n : %2.4g ",
           range,
           "\n\n The Standard Error for this disparity over the %4i bootstraps was \n :   "
           "%2.4g \n \n",
           true},
          r.normed.observed, r.normed.summary),
  });
}

std::string formatLengthRows(const MatrixRef& rows) {
  std::string out;
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    // A matrix with no rows yields an empty string.
    for (Eigen::Index j = 0; j < rows.cols(); ++j) out += sprintf("%g ", {rows(i, j)});
    out += " \n";
  }
  return out;
}

ReplicatePanels lengthDisparityReplicates(const LengthDisparity& r, bool sizeCorrected) {
  ReplicatePanels out;
  // sizeCorrected changes only the title; the panel is built the same way.
  out.run = std::string(sizeCorrected ? "Size-corrected disparity" : "Disparity") +
            " of the group means of lengths, " + std::to_string(r.summary.replicates) +
            " bootstraps";
  out.panels.push_back(replicatePanel("Disparity (trace of the covariance)", r.summary.values,
                                      r.observed, r.summary.lower, r.summary.upper));
  return out;
}

ReplicatePanels dualLengthReplicates(const DualLengthDisparity& r) {
  ReplicatePanels out;
  // Both panels come from one run, so the replicate count of sized serves for the title.
  out.run = "Dual size-corrected disparity of the group means of lengths, " +
            std::to_string(r.sized.summary.replicates) + " bootstraps";
  for (const auto& [quantity, d] :
       {std::pair<const char*, const LengthDisparity*>{"Size-corrected lengths", &r.sized},
        {"Lengths over their norm", &r.normed}}) {
    out.panels.push_back(replicatePanel(quantity, d->summary.values, d->observed, d->summary.lower,
                                        d->summary.upper));
  }
  return out;
}

}  // namespace morvane
