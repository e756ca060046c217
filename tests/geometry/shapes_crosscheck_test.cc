// SPDX-License-Identifier: GPL-3.0-or-later
// Morvane's consensus and Procrustes distances against values computed
// independently in R: with the package shapes (procGPA, procdist), and with
// Morvane's consensus loop written again in R from its description. The data:
// the ape groups, the two groups of the save_files session, and two groups
// made so that the loop stops right next to its threshold. The reference
// values are in tests/data/shapes_crosscheck.txt, written by
// scripts/shapes_fixture.R (which says how to rerun it).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crosscheck_fixture.h"
#include "files/dload.h"
#include "platform/numeric.h"
#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"

namespace morvane {
namespace {

struct Reference {
  int specimens = 0;
  int landmarks = 0;
  std::vector<std::vector<double>> rows;  // the data, for the groups made in R
  RowVector consensus;                    // 2k numbers, procGPA's mean as it came
  std::vector<double> full;
  std::vector<double> partial;
  RowVector iterated;  // 2k numbers, the R loop's consensus
};

RowVector rowVector(const std::vector<double>& v) {
  return Eigen::Map<const RowVector>(v.data(), static_cast<Eigen::Index>(v.size()));
}

std::map<std::string, Reference> readFixture() {
  std::map<std::string, Reference> groups;
  Reference* current = nullptr;
  for (const test_data::FixtureLine& line : test_data::fixtureLines("shapes_crosscheck.txt")) {
    const std::string& key = line.key;
    if (key == "group") {
      current = &groups[line.words.at(0)];
      const std::vector<int> shape = line.wholeNumbers();
      current->specimens = shape.at(0);
      current->landmarks = shape.at(1);
    } else if (current != nullptr && key == "specimen") {
      current->rows.push_back(line.numbers);
    } else if (current != nullptr && key == "consensus") {
      current->consensus = line.row();
    } else if (current != nullptr && key == "iterated") {
      current->iterated = line.row();
    } else if (current != nullptr && key == "full") {
      current->full = line.numbers;
    } else if (current != nullptr && key == "partial") {
      current->partial = line.numbers;
    }
  }
  return groups;
}

const std::vector<std::string> kApes = {"gorf", "gorm", "panf", "panm", "pongof", "pongom"};

Matrix loadFiles(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<Matrix> parts;
  for (const std::string& name : names) parts.push_back(dload(dir + "/" + name + ".txt").value());
  return stackRows(parts);
}

// The specimens of a group of the fixture: its own rows, or the files it was
// made from.
Matrix specimensOf(const std::string& name, const Reference& r) {
  if (!r.rows.empty()) {
    Matrix x(static_cast<Eigen::Index>(r.rows.size()), static_cast<Eigen::Index>(r.rows[0].size()));
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      if (r.rows[i].size() != r.rows[0].size()) {
        ADD_FAILURE() << "specimen " << i + 1 << " of " << name << " has another width";
        return Matrix();
      }
      x.row(static_cast<Eigen::Index>(i)) = rowVector(r.rows[i]);
    }
    return x;
  }
  if (name == "save_files") {
    return loadFiles(std::string(MORVANE_SESSIONS_DIR) + "/save_files", {"square", "kite"});
  }
  const std::string apes = std::string(MORVANE_EXAMPLES_DIR) + "/data/apes";
  return loadFiles(apes, name == "pooled" ? kApes : std::vector<std::string>{name});
}

// R's mean made a reference row: a trailing number appended, then centred and
// scaled to unit centroid size (procGPA's mean is on the data's scale).
RowVector unitReference(const RowVector& landmarks) {
  RowVector row(landmarks.size() + 1);
  row << landmarks, 0.0;
  return centerref(row);
}

const std::map<std::string, Reference>& fixture() {
  static const std::map<std::string, Reference> groups = readFixture();
  return groups;
}

class ShapesCrosscheckTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixture().count(GetParam()), 1u) << "missing from the fixture";
    ref_ = &fixture().at(GetParam());
    data_ = specimensOf(GetParam(), *ref_);
    ASSERT_EQ(data_.rows(), ref_->specimens);
    ASSERT_EQ(data_.cols(), 2 * ref_->landmarks + 1);
  }
  const Reference* ref_ = nullptr;
  Matrix data_;
};

