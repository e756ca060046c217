// SPDX-License-Identifier: GPL-3.0-or-later
#include "splines/missing_landmarks.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/dense.h"
#include "platform/error.h"
#include "splines/thin_plate_spline.h"

namespace morvane {
namespace {

using Point = std::complex<double>;

Eigen::Index landmarkCount(Eigen::Index width, const char* what) {
  if (width % 2 == 0 || width < 7) {
    throw Error(std::string(what) +
                " needs rows of at least three landmarks and the size "
                "column (an odd width from 7); got width " +
                std::to_string(width));
  }
  return (width - 1) / 2;
}

Point landmark(const RowRef& row, Eigen::Index i) { return {row(2 * i), row(2 * i + 1)}; }

bool isMissing(const RowRef& row, Eigen::Index i) {
  return std::isnan(row(2 * i)) || std::isnan(row(2 * i + 1));
}

// The similarity p -> z (p - from) + to that brings the points a closest to
// the points b in the least-squares sense (no reflection).
struct Similarity {
  Point z{1.0, 0.0};
  Point from;
  Point to;
  Point operator()(Point p) const { return z * (p - from) + to; }
  Point inverse(Point q) const { return (q - to) / z + from; }
};

Similarity fitSimilarity(const std::vector<Point>& a, const std::vector<Point>& b) {
  Similarity s;
  const double n = static_cast<double>(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    s.from += a[i] / n;
    s.to += b[i] / n;
  }
  Point cross;
  double spread = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    cross += std::conj(a[i] - s.from) * (b[i] - s.to);
    spread += std::norm(a[i] - s.from);
  }
  if (!(spread > 0.0)) throw Error("The known landmarks of a specimen all coincide");
  s.z = cross / spread;
  return s;
}

// The landmarks (0-based) of row that are known and that are missing.
void splitLandmarks(const RowRef& row, Eigen::Index k, std::vector<Eigen::Index>& known,
                    std::vector<Eigen::Index>& missing) {
  known.clear();
  missing.clear();
  for (Eigen::Index i = 0; i < k; ++i) (isMissing(row, i) ? missing : known).push_back(i);
}

void requireThreeKnown(const std::vector<Eigen::Index>& known) {
  if (known.size() < 3) {
    throw Error("A specimen needs at least three known landmarks for its missing ones to be "
                "estimated; it has " +
                std::to_string(known.size()));
  }
}

}  // namespace

RowVector fullProcrustesMean(const MatrixRef& complete) {
  const Eigen::Index k = landmarkCount(complete.cols(), "The full Procrustes mean");
  if (complete.rows() < 1) throw Error("The full Procrustes mean needs at least one specimen");
  Eigen::MatrixXcd S = Eigen::MatrixXcd::Zero(k, k);
  Eigen::VectorXcd z(k);
  for (Eigen::Index r = 0; r < complete.rows(); ++r) {
    for (Eigen::Index i = 0; i < k; ++i) z(i) = landmark(complete.row(r), i);
    z.array() -= z.mean();
    const double size = z.squaredNorm();
    if (!(size > 0.0) || !std::isfinite(size)) {
      throw Error("A specimen of the full Procrustes mean has all its landmarks in one place or "
                  "one missing");
    }
    S.noalias() += z * z.adjoint() / size;
  }
  // The eigenvector of the largest eigenvalue is the mean. Its phase is free;
  // it is turned so that its first landmark lies on the positive x axis, or,
  // when that one is at the centre, its first landmark off it.
  Eigen::VectorXcd mean = dominantEigenvector(S);
  for (Eigen::Index i = 0; i < k; ++i) {
    if (std::abs(mean(i)) > 1e-8) {
      mean *= std::conj(mean(i)) / std::abs(mean(i));
      break;
    }
  }
  RowVector out = RowVector::Zero(2 * k + 1);
  for (Eigen::Index i = 0; i < k; ++i) {
    out(2 * i) = mean(i).real();
    out(2 * i + 1) = mean(i).imag();
  }
  return out;
}

std::string estimationMethodName(EstimationMethod method) {
  return method == EstimationMethod::Regression ? "regression" : "thin-plate spline";
}

