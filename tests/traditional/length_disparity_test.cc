// SPDX-License-Identifier: GPL-3.0-or-later
// Disparity of traditional lengths: the traces and their divisors against
// hand-worked cases, the bootstraps' normalisations for two groups, and the
// report texts.
#include "traditional/length_disparity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/consensus.h"
#include "geometry/size_standardisation.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

TEST(TraceCov, DividesByRowsOrRowsLessOne) {
  Matrix x(3, 2);
  x << 1, 10, 2, 10, 6, 13;
  // Column 1: mean 3, squares 4 + 1 + 9 = 14; column 2: mean 11, 1 + 1 + 4 = 6.
  EXPECT_DOUBLE_EQ(traceCov(x, true), 20.0 / 3);
  EXPECT_DOUBLE_EQ(traceCov(x, false), 10.0);
  expectError([&] { traceCov(x.topRows(1), true); }, "A covariance needs at least two rows, got 1");
}

// Specimen i has the lengths c_i * base (and a size column): the log lengths
// of every column vary as log c_i, so the trace is L times their variance
// (divisor m), and dividing by the norm leaves nothing.
TEST(TradGroup, ScaleCopiesHaveNoStandardisedSpread) {
  const std::vector<double> c = {1.0, 1.5, 2.0, 3.0};
  const double base[3] = {2.0, 5.0, 7.5};
  Matrix lengths(4, 4);
  double mean = 0, ss = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) lengths(i, j) = c[i] * base[j];
    lengths(i, 3) = 100 + i;
    mean += std::log(c[i]) / 4;
  }
  for (double v : c) ss += (std::log(v) - mean) * (std::log(v) - mean);
  const GroupTraces t = tradGroupTraces(lengths);
  EXPECT_NEAR(t.traddist, 3 * ss / 4, 1e-15);
  EXPECT_NEAR(t.traddist2, 0.0, 1e-28);
  expectError([&] { tradGroupTraces(lengths.topRows(1)); },
              "The trace of a group's lengths needs at least two specimens, got 1");
  EXPECT_EQ(tradGroupReport(2, "gorm.txt", {0.0123456, 0.0001234}),
            "For Group 2 from File  gorm.txt \n Using Traditional measures \n"
            "-------------------\n \n The trace of the Var/Cov (S) Matrix from Traditional "
            "measures was  \n: 0.01235\n\n The trace of the S matrix from Standardized "
            "Traditional measures was \n: 0.0001234");
}

// Two groups whose specimens all share one unit-size configuration (a square,
// a 2 x 1 rectangle) at different sizes: size correction changes no shape,
// so every group's lengths are its configuration's at the target size.
Matrix sameShape(const std::vector<double>& xy, const std::vector<double>& sizes) {
  Matrix g(static_cast<Eigen::Index>(sizes.size()), static_cast<Eigen::Index>(xy.size()) + 1);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t j = 0; j < xy.size(); ++j) {
      g(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = xy[j];
    }
    g(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(xy.size())) = sizes[i];
  }
  return g;
}

