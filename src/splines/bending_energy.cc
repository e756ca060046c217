// SPDX-License-Identifier: GPL-3.0-or-later
#include "splines/bending_energy.h"

#include <memory>

#include <string>

#include "disparity/resampling.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "splines/thin_plate_spline.h"

namespace morvane {
namespace {

// Rows are specimens and columns the numbers of one specimen, so both groups must have the same
// column count.
void checkGroups(const MatrixRef& group1, const MatrixRef& group2) {
  const struct {
    const MatrixRef& group;
    const char* which;
  } groups[] = {{group1, "first"}, {group2, "second"}};
  for (const auto& g : groups) {
    if (g.group.rows() < 2) {
      throw Error(std::string("The bending energy between two group means needs at least two "
                              "specimens in each group, the ") +
                  g.which + " group has " + std::to_string(g.group.rows()));
    }
  }
  if (group1.cols() != group2.cols()) {
    throw Error("The bending energy between two group means needs groups of the same landmarks; "
                "the first group's rows have " +
                std::to_string(group1.cols()) + " numbers, the second's " +
                std::to_string(group2.cols()));
  }
  // An odd count of at least 7 allows three landmarks of two numbers each plus the one trailing
  // number. Both 6 and 8 fail this test.
  if (group1.cols() % 2 == 0 || group1.cols() < 7) {
    throw Error("The bending energy between two group means needs rows of at least three "
                "landmarks and one trailing number (an odd count, 7 or more), got " +
                std::to_string(group1.cols()) + " numbers");
  }
}

// The range positions are 1-based, hence the subtraction of one from each when indexing the sorted
// column.
BendingRange rangeOf(const Matrix& sorted, Eigen::Index column, int nlower, int nupper) {
  return {sorted(nlower - 1, column), sorted(nupper - 1, column)};
}

}  // namespace

Bending bendingEnergy(const MatrixRef& group1, const MatrixRef& group2) {
  checkGroups(group1, group2);
  // Each group is reduced to its consensus row, and the distance and the energy are both measured
  // between those two rows.
  const RowVector x1ref = getconsensuspcafull(group1).y;
  const RowVector x2ref = getconsensuspcafull(group2).y;
  return {fullpdist(x1ref, x2ref)(0, 0), getpwpcaenergy(x1ref, x2ref)(0)};
}

BendingBootstrap bootstrapBending(const MatrixRef& g1, const MatrixRef& g2, int nboots,
                                  std::uint64_t runSeed, const ReplicateProgress& progress) {
  // This check comes before any work is done, so too few replicates fail before the groups are
  // even checked or resampled.
  if (lowerRangePosition(nboots) < 1) {
    throw Error("A 95 percent range needs at least 40 replicates, got " + std::to_string(nboots));
  }
  BendingBootstrap r;
  // Computing the observed values first also runs checkGroups, so bad groups throw before any
  // replicate thread starts.
  r.observed = bendingEnergy(g1, g2);
  r.nboots = nboots;

  // Every thread keeps the storage of its replicates: after its first, a
  // replicate allocates nothing. (The warps cannot be copied, so the storage
  // is held by pointer; each thread's statistic makes its own.)
  struct Storage {
    Matrix resampled1, resampled2;
    Consensus mean1, mean2;
    RowVector previous;
    Matrix fitted;
    ColVector distance;
    PrincipalWarps warps;
  };
  // Each call builds a statistic with a fresh Storage, so statistics never share scratch space. g1
  // and g2 are captured by reference and must outlive runReplicates.
  auto make = [&g1, &g2] {
    return ReplicateStatistic(
        [&g1, &g2, w = std::make_shared<Storage>()](Random& random, Eigen::Ref<RowVector> out) {
          resampleRows(g1, random, w->resampled1);
          resampleRows(g2, random, w->resampled2);
          // previous is scratch space that both consensus calls reuse, one after the other.
          getconsensuspcafullInto(w->resampled1, w->mean1, w->previous);
          getconsensuspcafullInto(w->resampled2, w->mean2, w->previous);
          fullpdistInto(w->mean1.y, w->mean2.y, w->fitted, w->distance);
          w->warps.reset(w->mean1.y);
          const double energy = w->warps.energy(w->mean2.y);
          // The column order is 0 distance, 1 energy, 2 energy per distance. The rangeOf calls
          // below and the columns table in bendingReplicates depend on this order.
          out(0) = w->distance(0);
          out(1) = energy;
          out(2) = energy / w->distance(0);
        });
  };
  // The result has one row per replicate and three columns.
  const Matrix values = runReplicates(nboots, 3, runSeed, make, progress);

  // rangeOf reads the two range ends at fixed positions in these sorted columns.
  r.replicates = sortColumns(values);
  r.nlower = lowerRangePosition(nboots);
  r.nupper = upperRangePosition(nboots);
  r.distance = rangeOf(r.replicates, 0, r.nlower, r.nupper);
  r.energy = rangeOf(r.replicates, 1, r.nlower, r.nupper);
  r.energyPerDistance = rangeOf(r.replicates, 2, r.nlower, r.nupper);
  return r;
}

namespace {

std::string header(int n1, const std::string& name1, int n2, const std::string& name2) {
  return sprintf(
      "For Group %i from File  %s \n and Group %i from File %s \n ------------------- \n ",
      {n1, name1, n2, name2});
}
std::string distancePiece(const Bending& b) {
  return sprintf("\n \n The distance between the two group means was %2.4g", {b.distance});
}
std::string energyPiece(const Bending& b) {
  return sprintf("\n \n The bending energy from 1st mean to 2nd mean is %4.4g", {b.energy});
}
std::string perDistancePiece(const Bending& b) {
  // The ratio is computed from the observed values, in the same way as column 2 of each replicate.
  return sprintf("\n \n The bending energy per unit distance from 1st mean to 2nd mean is %5.4g",
                 {b.energy / b.distance});
}

}  // namespace

std::string bendingReport(int n1, const std::string& name1, int n2, const std::string& name2,
                          const Bending& b) {
  return strcat(
      {header(n1, name1, n2, name2), distancePiece(b), energyPiece(b), perDistancePiece(b)});
}

std::string bendingBootstrapReport(int n1, const std::string& name1, int n2,
                                   const std::string& name2, const BendingBootstrap& r) {
  const Bending& b = r.observed;
  return strcat({
      header(n1, name1, n2, name2),
      distancePiece(b),
      sprintf("\n The 95 percent range of bootstrap distances was %2.4g to %2.4g",
              {r.distance.lower, r.distance.upper}),
      energyPiece(b),
      sprintf("\n The 95 percent range of bootstrap bending energies was %5.5g to %5.5g",
              {r.energy.lower, r.energy.upper}),
      perDistancePiece(b),
      sprintf("\n The 95 percent range of bootstrap bending energy/distance was %5.5g to %5.5g",
              {r.energyPerDistance.lower, r.energyPerDistance.upper}),
  });
}

ReplicatePanels bendingReplicates(int n1, const std::string& name1, int n2,
                                  const std::string& name2, const BendingBootstrap& r) {
  ReplicatePanels out;
  out.run = "Bending energy from group " + std::to_string(n1) + " (" + name1 + ") to group " +
            std::to_string(n2) + " (" + name2 + "), " + std::to_string(r.nboots) + " bootstraps";
  const Bending& b = r.observed;
  const struct {
    const char* quantity;
    double observed;
    BendingRange range;
  } columns[] = {{"Distance between the means", b.distance, r.distance},
                 {"Bending energy", b.energy, r.energy},
                 {"Bending energy per unit distance", b.energy / b.distance, r.energyPerDistance}};
  // The column count is also bounded by the matrix, so a replicates matrix with fewer than three
  // columns yields fewer panels.
  for (Eigen::Index c = 0; c < 3 && c < r.replicates.cols(); ++c) {
    const auto& column = columns[c];
    out.panels.push_back(replicatePanel(column.quantity, r.replicates.col(c), column.observed,
                                        column.range.lower, column.range.upper));
  }
  return out;
}

}  // namespace morvane