EstimationMethod estimationMethodNamed(const std::string& name) {
  for (const EstimationMethod m :
       {EstimationMethod::ThinPlateSpline, EstimationMethod::Regression}) {
    if (estimationMethodName(m) == name) return m;
  }
  throw Error("No method of estimating missing landmarks is called \"" + name + "\"");
}

std::string landmarkList(const std::vector<int>& landmarks) {
  std::string list;
  for (const int i : landmarks) list += (list.empty() ? "" : ", ") + std::to_string(i);
  return list;
}

std::vector<int> missingLandmarks(const RowRef& specimen) {
  std::vector<int> out;
  for (Eigen::Index i = 0; 2 * i + 1 < specimen.size(); ++i) {
    if (isMissing(specimen, i)) out.push_back(static_cast<int>(i + 1));
  }
  return out;
}

RowVector estimateBySpline(const RowRef& specimen, const RowRef& reference) {
  const Eigen::Index k = landmarkCount(specimen.size(), "The spline estimate");
  if (reference.size() != specimen.size()) {
    throw Error("The spline's reference has " + std::to_string(reference.size()) +
                " columns where the specimen has " + std::to_string(specimen.size()));
  }
  if (!missingLandmarks(reference).empty()) {
    throw Error("The spline's reference has a missing landmark");
  }
  std::vector<Eigen::Index> known, missing;
  splitLandmarks(specimen, k, known, missing);
  RowVector out = specimen;
  if (missing.empty()) return out;
  requireThreeKnown(known);

  // The reference fitted onto the specimen by the known landmarks.
  std::vector<Point> from, to;
  for (const Eigen::Index i : known) {
    from.push_back(landmark(reference, i));
    to.push_back(landmark(specimen, i));
  }
  const Similarity fit = fitSimilarity(from, to);
  const auto n = static_cast<Eigen::Index>(known.size());
  Landmarks source(2, n);
  for (Eigen::Index j = 0; j < n; ++j) {
    const Point p = fit(from[static_cast<std::size_t>(j)]);
    source(0, j) = p.real();
    source(1, j) = p.imag();
  }
  // The spline through the known landmarks, for x and for y at once. L is
  // symmetric and, for landmarks apart, well conditioned: partial pivoting is
  // enough.
  Landmarks target(2, n);
  for (Eigen::Index j = 0; j < n; ++j) {
    target(0, j) = to[static_cast<std::size_t>(j)].real();
    target(1, j) = to[static_cast<std::size_t>(j)].imag();
  }
  const SplineInterpolant spline(source, target, SplineSolve::PartialPivoting);
  for (const Eigen::Index m : missing) {
    const Point p = fit(landmark(reference, m));
    const Eigen::Vector2d value = spline(Eigen::Vector2d(p.real(), p.imag()));
    out(2 * m) = value.x();
    out(2 * m + 1) = value.y();
  }
  return out;
}

// ---- regression -------------------------------------------------------------

// Least squares with an intercept is the regression on the centred
// coordinates: with C the cross-products of the superimposed complete
// specimens about their mean c, the slopes for a pattern of known landmarks K
// and missing M are C[K,K]^+ C[K,M], and the prediction c[M] + (x - c[K])
// slopes. C is formed once, so a pattern costs a solve of its own size,
// however many specimens there are. C[K,K] is singular when one landmark is
// missing (the superimposition ties the coordinates together); the
// minimum-norm slopes then give the one prediction every least-squares
// solution gives, since the fitted specimen lies in the same subspace.
// The slopes solve C[K,K] B = C[K,M] (solveSemidefinite): by LDLT when
// C[K,K] is clearly of full rank, as it is when two or more landmarks are
// missing; otherwise the minimum-norm solution.

struct RegressionEstimator::Model {
  Eigen::Index k = 0;
  Eigen::Index specimens = 0;
  std::vector<Point> mean;  // mu, centred, unit size
  Eigen::VectorXd centre;   // 2k: the superimposed specimens' mean coordinates
  Eigen::MatrixXd cross;    // 2k x 2k: their cross-products about it
  // The slopes solved for each pattern of missing landmarks: (2 known) x (2
  // missing).
  mutable std::mutex lock;
  mutable std::map<std::vector<bool>, Eigen::MatrixXd> solved;
};

