// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/hull_volume.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Last: qhull's headers define macros (True, False, ...) that nothing else
// should see; the file also compiles on its own in a unity build.
#include <libqhull_r/qhull_ra.h>

#include "disparity/disparity_metrics.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

constexpr const char* kWhat = "convex hull volume";

// What qhull writes to its error file, gathered in memory.
class ErrorText {
 public:
  ErrorText() : file_(open_memstream(&buffer_, &size_)) {}
  ~ErrorText() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;

  FILE* file() const { return file_; }
  // Its first line that is not blank.
  std::string firstLine() {
    if (file_ == nullptr) return {};
    std::fflush(file_);
    const std::string all(buffer_ == nullptr ? "" : buffer_, size_);
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      if (line.find_first_not_of(' ') != std::string::npos) return line;
      start = end + 1;
    }
    return {};
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  FILE* file_;
};

// qh_getarea (the facets' areas and the hull's volume into qh->totvol) with
// qhull's error exit set to return here, as qh_new_qhull sets it for its own
// work: an error in it gives its exit code instead of jumping into a frame
// that has returned. No object with a destructor lives in this frame.
int getArea(qhT* qh) {
  qh->NOerrexit = False;
  const int code = setjmp(qh->errexit);
  if (code == 0) qh_getarea(qh, qh->facet_list);
  qh->NOerrexit = True;
  return code;
}

std::string flatMessage(Eigen::Index q, const std::string& reason) {
  std::string out = sprintf("The %s is zero: the specimens lie in fewer than %i dimensions, or "
                            "too near it to measure",
                            {kWhat, q});
  if (!reason.empty()) out += " (qhull: " + reason + ")";
  return out;
}

}  // namespace

double hullVolume(const MatrixRef& points) {
  checkSpanningPoints(points, kWhat);
  const Eigen::Index q = points.cols();
  const Eigen::Index n = points.rows();
  if (q > kMostHullAxes) {
    throw Error(sprintf("The %s takes at most %i axes; these points have %i (choose fewer "
                        "principal components)",
                        {kWhat, kMostHullAxes, q}));
  }
  if (!points.allFinite()) {
    throw Error(sprintf("The %s needs finite coordinates; a specimen has one that is not a "
                        "number",
                        {kWhat}));
  }
  if (q == 1) {
    const double range = points.maxCoeff() - points.minCoeff();
    if (!(range > 0.0)) throw Error(flatMessage(q, {}));
    return range;
  }

  // qhull reads the points as one block of rows; it does not change them
  // with the options given, but takes them as not const.
  std::vector<coordT> coords(static_cast<std::size_t>(n * q));
  for (Eigen::Index r = 0; r < n; ++r) {
    for (Eigen::Index c = 0; c < q; ++c) coords[static_cast<std::size_t>(r * q + c)] = points(r, c);
  }
  ErrorText errors;
  if (errors.file() == nullptr) {
    throw Error(sprintf("The %s cannot be computed: out of memory", {kWhat}));
  }
  auto qh = std::make_unique<qhT>();
  qh_zero(qh.get(), errors.file());
  char options[] = "qhull Qt";
  int exitcode = qh_new_qhull(qh.get(), static_cast<int>(q), static_cast<int>(n), coords.data(),
                              False, options, nullptr, errors.file());
  if (exitcode == qh_ERRnone) exitcode = getArea(qh.get());
  const double volume = exitcode == qh_ERRnone ? qh->totvol : 0.0;
  qh_freeqhull(qh.get(), !qh_ALL);
  int curlong = 0;
  int totlong = 0;
  qh_memfreeshort(qh.get(), &curlong, &totlong);

  if (exitcode == qh_ERRsingular || exitcode == qh_ERRprec) {
    throw Error(flatMessage(q, errors.firstLine()));
  }
  if (exitcode != qh_ERRnone) {
    throw Error(sprintf("The %s cannot be computed (qhull: %s)", {kWhat, errors.firstLine()}));
  }
  if (!(volume > 0.0)) throw Error(flatMessage(q, {}));
  return volume;
}

}  // namespace morvane
