// SPDX-License-Identifier: GPL-3.0-or-later
#include "morphospace/shape_pca.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "disparity/tangent_coordinates.h"
#include "platform/dense.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The covariance and the scores go through the specimens this many rows at a
// time, so that neither needs a second copy of all of them.
constexpr Eigen::Index kBlockRows = 2048;

// A variance below this fraction of the largest is rounding, not shape.
constexpr double kRelativeVariance = 1e-12;
// Nor is one below this: unit-size shapes that differ only by rounding
// (1e-14 or so in a coordinate) vary by about its square.
constexpr double kLeastVariance = 1e-28;

// The report's table of group means shows at most this many components.
constexpr int kReportedComponents = 4;

Eigen::Index checkedSpecimens(GroupsRef groups) {
  if (groups.empty()) throw Error("No group is loaded: load data before the morphospace");
  checkLandmarkRows(groups, "The morphospace");
  Eigen::Index n = 0;
  for (const Matrix& g : groups) n += g.rows();
  if (n < 3) {
    throw Error("The morphospace needs at least three specimens in all; " + std::to_string(n) +
                " loaded");
  }
  return n;
}

// The covariance matrix (2k square, divided by n - 1) of the rows of x about
// their mean c.
Eigen::MatrixXd covarianceAbout(const Matrix& x, const RowVector& c) {
  const Eigen::Index p = x.cols();
  Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(p, p);
  Matrix block;
  for (Eigen::Index start = 0; start < x.rows(); start += kBlockRows) {
    const Eigen::Index rows = std::min(kBlockRows, x.rows() - start);
    block = x.middleRows(start, rows).rowwise() - c;
    cov.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
  }
  cov = cov.selfadjointView<Eigen::Lower>();
  cov /= static_cast<double>(x.rows() - 1);
  return cov;
}

// Turns each column of v so that its entry of largest magnitude (the first
// such) is positive.
void turnColumns(Matrix& v) {
  for (Eigen::Index j = 0; j < v.cols(); ++j) {
    Eigen::Index largest = 0;
    for (Eigen::Index i = 1; i < v.rows(); ++i) {
      if (std::abs(v(i, j)) > std::abs(v(largest, j))) largest = i;
    }
    if (v(largest, j) < 0.0) v.col(j) = -v.col(j);
  }
}

// A label as a CSV field: quoted (quotes doubled) when it holds a comma, a
// quote or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string groupName(const std::vector<std::string>& names, int g) {
  const auto i = static_cast<std::size_t>(g);
  return i < names.size() ? names[i] : "group " + std::to_string(g + 1);
}

std::string csvNumbers(const auto& row) {
  std::string out;
  for (Eigen::Index j = 0; j < row.size(); ++j) out += sprintf(",%.17g", {row(j)});
  return out;
}

std::string componentHeader(Eigen::Index m) {
  std::string out;
  for (Eigen::Index j = 0; j < m; ++j) {
    out += ",PC";
    out += std::to_string(j + 1);
  }
  return out;
}

}  // namespace

ShapePca shapePca(GroupsRef groups, const RowRef& grandmean) {
  const Eigen::Index n = checkedSpecimens(groups);
  const Eigen::Index width = groups[0].cols();
  const Eigen::Index p = width - 1;
  const Eigen::Index k = p / 2;

  ShapePca out;
  TangentCoordinates fitted = tangentCoordinates(groups, grandmean);
  out.grandmean = std::move(fitted.grandmean);
  out.tangent = std::move(fitted.tangent);
  out.group = std::move(fitted.group);
  out.specimen = std::move(fitted.specimen);

  out.centre = out.tangent.colwise().sum() / static_cast<double>(n);
  const Eigen::MatrixXd cov = covarianceAbout(out.tangent, out.centre);
  SymmetricEigen eigen;
  try {
    eigen = eigSymmetric(cov);
  } catch (const Error&) {
    throw Error("The principal components of shape could not be computed from these data");
  }

  // The solver gives the eigenvalues in ascending order; the components go
  // from the largest down. Four directions of the tangent plane (the two
  // translations, the turn and the size) carry no variance, and n specimens
  // span at most n - 1 directions about their mean.
  const Eigen::Index cap = std::min(n - 1, 2 * k - 4);
  const double largest = std::max(eigen.values(p - 1), 0.0);
  const double least = std::max(kRelativeVariance * largest, kLeastVariance);
  Eigen::Index m = 0;
  while (m < cap && eigen.values(p - 1 - m) > least) ++m;

  out.loadings.resize(p, m);
  out.eigenvalues.resize(m);
  for (Eigen::Index j = 0; j < m; ++j) {
    out.loadings.col(j) = eigen.vectors.col(p - 1 - j);
    out.eigenvalues(j) = eigen.values(p - 1 - j);
  }
  turnColumns(out.loadings);
  // Percent of the total variance, the trace, which the components kept hold
  // all of but rounding.
  const double total = cov.trace();
  out.percent = out.eigenvalues * (total > 0.0 ? 100.0 / total : 0.0);

  out.scores.resize(n, m);
  Matrix block;
  for (Eigen::Index start = 0; start < n; start += kBlockRows) {
    const Eigen::Index rows = std::min(kBlockRows, n - start);
    block = out.tangent.middleRows(start, rows).rowwise() - out.centre;
    out.scores.middleRows(start, rows).noalias() = block * out.loadings;
  }
  return out;
}