RegressionEstimator::RegressionEstimator(const MatrixRef& complete)
    : RegressionEstimator(complete, RowVector()) {}

RegressionEstimator::RegressionEstimator(const MatrixRef& complete, const RowRef& mean)
    : model_(new Model) {
  Model& m = *model_;
  m.k = landmarkCount(complete.cols(), "The regression estimate");
  if (complete.rows() < 2) {
    throw Error("The regression estimate needs at least two complete specimens; got " +
                std::to_string(complete.rows()));
  }
  for (Eigen::Index r = 0; r < complete.rows(); ++r) {
    if (complete.row(r).hasNaN()) {
      throw Error("The regression estimate was given an incomplete specimen as complete");
    }
  }
  const RowVector mu = mean.size() == complete.cols() ? RowVector(mean)
                                                      : fullProcrustesMean(complete);
  for (Eigen::Index i = 0; i < m.k; ++i) m.mean.push_back(landmark(mu, i));
  Eigen::MatrixXd fitted(complete.rows(), 2 * m.k);
  std::vector<Point> p(static_cast<std::size_t>(m.k));
  for (Eigen::Index r = 0; r < complete.rows(); ++r) {
    Point centre;
    for (Eigen::Index i = 0; i < m.k; ++i) {
      p[std::size_t(i)] = landmark(complete.row(r), i);
      centre += p[std::size_t(i)] / static_cast<double>(m.k);
    }
    double size = 0.0;
    Point cross;
    for (Eigen::Index i = 0; i < m.k; ++i) {
      p[std::size_t(i)] -= centre;
      size += std::norm(p[std::size_t(i)]);
      cross += std::conj(p[std::size_t(i)]) * m.mean[std::size_t(i)];
    }
    size = std::sqrt(size);
    if (!(size > 0.0) || std::abs(cross) == 0.0) {
      throw Error("A complete specimen of the regression has all its landmarks in one place");
    }
    const Point turn = cross / std::abs(cross);  // the rotation alone
    for (Point& q : p) q = q * turn / size;
    for (Eigen::Index i = 0; i < m.k; ++i) {
      fitted(r, 2 * i) = p[std::size_t(i)].real();
      fitted(r, 2 * i + 1) = p[std::size_t(i)].imag();
    }
  }
  m.specimens = complete.rows();
  m.centre = fitted.colwise().mean().transpose();
  fitted.rowwise() -= m.centre.transpose();
  m.cross = fitted.transpose() * fitted;
}

RegressionEstimator::~RegressionEstimator() = default;
RegressionEstimator::RegressionEstimator(RegressionEstimator&&) noexcept = default;
RegressionEstimator& RegressionEstimator::operator=(RegressionEstimator&&) noexcept = default;

