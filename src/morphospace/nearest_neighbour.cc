// SPDX-License-Identifier: GPL-3.0-or-later
#include "morphospace/nearest_neighbour.h"

#include <cmath>
#include <limits>
#include <string>

#include "geometry/distance.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The runtime's min: NaN only when every value is NaN.
void keepSmaller(double& current, double d) {
  // Since comparisons with NaN are false, a NaN d never replaces a number, while a NaN current
  // takes any d. So NaN, 3, NaN, 2 ends at 2.
  if (std::isnan(current) || d < current) current = d;
}

// The spread between the largest and smallest entry; it is zero for a single entry.
double rangeOf(const RowVector& v) { return v.maxCoeff() - v.minCoeff(); }

// replicateStdev takes a column, hence the transpose.
double stdevOf(const RowVector& v) { return replicateStdev(v.transpose()); }

}  // namespace

void nndistInto(const MatrixRef& xdata, const MatrixRef& ydata, bool xself, NNWorkspace& work,
                RowVector& y) {
  const Eigen::Index m = xdata.rows();
  if (m < 2) {
    throw Error("Nearest-neighbour distances need at least two configurations, got " +
                std::to_string(m));
  }
  // Every entry starts as NaN, so the first distance kept for each row is taken unconditionally by
  // keepSmaller.
  y.setConstant(m, std::numeric_limits<double>::quiet_NaN());
  // With xself, ydata is ignored and each row's nearest neighbour is sought among the other rows
  // of xdata.
  if (xself) {
    // For m = 4, the loop compares row 0 with rows 1 to 3, row 1 with rows 2 and 3, and row 2 with
    // row 3. That is six pairs, each updating both of its rows, so every row's minimum covers all
    // other rows and never itself.
    for (Eigen::Index i = 0; i + 1 < m; ++i) {
      // Rows i+1 .. m fitted onto row i: each pair once, stored for both.
      fullpdistInto(xdata.row(i), xdata.bottomRows(m - 1 - i), work.fitted, work.d);
      // work.d(t) is the distance between row i and row i + 1 + t.
      for (Eigen::Index t = 0; t < work.d.size(); ++t) {
        keepSmaller(y(i), work.d(t));
        keepSmaller(y(i + 1 + t), work.d(t));
      }
    }
    return;
  }
  // Only the first m - 1 rows of ydata are used; extra rows are allowed and ignored.
  if (ydata.rows() < m - 1 || ydata.cols() != xdata.cols()) {
    throw Error("Nearest-neighbour distances to another set need at least " +
                std::to_string(m - 1) + " rows of " + std::to_string(xdata.cols()) +
                " numbers, got " + std::to_string(ydata.rows()) + " of " +
                std::to_string(ydata.cols()));
  }
  // m - 1 neighbours matches the simulated sets NNReplicate draws, which have one row fewer than
  // the observed points.
  const auto neighbours = ydata.topRows(m - 1);
  for (Eigen::Index i = 0; i < m; ++i) {
    fullpdistInto(xdata.row(i), neighbours, work.fitted, work.d);
    // Here each row of xdata keeps its minimum over all the neighbour rows.
    for (Eigen::Index t = 0; t < work.d.size(); ++t) keepSmaller(y(i), work.d(t));
  }
}

RowVector nndist(const MatrixRef& xdata, const MatrixRef& ydata, bool xself) {
  // A fresh workspace for a single call; NNReplicate keeps its own workspace across replicates
  // instead.
  NNWorkspace work;
  RowVector y;
  nndistInto(xdata, ydata, xself, work, y);
  return y;
}

