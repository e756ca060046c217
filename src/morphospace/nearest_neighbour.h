// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest-neighbour model of morphospace occupation (Foote 1990): do the
// points (group means, or the specimens of one group) sit further apart or
// closer together than random points drawn from a model of the same
// morphospace?
//
// The observed nearest-neighbour (NN) distances of the points are compared
// with simulations in which every point's neighbours are replaced by m - 1
// random points, drawn coordinate by coordinate from a Gaussian or a uniform
// model whose centre and spread per column come either from the points' own
// column means and standard deviations ("Normal-Gaussian" estimates) or from
// their column ranges widened by one nj-th on each side ("Sadler-style"
// estimates, nj the number of columns).
#pragma once

#include <cstdint>
#include <string>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "platform/types.h"

namespace morvane {

// Scratch storage of nndistInto, reused between calls.
struct NNWorkspace {
  Matrix fitted;
  ColVector d;
};

// The distance from every row of xdata (m >= 2 configuration rows) to its
// nearest neighbour. With xself the neighbours are the other rows of xdata
// (each pair measured once, the later row fitted onto the earlier); otherwise
// they are the first m - 1 rows of ydata, each fitted onto the row of xdata.
// Distances are full Procrustes distances (fullpdist); a NaN distance is
// passed over unless all are NaN, as the runtime's min does. Returns 1 x m.
// Throws Error for fewer than two rows of xdata, and without xself for fewer
// than m - 1 rows of ydata or rows of another width.
RowVector nndist(const MatrixRef& xdata, const MatrixRef& ydata, bool xself);
void nndistInto(const MatrixRef& xdata, const MatrixRef& ydata, bool xself, NNWorkspace& work,
                RowVector& y);

// The two options of the model: the range estimate and the distribution.
struct NNOptions {
  bool sadler = false;   // Sadler-style range estimates, else Normal-Gaussian
  bool gaussian = true;  // Gaussian model, else uniform
};

// The model of the points' morphospace, one entry per column.
struct NNModel {
  RowVector meanj;      // centre
  RowVector sdj;        // spread (standard deviation)
  RowVector simjmin;    // lower limit of the uniform model, meanj - sqrt(3) sdj
  RowVector simjrange;  // its width, 2 sqrt(3) sdj
};
// points: m >= 2 rows. Throws Error otherwise.
NNModel nnModel(const MatrixRef& points, bool sadler);

// One simulated set: every entry of nndata (its size is kept) drawn in turn,
// row by row and column by column within a row: meanj + sdj * a standard
// normal deviate (gaussian), else simjmin + simjrange * a uniform one on
// (0, 1). A column of spread 0 keeps its centre exactly.
void drawNNSet(const NNModel& model, bool gaussian, Random& random, Matrix& nndata);

// 1-based positions of the 95 percent range ends of n simulations, both
// rounded up: max(1, ceil(0.025 n)) and ceil(0.975 n) (3 and 98 for 100).
int nnLowerPosition(int n);
int nnUpperPosition(int n);

// One run of the model.
struct NNSimulation {
  NNOptions options;
  int nboots = 0;      // number of simulations
  double orignn = 0;   // mean observed NN distance
  double orrange = 0;  // range (max - min) of the observed NN distances
  double obstd = 0;    // their standard deviation (divisor m - 1)
  int nnord = 0;       // simulations with a mean NN distance strictly below orignn
  // Per simulation, each list sorted ascending on its own: mean NN distance,
  // mean relative excess (observed - simulated) / simulated, and the range
  // and standard deviation of the simulated NN distances.
  ColVector bsnn, pmean, borange, bostd;
  int lower = 1, upper = 1;  // 1-based range positions (nnLowerPosition)
};

// Runs nboots >= 1 simulations of the model of points (m >= 2 rows). Each
// simulated set of m - 1 rows is drawn row by row, column by column, from the
// replicate's own random stream (runSeed, replicate number); with fitOnto it
// is then superimposed onto that row by the partial fit (getpsup). Throws
// Error outside that domain, Cancelled from progress.
NNSimulation simulateNearestNeighbours(const MatrixRef& points, const RowVector* fitOnto,
                                       NNOptions options, int nboots, std::uint64_t runSeed,
                                       const ReplicateProgress& progress = {});

// The reports: the model over the group means, within group n, and over the
// size-standardised group means.
std::string footeNNReport(const NNSimulation& r);
std::string footeNNWithinReport(const NNSimulation& r, int n);
std::string footeNNSizeReport(const NNSimulation& r);
// The replicates of a simulation: the mean, range and standard deviation of
// the nearest-neighbour distances and the mean relative excess, each with the
// 95 percent range the reports give. what: the points simulated ("the group
// means").
ReplicatePanels nearestNeighbourReplicates(const NNSimulation& r, const std::string& what);

}  // namespace morvane