RowVector RegressionEstimator::estimate(const RowRef& specimen) const {
  const Model& m = *model_;
  if (specimen.size() != 2 * m.k + 1) {
    throw Error("The specimen has " + std::to_string(specimen.size()) +
                " columns where the complete specimens of the regression have " +
                std::to_string(2 * m.k + 1));
  }
  std::vector<Eigen::Index> known, missing;
  splitLandmarks(specimen, m.k, known, missing);
  RowVector out = specimen;
  if (missing.empty()) return out;
  requireThreeKnown(known);
  const Eigen::Index n = m.specimens;
  const auto coefficientCount = static_cast<Eigen::Index>(2 * known.size() + 1);
  if (n <= coefficientCount) {
    throw Error("The regression estimate from " + std::to_string(known.size()) +
                " known landmarks has " + std::to_string(coefficientCount) +
                " coefficients and needs more complete specimens than that; there are " +
                std::to_string(n));
  }

  std::vector<bool> pattern(static_cast<std::size_t>(m.k), false);
  for (const Eigen::Index i : missing) pattern[static_cast<std::size_t>(i)] = true;
  Eigen::MatrixXd coefficients;
  {
    const std::lock_guard<std::mutex> hold(m.lock);
    auto found = m.solved.find(pattern);
    if (found == m.solved.end()) {
      std::vector<Eigen::Index> k2, m2;  // the coordinates of the known and the missing
      for (const Eigen::Index i : known) k2.insert(k2.end(), {2 * i, 2 * i + 1});
      for (const Eigen::Index i : missing) m2.insert(m2.end(), {2 * i, 2 * i + 1});
      const Eigen::MatrixXd kk = m.cross(k2, k2);
      const Eigen::MatrixXd km = m.cross(k2, m2);
      found = m.solved.emplace(pattern, solveSemidefinite(kk, km)).first;
    }
    coefficients = found->second;
  }

  // The specimen fitted onto mu by its known landmarks.
  std::vector<Point> from, to;
  for (const Eigen::Index i : known) {
    from.push_back(landmark(specimen, i));
    to.push_back(m.mean[static_cast<std::size_t>(i)]);
  }
  const Similarity fit = fitSimilarity(from, to);
  Eigen::RowVectorXd predictors(static_cast<Eigen::Index>(2 * known.size()));
  for (std::size_t j = 0; j < known.size(); ++j) {
    const Point q = fit(from[j]);
    const Eigen::Index i = known[j];
    predictors(Eigen::Index(2 * j)) = q.real() - m.centre(2 * i);
    predictors(Eigen::Index(2 * j + 1)) = q.imag() - m.centre(2 * i + 1);
  }
  Eigen::RowVectorXd predicted = predictors * coefficients;
  for (std::size_t j = 0; j < missing.size(); ++j) {
    predicted(Eigen::Index(2 * j)) += m.centre(2 * missing[j]);
    predicted(Eigen::Index(2 * j + 1)) += m.centre(2 * missing[j] + 1);
  }
  for (std::size_t j = 0; j < missing.size(); ++j) {
    const Point p =
        fit.inverse({predicted(Eigen::Index(2 * j)), predicted(Eigen::Index(2 * j + 1))});
    out(2 * missing[j]) = p.real();
    out(2 * missing[j] + 1) = p.imag();
  }
  return out;
}

// ---- a group ----------------------------------------------------------------

CompletedGroup completeGroup(const MatrixRef& group, EstimationMethod method,
                             const MatrixRef& pooled, const std::string& name) {
  CompletedGroup out;
  out.rows = group;
  out.estimated.resize(static_cast<std::size_t>(group.rows()));
  const Eigen::Index k = landmarkCount(group.cols(), "Estimating missing landmarks");
  std::vector<Eigen::Index> complete;
  std::vector<int> missingIn(static_cast<std::size_t>(k), 0);
  for (Eigen::Index r = 0; r < group.rows(); ++r) {
    std::vector<int>& missing = out.estimated[static_cast<std::size_t>(r)];
    missing = missingLandmarks(group.row(r));
    if (missing.empty()) {
      complete.push_back(r);
      continue;
    }
    if (k - static_cast<Eigen::Index>(missing.size()) < 3) {
      throw Error("The file " + name + ": specimen " + std::to_string(r + 1) +
                  " has fewer than three known landmarks (missing: " + landmarkList(missing) +
                  "), too few to estimate the others");
    }
    for (const int i : missing) ++missingIn[static_cast<std::size_t>(i - 1)];
    ++out.incompleteSpecimens;
    out.estimatedCount += static_cast<int>(missing.size());
  }
  if (out.incompleteSpecimens == 0) return out;
  for (Eigen::Index i = 0; i < k; ++i) {
    if (missingIn[static_cast<std::size_t>(i)] == group.rows()) {
      throw Error("The file " + name + ": landmark " + std::to_string(i + 1) +
                  " is missing in every specimen");
    }
  }

  Matrix reference;
  if (complete.size() >= 2) {
    reference.resize(static_cast<Eigen::Index>(complete.size()), group.cols());
    for (std::size_t j = 0; j < complete.size(); ++j) {
      reference.row(static_cast<Eigen::Index>(j)) = group.row(complete[j]);
    }
  } else if (pooled.rows() >= 2) {
    if (pooled.cols() != group.cols()) {
      throw Error("The file " + name + " has " + std::to_string(group.cols()) +
                  " columns where the other groups have " + std::to_string(pooled.cols()));
    }
    reference = pooled;
    out.pooledReference = true;
  } else {
    throw Error("The file " + name +
                " has fewer than two complete specimens, and so have all "
                "groups together: its missing landmarks cannot be estimated");
  }

  if (method == EstimationMethod::ThinPlateSpline) {
    const RowVector consensus = fullProcrustesMean(reference);
    for (Eigen::Index r = 0; r < group.rows(); ++r) {
      if (out.estimated[static_cast<std::size_t>(r)].empty()) continue;
      out.rows.row(r) = estimateBySpline(group.row(r), consensus);
    }
  } else {
    const RegressionEstimator regression(reference);
    for (Eigen::Index r = 0; r < group.rows(); ++r) {
      if (out.estimated[static_cast<std::size_t>(r)].empty()) continue;
      try {
        out.rows.row(r) = regression.estimate(group.row(r));
      } catch (const Error& e) {
        throw Error("The file " + name + ", specimen " + std::to_string(r + 1) + ": " + e.what());
      }
    }
  }
  return out;
}

