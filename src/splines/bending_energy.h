// SPDX-License-Identifier: GPL-3.0-or-later
// The bending energy between the means of two groups, observed and
// bootstrapped, and the texts that report it.
//
// Each group's mean is its consensus (getconsensuspcafull). The distance is
// the full Procrustes distance of the second mean to the first; the bending
// energy is that of the thin-plate spline from the first mean to the second
// (getpwpcaenergy, the first mean the reference and the second as its
// consensus returned it, with no further fit). The energy ignores the affine
// part of the change, so two groups that differ by an affine map only have a
// distance but no bending energy; so do any two groups of three landmarks.
#pragma once

#include <cstdint>
#include <string>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "platform/types.h"

namespace morvane {

struct Bending {
  double distance;
  double energy;
};

// group1, group2: at least two specimens each, of one width 2k + 1 with
// k >= 3. Throws Error otherwise. Coincident landmarks in the first mean
// give a NaN energy (see thin_plate_spline.h).
Bending bendingEnergy(const MatrixRef& group1, const MatrixRef& group2);

// The 95 percent range of one list of replicate values.
struct BendingRange {
  double lower = 0;
  double upper = 0;
};

struct BendingBootstrap {
  Bending observed{};  // from the groups as loaded (bendingEnergy)
  int nboots = 0;
  Matrix replicates;  // nboots x 3: distance, energy, energy per unit
                      // distance, every column sorted ascending on its own
  int nlower = 1;     // the 1-based positions of the range ends in a column
  int nupper = 1;
  BendingRange distance;
  BendingRange energy;
  BendingRange energyPerDistance;
};

// Every replicate resamples the specimens of group 1 with replacement to its
// own count, then those of group 2, from the replicate's random stream; takes
// the consensus of each, the distance between them and the bending energy
// from the first to the second (a spline of the first bootstrap mean, new in
// every replicate), and their quotient. Each list's range ends are at the
// positions floor(0.025 nboots) and ceil(0.975 nboots) of the list sorted
// ascending. nboots >= 40. Throws Error outside the domain of bendingEnergy
// or for fewer replicates, Cancelled from progress.
BendingBootstrap bootstrapBending(const MatrixRef& g1, const MatrixRef& g2, int nboots,
                                  std::uint64_t runSeed, const ReplicateProgress& progress = {});

// The reports of group n1 (file name1) against group n2 (file name2).
std::string bendingReport(int n1, const std::string& name1, int n2, const std::string& name2,
                          const Bending& b);
std::string bendingBootstrapReport(int n1, const std::string& name1, int n2,
                                   const std::string& name2, const BendingBootstrap& r);
// Its replicates: the distance, the bending energy and the energy per unit
// distance, each with its range.
ReplicatePanels bendingReplicates(int n1, const std::string& name1, int n2,
                                  const std::string& name2, const BendingBootstrap& r);

}  // namespace morvane