RowVector shapeAt(const ShapePca& pca, int pcA, double a, int pcB, double b) {
  const Eigen::Index m = pca.loadings.cols();
  for (const int pc : {pcA, pcB}) {
    if (pc < 0 || pc >= m) {
      throw Error("The morphospace has " + std::to_string(m) +
                  (m == 1 ? " component" : " components") + " with variance; there is no PC" +
                  std::to_string(pc + 1));
    }
  }
  RowVector shape = pca.centre;
  shape += a * pca.loadings.col(pcA).transpose();
  shape += b * pca.loadings.col(pcB).transpose();
  return shape;
}

std::string shapePcaReport(const ShapePca& pca, const std::vector<std::string>& names,
                           const std::string& grandMeanUsed) {
  const Eigen::Index n = pca.tangent.rows();
  const Eigen::Index k = pca.tangent.cols() / 2;
  const Eigen::Index m = pca.eigenvalues.size();
  int groups = 0;
  for (const int g : pca.group) groups = std::max(groups, g + 1);

  std::string out = sprintf("Principal components of shape: %i specimens in %i %s, %i landmarks\n",
                            {n, groups, groups == 1 ? "group" : "groups", k});
  out += "Grand mean: " + grandMeanUsed + "\n";
  out += "Each specimen is fitted onto the grand mean (partial Procrustes fit: unit size,\n"
         "turned onto it) and projected into the tangent space at it.\n\n";
  if (m == 0) {
    out += "The specimens do not differ in shape: there is no component with variance.\n";
    return out;
  }

  out += "PC  Eigenvalue      % variance  Cumulative %\n";
  double cumulative = 0.0;
  for (Eigen::Index j = 0; j < m; ++j) {
    cumulative += pca.percent(j);
    out += sprintf("%2i  %-14.8g  %10.4f  %12.4f\n",
                   {j + 1, pca.eigenvalues(j), pca.percent(j), cumulative});
  }

  const Eigen::Index shown = std::min<Eigen::Index>(m, kReportedComponents);
  std::size_t nameWidth = 4;
  for (int g = 0; g < groups; ++g) nameWidth = std::max(nameWidth, groupName(names, g).size());
  const std::string nameFormat = "%-" + std::to_string(nameWidth) + "s";
  out += sprintf("\nMean scores of the groups on the first %i %s\n",
                 {shown, shown == 1 ? "component" : "components"});
  out += "Group  Specimens  " + sprintf(nameFormat, {"File"});
  for (Eigen::Index j = 0; j < shown; ++j) out += sprintf("  %12s", {"PC" + std::to_string(j + 1)});
  out += "\n";
  for (int g = 0; g < groups; ++g) {
    RowVector sum = RowVector::Zero(shown);
    int count = 0;
    for (std::size_t i = 0; i < pca.group.size(); ++i) {
      if (pca.group[i] != g) continue;
      sum += pca.scores.row(static_cast<Eigen::Index>(i)).head(shown);
      ++count;
    }
    out += sprintf("%5i  %9i  ", {g + 1, count}) + sprintf(nameFormat, {groupName(names, g)});
    for (Eigen::Index j = 0; j < shown; ++j) {
      out += sprintf("  %12.5g", {count > 0 ? sum(j) / count : 0.0});
    }
    out += "\n";
  }
  return out;
}

