// SPDX-License-Identifier: GPL-3.0-or-later
// Principal components of shape: every specimen of every group fitted onto a
// grand mean, projected into the tangent space at it, and the principal
// components of the centred tangent coordinates; with the convex hulls and
// confidence ellipses the morphospace figure draws around each group.
//
// The fit and the projection are tangentCoordinates' (disparity/
// tangent_coordinates.h): the partial Procrustes fit onto the grand mean mu,
// then x -> mu + (I - mu mu') x. The deviations (I - mu mu') x are Kent's
// partial tangent coordinates. With mu the full
// Procrustes mean of the pooled specimens these are the tangent coordinates of
// the R package shapes' procGPA(x, scale = TRUE, tangentcoords = "partial")
// (its tan, up to the Helmert basis it writes them in), and the eigenvalues,
// percentages and scores are its pcasd^2, percent and scores (= rawscores), up
// to the sign of each component. Its other choices match other fits: the
// default tangentcoords = "residual" takes the full fits (getfullpsup) less
// their mean, not projected (on the data's scale, which changes the scores
// but not the percentages), "expomap" stretches each partial tangent vector
// to the Procrustes angle, and scale = FALSE keeps size. The full fit
// projected matches none of them.
#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>

#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

struct ShapePca {
  RowVector grandmean;        // the reference (2k + 1, trailing number as given),
                              // centred and scaled to unit centroid size: mu
  Matrix tangent;             // n x 2k tangent coordinates, x1 y1 ... xk yk: the
                              // specimens' points on the tangent plane at mu
  RowVector centre;           // 2k: the mean of the tangent coordinates
  Matrix loadings;            // 2k x m, unit columns: the components
  RowVector eigenvalues;      // m variances along them (divided by n - 1)
  RowVector percent;          // m: percent of the total variance
  Matrix scores;              // n x m
  std::vector<int> group;     // per specimen: its group (0-based)
  std::vector<int> specimen;  // per specimen: its row in the group (1-based)
};

// groups: one matrix per group, every row x1 y1 ... xk yk s, all of one width,
// at least three specimens in all; grandmean: one row of that width. The
// components kept are those with non-zero variance, at most min(n - 1, 2k - 4);
// each is turned so that its loading of largest magnitude is positive (the
// first such, on a tie). A variance counts as non-zero above 1e-12 times the
// largest one (and above 1e-28, what rounding leaves of unit-size shapes that
// are all alike). The grand mean need not be centred or of unit size: it is
// made so (only its shape is used). Throws Error, with a message for the
// window, for no group, groups of different widths or a grand mean of another
// width, and fewer than three specimens; also for rows of an even width or
// fewer than three landmarks, a grand mean whose landmarks all coincide, and
// a specimen that cannot be fitted (its landmarks all coincide, or a
// coordinate is not a finite number).
ShapePca shapePca(GroupsRef groups, const RowRef& grandmean);

// The shape (a row x1 y1 ... xk yk, no trailing number) at scores a on
// component pcA and b on pcB (0-based): the grand mean's tangent point plus
// the two loadings times the scores. The tangent point is centre, the mean of
// the specimens' tangent coordinates (scores 0 on every component), so
// shapeAt(pca, i, 0, j, 0) is centre. pcA may equal pcB (the scores add).
// Throws Error for a component beyond those kept.
RowVector shapeAt(const ShapePca& pca, int pcA, double a, int pcB, double b);

// The report for the results box: which grand mean was used (how), the
// eigenvalues with percent and cumulative percent of variance, and each
// group's mean score on the first components (up to four). names: the groups'
// file names (a group without one is called "group N").
std::string shapePcaReport(const ShapePca& pca, const std::vector<std::string>& names,
                           const std::string& grandMeanUsed);

// CSV texts for R's read.csv and spreadsheets: "specimen,group,PC1,...,PCm"
// with one row per specimen (label "FILE:N", N its row in the group; group
// its group's number, 1-based), and "landmark,axis,PC1,...,PCm" with a row per
// landmark (1-based) and axis (x, y). Lines end in a line feed; numbers are
// written with 17 significant digits and a decimal point, so they read back
// exactly; a label holding a comma, a double quote or a line break is quoted
// (its quotes doubled).
std::string shapePcaScoresCsv(const ShapePca& pca, const std::vector<std::string>& names);
std::string shapePcaLoadingsCsv(const ShapePca& pca);

// The corners of the convex hull of points, counter-clockwise from the lowest
// (then leftmost) point, without repeating the first; collinear points on an
// edge are left out. Fewer than three distinct points give those points
// (lowest, then leftmost, first); distinct points all on one line give the two
// ends of the line. Points that are not finite are left out.
std::vector<Eigen::Vector2d> convexHull(std::vector<Eigen::Vector2d> points);

// The 95 percent confidence ellipse of points under a bivariate normal model:
// {x : (x - m)' S^-1 (x - m) <= chi2(2 df, 0.95)} with m the mean and S the
// covariance (divided by n - 1), as `segments` points around it, closed (the
// last equals the first): segments + 1 points, starting at the end of the
// major axis. chi2(2 df, 0.95) = -2 ln 0.05. Empty for fewer than three
// points, a singular S (its smaller eigenvalue at most 1e-12 times the larger),
// points that are not finite, or fewer than three segments.
std::vector<Eigen::Vector2d> confidenceEllipse(const std::vector<Eigen::Vector2d>& points,
                                               int segments = 120);

}  // namespace morvane
