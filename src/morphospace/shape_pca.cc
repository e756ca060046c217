// SPDX-License-Identifier: GPL-3.0-or-later
#include "morphospace/shape_pca.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "disparity/principal_components.h"
#include "disparity/tangent_coordinates.h"
#include "platform/dense.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The report's table of group means shows at most this many components.
constexpr int kReportedComponents = 4;

// Throws Error when no group is loaded, when checkLandmarkRows rejects the groups, or when fewer
// than three specimens are loaded in total across all groups; otherwise returns that total.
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

// A label as a CSV field: quoted (quotes doubled) when it holds a comma, a
// quote or a line break.
std::string csvField(const std::string& text) {
  // A field with none of the special characters passes unchanged. For example, a,"b becomes
  // "a,""b".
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
  // Falls back to a 1-based label when names is short: g = 2 with two names gives "group 3".
  return i < names.size() ? names[i] : "group " + std::to_string(g + 1);
}

std::string csvNumbers(const auto& row) {
  std::string out;
  // %.17g prints enough digits for a double to read back to the same value.
  for (Eigen::Index j = 0; j < row.size(); ++j) out += sprintf(",%.17g", {row(j)});
  return out;
}

// Yields ",PC1,PC2" for m = 2, matching the columns csvNumbers writes.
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
  // p coordinates per specimen, taken as k = p / 2 landmark pairs.
  const Eigen::Index p = width - 1;
  const Eigen::Index k = p / 2;

  ShapePca out;
  TangentCoordinates fitted = tangentCoordinates(groups, grandmean);
  out.grandmean = std::move(fitted.grandmean);
  out.tangent = std::move(fitted.tangent);
  out.group = std::move(fitted.group);
  out.specimen = std::move(fitted.specimen);

  // Four directions of the tangent plane (the two translations, the turn
  // and the size) carry no variance, and n specimens span at most n - 1
  // directions about their mean.
  PrincipalComponents pcs;
  try {
    // For example, n = 10 and k = 8 allow min(9, 12) = 9 components, while n = 30 allows 12.
    pcs = principalComponents(out.tangent, std::min(n - 1, 2 * k - 4));
  } catch (const Error&) {
    throw Error("The principal components of shape could not be computed from these data");
  }
  out.centre = std::move(pcs.centre);
  out.loadings = std::move(pcs.loadings);
  out.eigenvalues = std::move(pcs.eigenvalues);
  // Percent of the total variance, the trace, which the components kept hold
  // all of but rounding.
  const double total = pcs.total;
  // A total of 0 leaves every percent at 0 rather than dividing by zero.
  out.percent = out.eigenvalues * (total > 0.0 ? 100.0 / total : 0.0);
  out.scores = std::move(pcs.scores);
  return out;
}

// pcA and pcB are 0-based and the message names them 1-based. The result is centre + a times
// loading A + b times loading B. With pcA equal to pcB, both steps add along the same axis.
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
  // The group count is the highest index + 1, so a group with no specimens below that index still
  // gets a row, with count 0.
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

  // The table shows at most kReportedComponents columns. The name column is at least 4 wide so
  // that the "File" header fits.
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
      // A group with no specimens prints 0 rather than dividing by a count of 0.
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
    // Each specimen is labelled by its group name, a colon and its specimen number, quoted when
    // needed.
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
    // Loading rows alternate x and y for each landmark: row 0 gives "1,x" and row 3 gives "2,y".
    out += std::to_string(r / 2 + 1) + (r % 2 == 0 ? ",x" : ",y");
    out += csvNumbers(pca.loadings.row(r));
    out += "\n";
  }
  return out;
}

std::vector<Eigen::Vector2d> convexHull(std::vector<Eigen::Vector2d> points) {
  // Non-finite points are dropped, and after sorting, duplicates are adjacent and removed. Fewer
  // than three distinct points come back as they are, possibly empty.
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
  // 2 * size slots hold both chains, since each chain pushes at most size points.
  std::vector<Eigen::Vector2d> hull(2 * points.size());
  std::size_t h = 0;
  for (const Eigen::Vector2d& q : points) {
    while (h >= 2 && cross(hull[h - 2], hull[h - 1], q) <= 0.0) --h;
    hull[h++] = q;
  }
  // Popping for the second chain stops at lower, so the top of the first chain, the highest point,
  // is never removed.
  const std::size_t lower = h + 1;
  // Walks from the second-highest point down to points[0]; the highest point is already on the
  // hull.
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    while (h >= lower && cross(hull[h - 2], hull[h - 1], points[i]) <= 0.0) --h;
    hull[h++] = points[i];
  }
  // The second chain ends by pushing points[0], which the first chain already holds.
  hull.resize(h - 1);  // the last is the first again
  return hull;
}

std::vector<Eigen::Vector2d> confidenceEllipse(const std::vector<Eigen::Vector2d>& points,
                                               int segments) {
  // The 0.95 quantile of chi-square with two degrees of freedom, -2 ln 0.05.
  constexpr double kChi2 = 5.991464547107979;
  const auto n = static_cast<double>(points.size());
  // Returns an empty outline for fewer than three points, fewer than three segments, a non-finite
  // covariance, or a spread with no width across the major axis.
  if (points.size() < 3 || segments < 3) return {};
  Eigen::Vector2d mean = Eigen::Vector2d::Zero();
  for (const Eigen::Vector2d& q : points) mean += q;
  mean /= n;
  Eigen::Matrix2d s = Eigen::Matrix2d::Zero();
  for (const Eigen::Vector2d& q : points) s += (q - mean) * (q - mean).transpose();
  // Sample covariance with divisor n - 1.
  s /= n - 1.0;
  if (!s.allFinite()) return {};

  const SymmetricEigen2 eigen = eigSymmetric2(s);
  const double major = eigen.values(1);
  const double minor = eigen.values(0);
  // values(1) is taken as the major axis. The negated tests also reject NaN, and minor must exceed
  // 1e-12 of major.
  if (!(major > 0.0) || !(minor > 1e-12 * major)) return {};
  // The axes of the ellipse: the eigenvectors stretched to sqrt(chi2 lambda).
  const Eigen::Vector2d a = eigen.vectors.col(1) * std::sqrt(kChi2 * major);
  const Eigen::Vector2d b = eigen.vectors.col(0) * std::sqrt(kChi2 * minor);
  std::vector<Eigen::Vector2d> out;
  out.reserve(static_cast<std::size_t>(segments) + 1);
  for (int i = 0; i < segments; ++i) {
    // With segments = 4, t runs over 0, pi/2, pi and 3pi/2, giving mean + a, mean + b, mean - a
    // and mean - b. The first point is then repeated to close the outline.
    const double t = 2.0 * std::numbers::pi * i / segments;
    out.push_back(mean + std::cos(t) * a + std::sin(t) * b);
  }
  out.push_back(out.front());
  return out;
}

}  // namespace morvane
