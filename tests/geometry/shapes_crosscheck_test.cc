// Morvane's consensus and Procrustes distances against values computed
// independently with the R package shapes (procGPA, procdist) on the ape data.
// The reference values are in tests/data/shapes_crosscheck.txt, written by
// scripts/shapes_fixture.R (which says how to rerun it).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
  RowVector consensus;  // 2k numbers, procGPA's mean as it came
  std::vector<double> full;
  std::vector<double> partial;
};

std::vector<double> numbersAfterKey(std::istringstream& in) {
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

std::map<std::string, Reference> readFixture() {
  std::ifstream file(std::string(MORVANE_TEST_DATA_DIR) + "/shapes_crosscheck.txt");
  std::map<std::string, Reference> groups;
  Reference* current = nullptr;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "group") {
      std::string name;
      in >> name;
      current = &groups[name];
      in >> current->specimens >> current->landmarks;
    } else if (current != nullptr && key == "consensus") {
      const std::vector<double> v = numbersAfterKey(in);
      current->consensus = Eigen::Map<const RowVector>(v.data(), static_cast<Eigen::Index>(v.size()));
    } else if (current != nullptr && key == "full") {
      current->full = numbersAfterKey(in);
    } else if (current != nullptr && key == "partial") {
      current->partial = numbersAfterKey(in);
    }
  }
  return groups;
}

const std::vector<std::string> kGroups = {"gorf", "gorm", "panf", "panm", "pongof", "pongom"};

Matrix loadApes(const std::string& name) {
  const std::string dir = std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/";
  if (name != "pooled") return dload(dir + name + ".txt").value();
  std::vector<Matrix> parts;
  for (const std::string& g : kGroups) {
    parts.push_back(dload(dir + g + ".txt").value());
  }
  return stackRows(parts);
}

// R's mean made a reference row: a trailing number appended, then centred and
// scaled to unit centroid size (procGPA's mean is on the data's scale).
RowVector unitReference(const RowVector& landmarks) {
  RowVector row(landmarks.size() + 1);
  row << landmarks, 0.0;
  return centerref(row);
}

class ShapesCrosscheckTest : public testing::TestWithParam<std::string> {
 protected:
  static const std::map<std::string, Reference>& fixture() {
    static const std::map<std::string, Reference> groups = readFixture();
    return groups;
  }
};

TEST_P(ShapesCrosscheckTest, DistancesToTheRConsensus) {
  ASSERT_EQ(fixture().count(GetParam()), 1u) << "missing from the fixture";
  const Reference& r = fixture().at(GetParam());
  const Matrix data = loadApes(GetParam());
  ASSERT_EQ(data.rows(), r.specimens);
  ASSERT_EQ(data.cols(), 2 * r.landmarks + 1);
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

TEST_P(ShapesCrosscheckTest, ConsensusIsTheRConsensusShape) {
  ASSERT_EQ(fixture().count(GetParam()), 1u) << "missing from the fixture";
  const Reference& r = fixture().at(GetParam());
  ASSERT_EQ(r.consensus.size(), 2 * r.landmarks);
  const Consensus ours = getconsensuspcafull(loadApes(GetParam()));
  // Compared as shapes, by the full Procrustes distance between the two
  // means (the two programs turn their means differently).
  //
  // R's mean is converged to about 1e-13, ours is not: our iteration stops as
  // soon as the mean moves by at most k 2^-26 in summed squares, that is by a
  // Euclidean step of at most sqrt(k 2^-26) (3.5e-4 for 8 landmarks). The
  // passes contract strongly, so the remaining distance to the exact mean is
  // below that last step, and sqrt(k 2^-26) is the tolerance the stopping rule
  // guarantees. Measured on these data: 1.1e-8 to 4.1e-8 for the six groups,
  // 4.3e-7 for the pooled data.
  const double tolerance = std::sqrt(r.landmarks * 0x1p-26);
  EXPECT_LT(fullpdist(unitReference(r.consensus), ours.y)(0, 0), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Apes, ShapesCrosscheckTest,
                         testing::Values("gorf", "gorm", "panf", "panm", "pongof", "pongom", "pooled"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace morvane