NNModel nnModel(const MatrixRef& points, bool sadler) {
  if (points.rows() < 2) {
    throw Error("The nearest-neighbour model needs at least two points, got " +
                std::to_string(points.rows()));
  }
  constexpr double kSqrt3 = 1.7320508075688772;
  NNModel model;
  // For example, take a column with min 2 and max 8 in data of nj = 4 columns. Then truejmin = (8
  // - 8)/3 = 0 and truejmax = (32 - 2)/3 = 10, giving a mean of 5 and sdj = 10/sqrt(12), about
  // 2.887.
  if (sadler) {
    // Range-corrected limits: the observed range widened by one nj-th of
    // itself on each side, nj the number of columns.
    const double nj = static_cast<double>(points.cols());
    const RowVector tjmin = points.colwise().minCoeff();
    const RowVector tjmax = points.colwise().maxCoeff();
    const RowVector truejmin = (nj * tjmin - tjmax) / (nj - 1.0);
    const RowVector truejmax = (nj * tjmax - tjmin) / (nj - 1.0);
    model.meanj = truejmin + 0.5 * (truejmax - truejmin);
    // This is the standard deviation of a uniform distribution over the widened range, (max -
    // min)/sqrt(12).
    model.sdj = ((truejmax - truejmin).array().square() / 12.0).sqrt().matrix();
  } else {
    model.meanj = mean(points);
    model.sdj = stdev(points);
  }
  // mean ± sqrt(3)·sd bounds a uniform distribution with that mean and sd. For Sadler limits this
  // gives back truejmin and truejmax (5 - 1.732 × 2.887 ≈ 0).
  model.simjmin = model.meanj - kSqrt3 * model.sdj;
  const RowVector simjmax = model.meanj + kSqrt3 * model.sdj;
  model.simjrange = simjmax - model.simjmin;
  return model;
}

void drawNNSet(const NNModel& model, bool gaussian, Random& random, Matrix& nndata) {
  const Eigen::Index nj = nndata.cols();
  if (model.meanj.size() != nj) {
    throw Error("A simulated set needs as many columns as the model, " +
                std::to_string(model.meanj.size()) + ", got " + std::to_string(nj));
  }
  // Every entry is drawn independently for its column: normal with meanj and sdj, or uniform over
  // simjmin to simjmin + simjrange. The number of rows is whatever nndata was sized to.
  for (Eigen::Index j = 0; j < nndata.rows(); ++j) {
    for (Eigen::Index k = 0; k < nj; ++k) {
      nndata(j, k) = gaussian ? model.meanj(k) + model.sdj(k) * random.normal()
                              : model.simjmin(k) + model.simjrange(k) * random.uniform();
    }
  }
}

int nnLowerPosition(int n) {
  // Positions are 1-based and the lower one is never below 1. For n = 100 they are 3 and 98; for n
  // = 10 they are 1 and 10.
  const int p = static_cast<int>(std::ceil(0.025 * n));
  return p < 1 ? 1 : p;
}
int nnUpperPosition(int n) { return static_cast<int>(std::ceil(0.975 * n)); }

namespace {

// One simulation: a set of m - 1 random points, the NN distance of every
// observed point to it, and the four values of the simulation.
class NNReplicate {
 public:
  // thesedist is held by reference and fitOnto by pointer, so both must outlive the replicate.
  // nndata_ is sized once, to one row fewer than points.
  NNReplicate(const MatrixRef& points, const RowVector& thesedist, NNModel model,
              const RowVector* fitOnto, bool gaussian)
      : points_(points),
        thesedist_(thesedist),
        model_(std::move(model)),
        fitOnto_(fitOnto),
        gaussian_(gaussian),
        nndata_(points.rows() - 1, points.cols()) {}

  // Each call draws a set, superimposes it onto fitOnto if one is given, and takes every observed
  // point's distance to it. It then writes four statistics: the mean, pmean, the range and the
  // standard deviation.
  void operator()(Random& random, Eigen::Ref<RowVector> out) {
    drawNNSet(model_, gaussian_, random, nndata_);
    // The superimposed set overwrites nndata_ in place.
    if (fitOnto_ != nullptr) getpsupInto(nndata_, *fitOnto_, nndata_);
    nndistInto(points_, nndata_, false, work_, rdist_);
    out(0) = rdist_.mean();
    // pmean is the mean over points of (observed - simulated)/simulated. For instance, an observed
    // distance of 2 against a simulated 4 contributes -0.5.
    out(1) = ((thesedist_ - rdist_).array() / rdist_.array()).mean();
    out(2) = rangeOf(rdist_);
    out(3) = stdevOf(rdist_);
  }

