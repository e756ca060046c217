// Principal components of shape: every specimen of every group fitted onto a
// grand mean, projected into the tangent space at it, and the principal
// components of the centred tangent coordinates; with the convex hulls and
// confidence ellipses the morphospace figure draws around each group.
#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>

#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

struct ShapePca {
  RowVector grandmean;          // the reference (2k + 1, trailing number as given)
  Matrix tangent;               // n x 2k tangent coordinates, x1 y1 ... xk yk
  RowVector centre;             // 2k: the mean of the tangent coordinates
  Matrix loadings;              // 2k x m, unit columns: the components
  RowVector eigenvalues;        // m variances along them (divided by n - 1)
  RowVector percent;            // m: percent of the total variance
  Matrix scores;                // n x m
  std::vector<int> group;       // per specimen: its group (0-based)
  std::vector<int> specimen;    // per specimen: its row in the group (1-based)
};

// groups: one matrix per group, every row x1 y1 ... xk yk s, all of one width,
// at least three specimens in all; grandmean: one row of that width. The
// components kept are those with non-zero variance, at most min(n - 1, 2k - 4);
// each is turned so that its loading of largest magnitude is positive (the
// first such, on a tie). Throws Error, with a message for the window, for no
// group, groups of different widths or a grand mean of another width, and
// fewer than three specimens.
ShapePca shapePca(GroupsRef groups, const RowRef& grandmean);

// The shape (a row x1 y1 ... xk yk, no trailing number) at scores a on
// component pcA and b on pcB (0-based): the grand mean's tangent point plus
// the two loadings times the scores. Throws Error for a component beyond
// those kept.
RowVector shapeAt(const ShapePca& pca, int pcA, double a, int pcB, double b);

// The report for the results box: which grand mean was used (how), the
// eigenvalues with percent and cumulative percent of variance, and each
// group's mean score on the first components. names: the groups' file names.
std::string shapePcaReport(const ShapePca& pca, const std::vector<std::string>& names,
                           const std::string& grandMeanUsed);

// CSV texts for R's read.csv and spreadsheets: "specimen,group,PC1,...,PCm"
// with one row per specimen (label "FILE:N"), and "landmark,axis,PC1,...,PCm"
// with a row per landmark and axis (x, y).
std::string shapePcaScoresCsv(const ShapePca& pca, const std::vector<std::string>& names);
std::string shapePcaLoadingsCsv(const ShapePca& pca);

// The corners of the convex hull of points, counter-clockwise from the lowest
// (then leftmost) point, without repeating the first; collinear points on an
// edge are left out. Fewer than three distinct points give those points.
std::vector<Eigen::Vector2d> convexHull(std::vector<Eigen::Vector2d> points);

// The 95 percent confidence ellipse of points under a bivariate normal model:
// {x : (x - m)' S^-1 (x - m) <= chi2(2 df, 0.95)} with m the mean and S the
// covariance (divided by n - 1), as `segments` points around it, closed (the
// last equals the first). Empty for fewer than three points or a singular S.
std::vector<Eigen::Vector2d> confidenceEllipse(const std::vector<Eigen::Vector2d>& points,
                                               int segments = 120);

}  // namespace morvane