// ---- again in every replicate -------------------------------------------

namespace {

struct LoadEstimates {
  Matrix group;
  std::vector<std::vector<int>> estimated;
  std::vector<EstimationMethod> method;  // per specimen
  // Column r: complete specimen r centred and of unit size, as complex
  // landmarks (zero for an incomplete one); and the full Procrustes mean of
  // all complete specimens, where each replicate's mean starts from.
  Eigen::MatrixXcd unit;
  Eigen::VectorXcd start;

  bool complete(Eigen::Index r) const { return estimated[static_cast<std::size_t>(r)].empty(); }
};

// The full Procrustes mean of the complete specimens among from (with their
// repeats), as the dominant eigenvector of the sum of u u* by power
// iteration from the load's mean: the shapes lie close together, so the two
// largest eigenvalues differ by about the shapes' spread and a few steps
// settle it to the last digits. None when it has not settled.
std::optional<RowVector> replicateMean(const LoadEstimates& d, std::span<const Eigen::Index> from) {
  const Eigen::Index k = d.unit.rows();
  // Each complete specimen once, weighed by how often it was drawn.
  std::vector<Eigen::Index> sorted;
  for (const Eigen::Index r : from) {
    if (d.complete(r)) sorted.push_back(r);
  }
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<Eigen::Index, double>> drawn;
  for (const Eigen::Index r : sorted) {
    if (drawn.empty() || drawn.back().first != r) {
      drawn.emplace_back(r, 1.0);
    } else {
      drawn.back().second += 1.0;
    }
  }
  Eigen::VectorXcd v = d.start;
  Eigen::VectorXcd w(k);
  for (int step = 0; step < 200; ++step) {
    w.setZero();
    for (const auto& [r, times] : drawn) {
      w.noalias() += d.unit.col(r) * (times * d.unit.col(r).dot(v));
    }
    const std::complex<double> along = v.dot(w);
    if (!(std::abs(along) > 0.0)) return std::nullopt;
    w *= std::conj(along) / std::abs(along) / w.norm();  // unit, in phase with v
    const double moved = (w - v).norm();
    v.swap(w);
    if (moved < 1e-14) {
      RowVector out = RowVector::Zero(2 * k + 1);
      for (Eigen::Index i = 0; i < k; ++i) {
        out(2 * i) = v(i).real();
        out(2 * i + 1) = v(i).imag();
      }
      return out;
    }
  }
  return std::nullopt;
}

void estimateAgain(const LoadEstimates& d, std::span<const Eigen::Index> from,
                   std::span<const Eigen::Index> drawn, Matrix& rows) {
  Eigen::Index complete = 0;
  for (const Eigen::Index r : from) complete += d.complete(r) ? 1 : 0;
  if (complete < 2) return;
  const auto reference = [&] {
    Matrix rows(complete, d.group.cols());
    Eigen::Index j = 0;
    for (const Eigen::Index r : from) {
      if (d.complete(r)) rows.row(j++) = d.group.row(r);
    }
    return rows;
  };
  // The methods the drawn specimens need, each prepared once; a method the
  // drawn complete specimens are too few for leaves its specimens' load
  // estimates standing.
  bool spline = false, regress = false;
  for (const Eigen::Index r : drawn) {
    if (d.complete(r)) continue;
    const bool byRegression = d.method[static_cast<std::size_t>(r)] == EstimationMethod::Regression;
    (byRegression ? regress : spline) = true;
  }
  if (!spline && !regress) return;
  const std::optional<RowVector> settled = replicateMean(d, from);
  std::optional<RowVector> mean;
  std::optional<RegressionEstimator> regression;
  try {
    if (spline) mean = settled ? *settled : fullProcrustesMean(reference());
  } catch (const Error&) {
    // No mean of these specimens: the spline's specimens keep the load's.
  }
  try {
    if (regress) regression.emplace(reference(), settled ? *settled : RowVector());
  } catch (const Error&) {
    // No regression of these specimens: its specimens keep the load's.
  }
  // The incomplete specimens drawn, by specimen: the first row of each is
  // estimated, its repeats copy it.
  std::vector<std::pair<Eigen::Index, Eigen::Index>> incomplete;  // specimen, its row in rows
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (!d.complete(drawn[i])) incomplete.emplace_back(drawn[i], static_cast<Eigen::Index>(i));
  }
  std::sort(incomplete.begin(), incomplete.end());
  const double none = std::numeric_limits<double>::quiet_NaN();
  RowVector specimen;
  for (std::size_t j = 0; j < incomplete.size(); ++j) {
    const auto [r, at] = incomplete[j];
    if (j > 0 && incomplete[j - 1].first == r) {
      rows.row(at) = rows.row(incomplete[j - 1].second);
      continue;
    }
    specimen = d.group.row(r);
    for (const int lm : d.estimated[static_cast<std::size_t>(r)]) {
      specimen(2 * lm - 2) = specimen(2 * lm - 1) = none;
    }
    try {
      if (d.method[static_cast<std::size_t>(r)] == EstimationMethod::Regression) {
        if (regression) rows.row(at) = regression->estimate(specimen);
      } else if (mean) {
        rows.row(at) = estimateBySpline(specimen, *mean);
      }
    } catch (const Error&) {
      // This pattern is beyond the drawn specimens: the load's estimate stands.
    }
  }
}

}  // namespace

