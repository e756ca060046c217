// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis state: everything the actions share, from program start to
// exit. Only actions change it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disparity/groups.h"
#include "morphospace/shape_pca.h"
#include "platform/error.h"
#include "platform/types.h"

namespace morvane {

// Lists are indexed by group number - 1. Entries beyond count may hold groups
// of an earlier load ("init" keeps them); only the groups 1..count are ever
// used.
struct AnalysisState {
  int count = 0;                   // number of loaded groups
  std::vector<Matrix> data;        // specimens of each group, one row each
  std::vector<Matrix> loaded;      // the same as loaded (data may since hold
                                   // them fitted onto the grand mean)
  std::vector<std::string> fname;  // file name of each group
  std::vector<int> datan;          // columns of each group at load (2k + 1)
  std::vector<int> datam;          // rows (specimens) of each group at load
  // Per group, per specimen: the landmarks (1-based) estimated at load, none
  // for a specimen read whole; and the method's name, empty when the group
  // had nothing estimated.
  std::vector<std::vector<std::vector<int>>> estimated;
  std::vector<std::string> estimatedBy;
  // Per group, per specimen: its ID in the landmark file it was imported
  // from, empty for one the file names not; no list for a group of a format
  // without names (a data file).
  std::vector<std::vector<std::string>> specimenIds;
  RowVector grandmean;              // empty: never set; all zero: not valid
  int grandmeantype = 0;            // 0 none, 1 all specimens, 2 group means, 3 loaded
  std::vector<double> sizetarget;   // target log centroid size per group, 0 = none
  bool targetactive = false;        // target sizes were loaded once
  Matrix tlengths;                  // length protocol
  bool tradmorphactive = false;     // a length protocol is loaded
  std::vector<Matrix> traddata;     // traditional lengths per group
  int SCcount = 0;                  // number of subclades
  std::string SCfile;               // subclade file whose count was read last, empty: none
  std::vector<std::string> SCname;  // subclade names
  std::vector<int> SubCladeMember;  // subclade number of each group
  std::shared_ptr<const ShapePca> morphospace;  // the morphospace shown last, if any

  // True when grandmean holds a usable grand mean (not empty, not all zero).
  bool hasGrandMean() const;

  // The loaded groups 1..count, and their file names.
  GroupsRef groups() const { return GroupsRef(data.data(), static_cast<std::size_t>(count)); }
  std::vector<std::string> names() const {
    return std::vector<std::string>(fname.begin(), fname.begin() + count);
  }
  // The specimens' IDs of the groups 1..count, as specimenIds holds them.
  std::vector<std::vector<std::string>> ids() const {
    std::vector<std::vector<std::string>> out(static_cast<std::size_t>(count));
    for (std::size_t g = 0; g < out.size() && g < specimenIds.size(); ++g) out[g] = specimenIds[g];
    return out;
  }

  // Loaded group n (1..count): its specimens, its file name and its target
  // log size (0: none). Throws Error for a number that names no loaded group.
  const Matrix& group(int n) const { return data[index(n, data.size())]; }
  const std::string& name(int n) const { return fname[index(n, fname.size())]; }
  double target(int n) const { return sizetarget[index(n, sizetarget.size())]; }

 private:
  std::size_t index(int n, std::size_t held) const {
    if (n < 1 || n > count || static_cast<std::size_t>(n) > held) {
      throw Error("There is no group " + std::to_string(n));
    }
    return static_cast<std::size_t>(n - 1);
  }
};

}  // namespace morvane
