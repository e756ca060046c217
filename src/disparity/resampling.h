// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a group is resampled in a bootstrap replicate.
//
// Ordinary resampling draws N specimens of a group of N with replacement. The
// residual bootstrap keeps every specimen's size and allometric (fitted)
// shape and gives it the residual of a specimen drawn with replacement, then
// moves every specimen along the replicate's own regression to a target size.
// Draws come from the random source passed in, in the order stated, one
// uniform number u per specimen giving specimen ceil(u N).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "geometry/consensus.h"
#include "geometry/size_standardisation.h"
#include "platform/random.h"
#include "platform/types.h"

namespace morvane {

// Rows t1 = ceil(N u_i), i = 1..N, of group (N x w), in drawn order, into out
// (resized to N x w; no allocation when it has that size).
void resampleRows(const MatrixRef& group, Random& random, Matrix& out);
// The same draws, also writing the drawn rows' numbers (0-based, in drawn
// order) to drawn.
void resampleRows(const MatrixRef& group, Random& random, Matrix& out,
                  std::vector<Eigen::Index>& drawn);

// Missing landmarks estimated afresh inside a replicate, for a group whose
// specimens had landmarks estimated when it was loaded. from: the specimens
// (0-based rows of the group, repeats allowed) whose complete ones make the
// estimates' reference; drawn: the specimens whose estimates are made again,
// rows holding them (drawn.size() rows) as they were estimated at load. rows
// is left as it is where from holds too few complete specimens for the
// method. Called from several threads at once. An empty function: the group
// had nothing estimated.
using Reestimate = std::function<void(std::span<const Eigen::Index> from,
                                      std::span<const Eigen::Index> drawn, Matrix& rows)>;

// Working storage of completeAgain, kept between replicates.
struct CompletionBuffers {
  Matrix completed;                // the group, completed afresh
  Matrix drawn;                    // the specimens drawn for the reference
  std::vector<Eigen::Index> from;  // their rows in the group
  std::vector<Eigen::Index> all;   // 0 .. N - 1
};
// For a replicate that does not itself draw specimens (the residual
// bootstrap): the group's specimens drawn with replacement (resampleRows, N
// uniform numbers from random), and every specimen's estimates made afresh
// from the complete ones drawn, into buffers.completed.
void completeAgain(const MatrixRef& group, const Reestimate& again, Random& random,
                   CompletionBuffers& buffers);

// A group prepared for residual-bootstrap replicates at one target log size
// (BootMeanatXT2 with SizeColumn::Own, BootMeanatXT3 with SizeColumn::Target).
// What does not depend on the draws (the order by size, the regression of each
// coordinate on log size, fitted values and residuals) is computed once here;
// each draw() then costs m draws, one regression and one consensus, and after
// the first call allocates nothing.
class ResidualBootstrap {
 public:
  // x: m x n group (last column the centroid size), m >= 2 with at least two
  // different sizes; XT: the target log size. Throws Error otherwise.
  ResidualBootstrap(const MatrixRef& x, double XT, SizeColumn size);

  // One replicate: out.y the consensus of the resampled, size-corrected group
  // (width n, trailing 999); out.xpt its m specimens fitted onto it, in
  // ascending order of size.
  void draw(Random& random, Consensus& out);

 private:
  double XT_;
  SizeColumn size_;
  Matrix xbase_;   // fitted values; last column the sizes
  Matrix xresid_;  // residuals; last column 0
  ColVector t_;    // log sizes of the sorted specimens
  Matrix xset1_;
  Matrix xset2_;
  StandardiseBuffers standardise_;
  RowVector previous_;
};

// One residual-bootstrap replicate of x at target log size XT: {y, xset2}.
// BootMeanatXT2 keeps each specimen's size in xset2's last column;
// BootMeanatXT3 (standardsize2) puts exp(XT) there.
Consensus BootMeanatXT2(const MatrixRef& x, double XT, Random& random);
Consensus BootMeanatXT3(const MatrixRef& x, double XT, Random& random);

}  // namespace morvane
