// SPDX-License-Identifier: GPL-3.0-or-later
// Length protocols and target sizes.
#include "traditional/length_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// A unit square (landmarks (0,0) (1,0) (1,1) (0,1)): centroid size sqrt(2)
// (four corners at squared distance 1/2 from the centre).
Matrix squareWithSize(double size) {
  Matrix x(1, 9);
  x << 0, 0, 1, 0, 1, 1, 0, 1, size;
  return x;
}

TEST(Formtrad2, LengthsAreInTheUnitsOfTheStoredSize) {
  Matrix trad(3, 2);
  trad << 1, 2,  // a side
      1, 3,      // a diagonal
      4, 4;      // a landmark with itself
  // The stored size equal to the coordinates' own size: lengths as measured.
  // Ten times that size: ten times longer.
  Matrix x(2, 9);
  x << squareWithSize(std::sqrt(2.0)), squareWithSize(10 * std::sqrt(2.0));
  const Matrix y = formtrad2(x, trad);
  ASSERT_EQ(y.rows(), 2);
  ASSERT_EQ(y.cols(), 4);
  EXPECT_DOUBLE_EQ(y(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(y(0, 1), std::sqrt(2.0));
  EXPECT_EQ(y(0, 2), 0.0);
  EXPECT_DOUBLE_EQ(y(1, 0), 10.0);
  EXPECT_DOUBLE_EQ(y(1, 1), 10.0 * std::sqrt(2.0));
  EXPECT_EQ(y.col(3), x.col(8));  // the stored sizes, unchanged
}

TEST(Formtrad2, RefusesLandmarksTheDataDoNotHave) {
  const struct {
    double landmark;
    const char* shown;
  } cases[] = {{0.0, "0"}, {5.0, "5"}, {1.5, "1.5"}, {-1.0, "-1"}, {std::nan(""), "NaN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Matrix trad(1, 2);
    trad << 1, c.landmark;
    expectError([&] { formtrad2(squareWithSize(2.0), trad); },
                std::string("Length 1 joins landmarks 1 and ") + c.shown +
                    ", but the data have landmarks 1 to 4 only");
  }
}

TEST(LengthProtocol, ProblemsAreNamed) {
  Matrix ok(2, 3);
  ok << 7, 1, 4,  // the first number is free
      0, 2, 3;
  EXPECT_FALSE(protocolProblem(ok, 9));
  Matrix beyond = ok;
  beyond(1, 2) = 5;
  EXPECT_EQ(protocolProblem(beyond, 9),
            "Line 2 of the protocol joins landmarks 2 and 5, but the data have landmarks 1 to 4 "
            "only");
  EXPECT_TRUE(protocolProblem(ok.leftCols(2), 9));
  EXPECT_TRUE(protocolProblem(Matrix(0, 3), 9));
}

TEST(TargetSizes, OneTargetPerGroupFromTheFirstColumn) {
  Matrix lines(3, 1);
  lines << 5.5, 0.0, -2.25;
  EXPECT_EQ(targetsFromTable(lines, 3), (std::vector<double>{5.5, 0.0, -2.25}));
  EXPECT_FALSE(targetsFromTable(lines, 2));
  EXPECT_FALSE(targetsFromTable(lines, 4));
  Matrix oneLine(1, 3);
  oneLine << 5.5, 5.6, 5.7;
  EXPECT_FALSE(targetsFromTable(oneLine, 3));  // all on one line: one row, not three
  EXPECT_EQ(targetsFromTable(oneLine, 1), std::vector<double>{5.5});
  Matrix wide(2, 2);
  wide << 1, 9, 2, 9;
  EXPECT_EQ(targetsFromTable(wide, 2), (std::vector<double>{1, 2}));
}

}  // namespace
}  // namespace morvane