 private:
  MatrixRef points_;
  const RowVector& thesedist_;
  NNModel model_;
  const RowVector* fitOnto_;
  bool gaussian_;
  Matrix nndata_;
  NNWorkspace work_;
  RowVector rdist_;
};

}  // namespace

NNSimulation simulateNearestNeighbours(const MatrixRef& points, const RowVector* fitOnto,
                                       NNOptions options, int nboots, std::uint64_t runSeed,
                                       const ReplicateProgress& progress) {
  if (points.rows() < 2) {
    throw Error("The nearest-neighbour model needs at least two points, got " +
                std::to_string(points.rows()));
  }
  NNSimulation r;
  r.options = options;
  r.nboots = nboots;
  // These are the observed distances, each point to its nearest other point.
  const RowVector thesedist = nndist(points, points, true);
  r.orignn = thesedist.mean();
  r.orrange = rangeOf(thesedist);
  r.obstd = stdevOf(thesedist);

  NNReplicate replicate(points, thesedist, nnModel(points, options.sadler), fitOnto,
                        options.gaussian);
  const Matrix values = runReplicates(
      nboots, 4, runSeed, [&replicate] { return ReplicateStatistic(replicate); }, progress);
  // nnord counts simulations whose mean distance is strictly below the observed one; ties are not
  // counted.
  for (Eigen::Index i = 0; i < values.rows(); ++i) {
    if (values(i, 0) < r.orignn) ++r.nnord;
  }
  // Each statistic is sorted ascending, so the lower and upper positions pick its 2.5% and 97.5%
  // order statistics.
  r.bsnn = sortAscending(values.col(0));
  r.pmean = sortAscending(values.col(1));
  r.borange = sortAscending(values.col(2));
  r.bostd = sortAscending(values.col(3));
  // Both positions are computed from nboots.
  r.lower = nnLowerPosition(nboots);
  r.upper = nnUpperPosition(nboots);
  return r;
}

// ---- reports ---------------------------------------------------------------

namespace {

// The lines in which the three reports differ; nullptr where a report has no
// such line.
struct NNFormats {
  const char* gaussianRange;
  const char* gaussianError;
  const char* uniformRange;
  const char* uniformError;
  const char* pmeanError;
  const char* rangeError;
  const char* stdevRange;
  const char* stdevError;
};

std::string nnReport(const NNFormats& f, const NNSimulation& r, std::string head) {
  // at takes 1-based positions, as nnLowerPosition and nnUpperPosition give them.
  auto at = [](const ColVector& v, int position) { return v(position - 1); };
  const bool g = r.options.gaussian;
  std::vector<std::string> pieces = {
      std::move(head),
      sprintf("\n\nMean Nearest Neighbor Distance: %2.4g", {r.orignn}),
      sprintf(g ? f.gaussianRange : f.uniformRange, {at(r.bsnn, r.lower), at(r.bsnn, r.upper)}),
      sprintf(g ? f.gaussianError : f.uniformError, {replicateStdev(r.bsnn)}),
      sprintf("\n\nNumber of simulations : %i", {r.nboots}),
      sprintf("\n\n%i Simulations had smaller mean NN distance", {r.nnord}),
      sprintf(r.options.sadler ? "\n\nUsed Sadler-style range estimates"
                               : "\n\nUsed Normal-Gaussian range estimates"),
      sprintf("\n\nThe average pmean was %1.4g with range %1.4g to %1.4g",
              {r.pmean.mean(), at(r.pmean, r.lower), at(r.pmean, r.upper)}),
  };
  // Only the Foote report passes a pmean standard-error line; the other two pass nullptr and omit
  // it.
  if (f.pmeanError != nullptr) pieces.push_back(sprintf(f.pmeanError, {replicateStdev(r.pmean)}));
  pieces.push_back(sprintf("\n\nVariance Measures of NN distances"));
  pieces.push_back(sprintf("\n\nThe observed Range in NN dist was %1.4g", {r.orrange}));
  pieces.push_back(sprintf("\nThe 95p range of Range over MC was %1.4g to %1.4g",
                           {at(r.borange, r.lower), at(r.borange, r.upper)}));
  pieces.push_back(sprintf(f.rangeError, {replicateStdev(r.borange)}));
  pieces.push_back(sprintf("\n\nThe observed standard deviation in NN dist was %1.4g", {r.obstd}));
  pieces.push_back(sprintf(f.stdevRange, {at(r.bostd, r.lower), at(r.bostd, r.upper)}));
  pieces.push_back(sprintf(f.stdevError, {replicateStdev(r.bostd)}));
  return strcat(pieces);
}

}  // namespace

