// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/resampling.h"

#include <cmath>
#include <numeric>

#include "disparity/groups.h"
#include "geometry/configuration.h"
#include "platform/error.h"

namespace morvane {

namespace {

// Each drawn row number (1..n) goes to each(i, r) for position i.
template <class Each>
void drawRows(Eigen::Index n, Random& random, Each each) {
  // Each of the n positions draws its row number independently, so rows repeat or are left out, as
  // sampling with replacement does.
  const double nd = static_cast<double>(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    // uniform() is never 0 or 1, so the index is always 1..n.
    each(i, static_cast<Eigen::Index>(std::ceil(nd * random.uniform())));
  }
}

}  // namespace

void resampleRows(const MatrixRef& group, Random& random, Matrix& out) {
  out.resize(group.rows(), group.cols());
  // The output has the group's shape, and row i is a copy of the drawn row.
  drawRows(group.rows(), random,
           [&](Eigen::Index i, Eigen::Index r) { out.row(i) = group.row(r - 1); });
}

void resampleRows(const MatrixRef& group, Random& random, Matrix& out,
                  std::vector<Eigen::Index>& drawn) {
  out.resize(group.rows(), group.cols());
  drawn.resize(static_cast<std::size_t>(group.rows()));
  drawRows(group.rows(), random, [&](Eigen::Index i, Eigen::Index r) {
    out.row(i) = group.row(r - 1);
    // The drawn rows are also recorded 0-based, in the order they fill out.
    drawn[static_cast<std::size_t>(i)] = r - 1;
  });
}

void completeAgain(const MatrixRef& group, const Reestimate& again, Random& random,
                   CompletionBuffers& buffers) {
  // The resampled rows go to buffers.drawn and their 0-based source rows to buffers.from.
  resampleRows(group, random, buffers.drawn, buffers.from);
  buffers.all.resize(static_cast<std::size_t>(group.rows()));
  std::iota(buffers.all.begin(), buffers.all.end(), Eigen::Index{0});
  // The completed copy restarts from the whole group on every call, so no earlier draw's estimates
  // carry over.
  buffers.completed = group;
  again(buffers.from, buffers.all, buffers.completed);
}

ResidualBootstrap::ResidualBootstrap(const MatrixRef& x, double XT, SizeColumn size)
    : XT_(XT), size_(size) {
  // Fewer than two rows would leave no residuals to exchange between specimens.
  if (x.rows() < 2) {
    throw Error("A residual bootstrap needs at least two specimens, got " +
                std::to_string(x.rows()));
  }
  const Matrix sorted = sortsize(x);
  const Eigen::Index m = sorted.rows();
  const Eigen::Index n = sorted.cols();
  const Matrix gnxe = growveceq(sorted);
  t_ = logSizes(sorted);
  xbase_.resize(m, n);
  xresid_.resize(m, n);
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < n - 1; ++j) {
      // Each column except the last is split into a line in the log size, using gnxe's two
      // columns, plus a residual. The residual is the sorted value minus that line.
      xbase_(i, j) = t_(i) * gnxe(j, 0) + gnxe(j, 1);
      xresid_(i, j) = sorted(i, j) - xbase_(i, j);
    }
    // The last column is carried over as it is with a zero residual, so a draw never changes it.
    xbase_(i, n - 1) = sorted(i, n - 1);
    xresid_(i, n - 1) = 0.0;
  }
  xset1_.resize(m, n);
}

void ResidualBootstrap::draw(Random& random, Consensus& out) {
  const Eigen::Index m = xbase_.rows();
  const double md = static_cast<double>(m);
  for (Eigen::Index i = 0; i < m; ++i) {
    // Each row keeps its own base and takes the residual of a row drawn uniformly from 1 to m,
    // with replacement.
    const auto r = static_cast<Eigen::Index>(std::ceil(md * random.uniform()));
    xset1_.row(i) = xbase_.row(i) + xresid_.row(r - 1);
  }
  // The sizes of xset1 are those of the sorted group, so its log sizes are t_.
  standardiseInto(xset1_, t_, XT_, size_, xset2_, standardise_);
  getconsensuspcafullInto(xset2_, out, previous_);
}

Consensus BootMeanatXT2(const MatrixRef& x, double XT, Random& random) {
  Consensus out;
  // Both one-shot helpers build a fresh bootstrap for a single draw and differ only in the size
  // column passed.
  ResidualBootstrap(x, XT, SizeColumn::Own).draw(random, out);
  return out;
}

Consensus BootMeanatXT3(const MatrixRef& x, double XT, Random& random) {
  Consensus out;
  ResidualBootstrap(x, XT, SizeColumn::Target).draw(random, out);
  return out;
}

}  // namespace morvane