TEST(LengthBootstraps, TwoGroupsDivideByTwoRawAndByOneSizeCorrected) {
  // The square of side 1 has centroid size sqrt(2), the 2 x 1 rectangle
  // sqrt(5); the size column, not the coordinates, says how large each is.
  const double s5 = std::sqrt(5.0);
  const std::vector<Matrix> groups = {
      sameShape({-0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5}, {10, 12, 15}),
      sameShape({-1, -0.5, 1, -0.5, 1, 0.5, -1, 0.5}, {11, 14, 16, 20})};
  Matrix trad(2, 2);
  trad << 1, 2, 2, 3;  // the bottom side, then the right side
  const std::vector<double> targets = {std::log(4.0), std::log(8.0)};
  // At centroid size S the square's sides are S / sqrt(2) * 1, the
  // rectangle's S / sqrt(5) * (2, 1).
  const double a[2] = {std::log(4.0 / std::sqrt(2.0)), std::log(4.0 / std::sqrt(2.0))};
  const double b[2] = {std::log(8.0 * 2 / s5), std::log(8.0 / s5)};
  double squares = 0;
  for (int j = 0; j < 2; ++j) squares += (a[j] - b[j]) * (a[j] - b[j]);

  const LengthDisparity size = bootstrapSizeMeanTrad(groups, targets, trad, 100, 3);
  EXPECT_NEAR(size.observed, squares / 2, 1e-12);  // divisor count - 1 = 1
  // No spread within the groups: every replicate gives the observed value.
  EXPECT_NEAR(size.summary.lower, size.observed, 1e-12);
  EXPECT_NEAR(size.summary.upper, size.observed, 1e-12);
  EXPECT_NEAR(size.summary.standard, 0.0, 1e-12);

  const DualLengthDisparity dual = bootstrapDualSizeTrad(groups, targets, trad, 100, 3);
  EXPECT_NEAR(dual.sized.observed, squares / 2, 1e-12);
  // The normed means: (1, 1) / sqrt(2) and (2, 1) / sqrt(5).
  const double n1 = std::log(1 / std::sqrt(2.0)) - std::log(2 / s5);
  const double n2 = std::log(1 / std::sqrt(2.0)) - std::log(1 / s5);
  EXPECT_NEAR(dual.normed.observed, (n1 * n1 + n2 * n2) / 2, 1e-12);
  // Proportional means have no normed spread.
  const std::vector<double> same = {std::log(4.0), std::log(9.0)};
  const std::vector<Matrix> squaresOnly = {groups[0], groups[0]};
  EXPECT_NEAR(bootstrapDualSizeTrad(squaresOnly, same, trad, 100, 3).normed.observed, 0, 1e-28);

  // Raw lengths: each group's point is its mean lengths, divisor count = 2.
  Matrix la(2, 3), lb(3, 3);
  la << 1, 2, 50, 3, 2, 60;
  lb << 2, 1, 50, 2, 1, 60, 5, 4, 70;
  const std::vector<Matrix> lengths = {la, lb};
  const LengthDisparity raw = bootstrapTradMeans(lengths, 100, 3);
  const double d1 = std::log(2.0) - std::log(3.0), d2 = std::log(2.0) - std::log(2.0);
  EXPECT_NEAR(raw.observed, (d1 * d1 + d2 * d2) / 4, 1e-15);
  EXPECT_EQ(raw.summary.replicates, 100);
  EXPECT_GT(raw.summary.standard, 0);
}

TEST(LengthBootstraps, RefuseOneGroupAndSizesThatAllowNoRegression) {
  Matrix la(2, 3);
  la << 1, 2, 50, 3, 2, 60;
  const std::vector<Matrix> one = {la};
  expectError([&] { bootstrapTradMeans(one, 100, 1); },
              "The disparity of the mean lengths needs at least two groups; 1 loaded");
  const std::vector<Matrix> flat = {sameShape({0, 0, 1, 0, 1, 1, 0, 1}, {5, 5}),
                                    sameShape({0, 0, 1, 0, 1, 1, 0, 1}, {5, 6})};
  Matrix trad(1, 2);
  trad << 1, 2;
  const std::vector<double> targets = {1, 1};
  expectError([&] { bootstrapSizeMeanTrad(flat, targets, trad, 100, 1); },
              "The specimens of group 1 are all of one centroid size");
  expectError([&] { bootstrapDualSizeTrad(flat, targets, trad, 100, 1); },
              "The specimens of group 1 are all of one centroid size");
}

// A length of 0 (coincident landmarks) has the logarithm -Inf: the
// disparity is not finite and says so.
TEST(LengthBootstraps, AZeroLengthGivesADisparityThatIsNotFinite) {
  Matrix la(2, 3), lb(2, 3);
  la << 0, 2, 50, 0, 2, 60;
  lb << 2, 1, 50, 2, 1, 60;
  const std::vector<Matrix> lengths = {la, lb};
  const LengthDisparity raw = bootstrapTradMeans(lengths, 100, 3);
  EXPECT_FALSE(std::isfinite(raw.observed));
  EXPECT_NE(tradMeansReport(raw).find("NaN"), std::string::npos) << tradMeansReport(raw);
}