TEST_P(ShapesCrosscheckTest, DistancesToTheRConsensus) {
  const Reference& r = *ref_;
  const Matrix& data = data_;
  ASSERT_EQ(r.full.size(), static_cast<std::size_t>(r.specimens));
  ASSERT_EQ(r.partial.size(), static_cast<std::size_t>(r.specimens));
  const RowVector ref = unitReference(r.consensus);
  const Matrix full = fullpdist(ref, data);
  const Matrix partial = pdisthds(ref, data);
  // Both sides compute the same closed forms (sin(rho), 2 sin(rho / 2)) by
  // different routes; they agree to about 1e-14 on these data, and 1e-9
  // leaves room for R's route through acos near 1 on other platforms.
  for (int i = 0; i < r.specimens; ++i) {
    EXPECT_NEAR(full(i, 0), r.full[i], 1e-9) << "specimen " << i + 1;
    EXPECT_NEAR(partial(i, 0), r.partial[i], 1e-9) << "specimen " << i + 1;
  }
}

// The loop written in R takes the same steps in the same order, so the two
// consensuses differ only by rounding (measured: at most 2e-16 on any
// coordinate). One pass more or fewer moves the consensus by 1e-6 or more on
// every group, and near_stop_above and near_stop_below are made so that a
// threshold more than 1.25 times looser or tighter changes the number of
// passes.
TEST_P(ShapesCrosscheckTest, ConsensusIsTheRLoopsConsensus) {
  const Reference& r = *ref_;
  ASSERT_EQ(r.iterated.size(), 2 * r.landmarks);
  const Consensus ours = getconsensuspcafull(data_);
  for (Eigen::Index j = 0; j < r.iterated.size(); ++j) {
    EXPECT_NEAR(ours.y(j), r.iterated(j), 1e-12) << "coordinate " << j + 1;
  }
}

TEST_P(ShapesCrosscheckTest, ConsensusIsTheRConsensusShape) {
  const Reference& r = *ref_;
  ASSERT_EQ(r.consensus.size(), 2 * r.landmarks);
  const Consensus ours = getconsensuspcafull(data_);
  // Compared as shapes, by the full Procrustes distance between the two
  // means (the two programs turn their means differently).
  //
  // R's mean is converged to about 1e-13, ours is not: our iteration stops as
  // soon as a pass moves the mean by at most k 2^-26 in summed squares, and
  // what is left is about the step the next pass would make, a small fraction
  // of the last one. Measured: 1.1e-8 to 4.1e-8 for the six ape groups,
  // 4.3e-7 pooled, 7.6e-7 for save_files, and 1.8e-6 for near_stop_below,
  // whose last step is as large as the rule allows. Stopping after the first
  // pass leaves 1.4e-5 or more on every group, so this bound, unlike the
  // stopping rule's sqrt(k 2^-26) = 3.5e-4, would catch a loop that always
  // stopped there.
  EXPECT_LT(fullpdist(unitReference(r.consensus), ours.y)(0, 0), 5e-6);
}

// The grand mean that the save_files golden session saves (printed with six
// significant digits) is the R loop's consensus of the same specimens: the
// session pools square.txt and kite.txt, and the grand mean is their
// consensus turned to its principal axes once more, which changes it only by
// rounding. This checks the golden file against R, independently of the code
// that wrote it.
TEST(SavedGrandMean, IsTheRLoopsConsensusToThePrintedDigits) {
  ASSERT_EQ(fixture().count("save_files"), 1u) << "missing from the fixture";
  const RowVector& r = fixture().at("save_files").iterated;
  std::ifstream file(std::string(MORVANE_SESSIONS_DIR) +
                     "/save_files/expected_files/out/grand_mean.txt");
  std::vector<double> saved;
  for (double d; file >> d;) saved.push_back(d);
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(r.size()) + 1);
  for (Eigen::Index j = 0; j < r.size(); ++j) {
    // Half a unit in the sixth significant digit of the reference value.
    const double halfDigit = 5e-6 * std::pow(10.0, std::floor(std::log10(std::abs(r(j)))));
    EXPECT_NEAR(saved[j], r(j), halfDigit * (1 + 1e-9)) << "coordinate " << j + 1;
  }
  EXPECT_EQ(saved.back(), 999.0);
}

INSTANTIATE_TEST_SUITE_P(Apes, ShapesCrosscheckTest,
                         ::testing::Values("gorf", "gorm", "panf", "panm", "pongof", "pongom",
                                           "pooled"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });
INSTANTIATE_TEST_SUITE_P(Session, ShapesCrosscheckTest, ::testing::Values("save_files"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });
INSTANTIATE_TEST_SUITE_P(NearTheStoppingRule, ShapesCrosscheckTest,
                         ::testing::Values("near_stop_above", "near_stop_below"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace morvane