Reestimate replicateEstimation(Matrix group, std::vector<std::vector<int>> estimated,
                               EstimationMethod method) {
  const auto n = static_cast<std::size_t>(group.rows());
  return replicateEstimation(std::move(group), std::move(estimated),
                             std::vector<EstimationMethod>(n, method));
}

Reestimate replicateEstimation(Matrix group, std::vector<std::vector<int>> estimated,
                               std::vector<EstimationMethod> methods) {
  estimated.resize(static_cast<std::size_t>(group.rows()));
  methods.resize(static_cast<std::size_t>(group.rows()), EstimationMethod::ThinPlateSpline);
  if (std::all_of(estimated.begin(), estimated.end(), [](auto& e) { return e.empty(); })) {
    return {};
  }
  auto d = std::make_shared<LoadEstimates>();
  const Eigen::Index k = landmarkCount(group.cols(), "Estimating missing landmarks again");
  d->unit = Eigen::MatrixXcd::Zero(k, group.rows());
  Eigen::Index complete = 0;
  for (Eigen::Index r = 0; r < group.rows(); ++r) {
    if (!estimated[static_cast<std::size_t>(r)].empty()) continue;
    ++complete;
    for (Eigen::Index i = 0; i < k; ++i) d->unit(i, r) = landmark(group.row(r), i);
    d->unit.col(r).array() -= d->unit.col(r).mean();
    const double size = d->unit.col(r).norm();
    if (size > 0.0) d->unit.col(r) /= size;
  }
  d->start = Eigen::VectorXcd::Zero(k);
  if (complete > 0) {
    Matrix rows(complete, group.cols());
    for (Eigen::Index r = 0, j = 0; r < group.rows(); ++r) {
      if (estimated[static_cast<std::size_t>(r)].empty()) rows.row(j++) = group.row(r);
    }
    const RowVector mean = fullProcrustesMean(rows);
    for (Eigen::Index i = 0; i < k; ++i) d->start(i) = {mean(2 * i), mean(2 * i + 1)};
  }
  d->group = std::move(group);
  d->estimated = std::move(estimated);
  d->method = std::move(methods);
  return [d = std::shared_ptr<const LoadEstimates>(std::move(d))](
             std::span<const Eigen::Index> from, std::span<const Eigen::Index> drawn,
             Matrix& rows) { estimateAgain(*d, from, drawn, rows); };
}

}  // namespace morvane