// Three landmarks have no partial warp: the PW based trace is that of the two
// uniform components (closed form, about the grand mean), divisor m.
TEST(CompareTraces, ThreeLandmarksUseTheUniformComponents) {
  Matrix group(5, 7);
  group << 0, 0, 1, 0, 0.5, 0.9, 10,  //
      0, 0, 1.1, 0, 0.5, 1.0, 12,     //
      0, 0.1, 1, 0, 0.6, 0.9, 11,     //
      0, 0, 0.9, 0.1, 0.4, 0.8, 13,   //
      0.1, 0, 1, 0, 0.5, 0.95, 9;
  const RowVector grandmean = pcaalign(getconsensuspcafull(group).y);
  Matrix trad(3, 2);
  trad << 1, 2, 2, 3, 1, 3;
  const double XT = std::log(11.0);
  const TraceComparison r = compareTraces(group, XT, trad, grandmean);

  const Matrix tjunk = standardsize2(group, logSizes(group), XT).y;
  const RowVector& ref = grandmean;
  const double alpha = ref(0) * ref(0) + ref(2) * ref(2) + ref(4) * ref(4);
  const double gamma = ref(1) * ref(1) + ref(3) * ref(3) + ref(5) * ref(5);
  const double a = std::sqrt(alpha / gamma);
  const double g = std::sqrt(gamma / alpha);
  Matrix u(5, 2);
  for (Eigen::Index s = 0; s < 5; ++s) {
    u(s, 0) = 0.0;
    u(s, 1) = 0.0;
    for (Eigen::Index i = 0; i < 3; ++i) {
      const double xr = ref(2 * i), yr = ref(2 * i + 1);
      const double X = tjunk(s, 2 * i), Y = tjunk(s, 2 * i + 1);
      u(s, 0) += a * yr * X + g * xr * Y;
      u(s, 1) += -g * xr * X + a * yr * Y;
    }
  }
  const double expected = (u.rowwise() - u.colwise().mean()).squaredNorm() / 5.0;
  EXPECT_GT(expected, 0.0);
  EXPECT_NEAR(r.pw, expected, 1e-12 * expected);
  EXPECT_TRUE(std::isfinite(r.traditional));
  EXPECT_GT(r.traditional, 0.0);
}

TEST(LengthReports, TheirTextsAsPrinted) {
  LengthDisparity r{0.0123456, {100, 0.01, 0.02, 0.003, {}}};
  EXPECT_EQ(tradMeansReport(r),
            "Working with all Loaded Groups\n Traditional morphometrics measures  \n"
            "-------------------\n \n The trace of the variance/covariance matrix of the mean "
            "log length, The Foote Disparity, was \n  0.012346\n The 95 percent confidence "
            "interval for the Trace of this Disparity was  \n :  0.01 to 0.02\n The standard "
            "Error for the Trace of this Disparity was  \n :  0.003");
  EXPECT_EQ(sizeMeanTradReport(r),
            "Working with all Loaded Groups-Bootstrapped Size Correction,\nUsing Traditional "
            "Data  \n-------------------\n \n The trace of Cov(Log(lengths)), the Disparity, for "
            "group means was \n : 0.01235\n\n The 95 percent confidence interval for this "
            "disparity over the  100 bootstraps was \n :  0.01 to 0.02\n\n The Standard Error "
            "of this disparity over the  100 bootstraps was \n :   0.003");
  const std::string dual = dualSizeTradReport({r, {0.5, {100, 0.25, 0.75, 0.125, {}}}});
  EXPECT_EQ(dual,
            "Working with all Loaded Groups-Bootstrapped Dual Size Correction,\nUsing "
            "Traditional Data, \nnormalized by sqrt summed squared lengths  \n"
            "-------------------\n \n The trace of Cov(Log(lengths))=Foote Disparity of Size "
            "Corrected variables \n : 0.01235\n\n The 95 percent confidence interval for this "
            "disparity over the  100 bootstraps was \n :  0.01 to 0.02\n\n The Standard Error "
            "for this disparity over the  100 bootstraps was \n :  0.003\n \n In Dual "
            "standardization Process \n The trace of Cov(Log(lengths)) = Foote Disparity  \n : "
            "0.5\n\n The 95 percent confidence interval for this disparity over the  100 "
            "bootstraps was \n :  0.25 to 0.75\n\n The Standard Error for this disparity over "
            "the  100 bootstraps was \n :   0.125");
}

TEST(LengthReports, CompareTradRowsAndTheFileOfLengths) {
  EXPECT_EQ(
      compareTradReport({"gorf.txt", "a-long-file-name.txt"}, {{0.002, 0.004}, {0.003, 0.001}}),
      "Comparison of PW based trace to Traditional Measures \n Based on size corrected "
      "within species measures\n"
      "Group           \t\tPW based\t Traditional \tPW/Trad\n\n"
      "        gorf.txt:\t\t0.002\t0.004\t\t0.5\n"
      "a-long-file-name.txt:\t\t0.003\t0.001\t\t  3");
  Matrix rows(2, 3);
  rows << 1, 2.5, 1234567, 0.0001, 10, 54.59816;
  EXPECT_EQ(formatLengthRows(rows), "1 2.5 1.23457e+06  \n0.0001 10 54.5982  \n");
}

}  // namespace
}  // namespace morvane