std::string shapePcaScoresCsv(const ShapePca& pca, const std::vector<std::string>& names) {
  std::string out = "specimen,group" + componentHeader(pca.scores.cols()) + "\n";
  for (std::size_t i = 0; i < pca.group.size(); ++i) {
    const int g = pca.group[i];
    out += csvField(groupName(names, g) + ":" + std::to_string(pca.specimen[i]));
    out += ',';
    out += std::to_string(g + 1);
    out += csvNumbers(pca.scores.row(static_cast<Eigen::Index>(i)));
    out += "\n";
  }
  return out;
}

std::string shapePcaLoadingsCsv(const ShapePca& pca) {
  std::string out = "landmark,axis" + componentHeader(pca.loadings.cols()) + "\n";
  for (Eigen::Index r = 0; r < pca.loadings.rows(); ++r) {
    out += std::to_string(r / 2 + 1) + (r % 2 == 0 ? ",x" : ",y");
    out += csvNumbers(pca.loadings.row(r));
    out += "\n";
  }
  return out;
}

std::vector<Eigen::Vector2d> convexHull(std::vector<Eigen::Vector2d> points) {
  std::erase_if(points, [](const Eigen::Vector2d& q) { return !q.allFinite(); });
  // Sorted by y, then x: the first point is the lowest (then leftmost).
  const auto below = [](const Eigen::Vector2d& a, const Eigen::Vector2d& b) {
    return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
  };
  std::sort(points.begin(), points.end(), below);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;

  // Andrew's monotone chain over the y order: the right chain going up, then
  // the left chain coming down, each keeping only left turns (so points on an
  // edge drop out).
  const auto cross = [](const Eigen::Vector2d& o, const Eigen::Vector2d& a,
                        const Eigen::Vector2d& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  std::vector<Eigen::Vector2d> hull(2 * points.size());
  std::size_t h = 0;
  for (const Eigen::Vector2d& q : points) {
    while (h >= 2 && cross(hull[h - 2], hull[h - 1], q) <= 0.0) --h;
    hull[h++] = q;
  }
  const std::size_t lower = h + 1;
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    while (h >= lower && cross(hull[h - 2], hull[h - 1], points[i]) <= 0.0) --h;
    hull[h++] = points[i];
  }
  hull.resize(h - 1);  // the last is the first again
  return hull;
}

std::vector<Eigen::Vector2d> confidenceEllipse(const std::vector<Eigen::Vector2d>& points,
                                               int segments) {
  // The 0.95 quantile of chi-square with two degrees of freedom, -2 ln 0.05.
  constexpr double kChi2 = 5.991464547107979;
  const auto n = static_cast<double>(points.size());
  if (points.size() < 3 || segments < 3) return {};
  Eigen::Vector2d mean = Eigen::Vector2d::Zero();
  for (const Eigen::Vector2d& q : points) mean += q;
  mean /= n;
  Eigen::Matrix2d s = Eigen::Matrix2d::Zero();
  for (const Eigen::Vector2d& q : points) s += (q - mean) * (q - mean).transpose();
  s /= n - 1.0;
  if (!s.allFinite()) return {};

  const SymmetricEigen2 eigen = eigSymmetric2(s);
  const double major = eigen.values(1);
  const double minor = eigen.values(0);
  if (!(major > 0.0) || !(minor > 1e-12 * major)) return {};
  // The axes of the ellipse: the eigenvectors stretched to sqrt(chi2 lambda).
  const Eigen::Vector2d a = eigen.vectors.col(1) * std::sqrt(kChi2 * major);
  const Eigen::Vector2d b = eigen.vectors.col(0) * std::sqrt(kChi2 * minor);
  std::vector<Eigen::Vector2d> out;
  out.reserve(static_cast<std::size_t>(segments) + 1);
  for (int i = 0; i < segments; ++i) {
    const double t = 2.0 * std::numbers::pi * i / segments;
    out.push_back(mean + std::cos(t) * a + std::sin(t) * b);
  }
  out.push_back(out.front());
  return out;
}

}  // namespace morvane