std::string footeNNReport(const NNSimulation& r) {
  return nnReport(
      {"\n\nGaussian Model Range 95p %2.4g to %2.4g", "\nStandard Error in Gaussian Model %2.4g ",
       "\n\nUniform Model Range 95p %2.4g to %2.4g", "\nStandard Error in Uniform Model %2.4g",
       "\nThe Standard error in pmean was %1.4f", "\nThe Standard Error in Range was %1.4g",
       "\nThe 95p range of St deviation in NN was %1.4f to %1.4g",
       "\nThe Standard Error of St deviatin in NN was %1.4g"},
      r, sprintf("Using the Foote (1990) Morphospace model"));
}

std::string footeNNWithinReport(const NNSimulation& r, int n) {
  return nnReport(
      {"\n\nGaussian Model 95p Range %2.4g to %2.4g", "\n\nGaussian Model, Standard Error %2.4g",
       "\n\nUniform Model 95p Range %2.4g to %2.4g", "\n\nUniform Model, Standard Error %2.4g",
       nullptr, "\nThe Standare Error of NN Range over MC %1.4g",
       "\nThe 95p range of St deviation in NN was %1.4g to %1.4g",
       "\nThe Standard Error in the St deviation in NN was %1.4g"},
      r, sprintf("Using the Foote (1990) Morphospace model, within Group %i", {n}));
}

std::string footeNNSizeReport(const NNSimulation& r) {
  return nnReport({"\n\nGaussian 95p Model Range %2.4g to %2.4g",
                   "\n\nGaussian, Standard Error %2.4g", "\n\nUniform Model Range %2.4g to %2.4g",
                   "\n\nUniform, Standard Error %2.4g", nullptr,
                   "\nThe Standard Error in Range over MC was %1.4g",
                   "\nThe 95p range of St deviation in NN was %1.4g to %1.4g",
                   "\nThe Standard Error in St deviation in NN was %1.4g"},
                  r, sprintf("Using the Foote (1990) Morphospace model, Size standardized"));
}

ReplicatePanels nearestNeighbourReplicates(const NNSimulation& r, const std::string& what) {
  ReplicatePanels out;
  out.run = std::string("Nearest-neighbour model of ") + what + " (" +
            (r.options.gaussian ? "Gaussian" : "uniform") + "), " + std::to_string(r.nboots) +
            " simulations";
  auto panel = [&r, &out](const char* quantity, const ColVector& values, double reported) {
    // The interval is drawn only when both 1-based positions fall within the values; otherwise,
    // for example with no values at all, both bounds are kNone.
    const bool ranged = r.lower >= 1 && r.upper <= values.size() && r.lower <= r.upper;
    out.panels.push_back(replicatePanel(quantity, values, reported,
                                        ranged ? values(r.lower - 1) : ReplicatePanel::kNone,
                                        ranged ? values(r.upper - 1) : ReplicatePanel::kNone));
  };
  panel("Mean nearest-neighbour distance", r.bsnn, r.orignn);
  // There is no observed pmean, so the reported value is the mean of the replicates, or kNone when
  // there are none.
  panel("Mean relative excess (pmean)", r.pmean,
        r.pmean.size() > 0 ? r.pmean.mean() : ReplicatePanel::kNone);
  panel("Range of nearest-neighbour distances", r.borange, r.orrange);
  panel("St. deviation of nearest-neighbour distances", r.bostd, r.obstd);
  return out;
}

}  // namespace morvane
