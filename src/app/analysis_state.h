// The analysis state: everything the actions share, from program start to
// exit. Only actions change it.
#pragma once

#include <string>
#include <vector>

#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

// Lists are indexed by group number - 1. Entries beyond count may hold groups
// of an earlier load ("init" keeps them); only the groups 1..count are ever
// used.
struct AnalysisState {
  int count = 0;                     // number of loaded groups
  std::vector<Matrix> data;          // specimens of each group, one row each
  std::vector<std::string> fname;    // file name of each group
  std::vector<int> datan;            // columns of each group at load (2k + 1)
  std::vector<int> datam;            // rows (specimens) of each group at load
  RowVector grandmean;               // empty: never set; all zero: not valid
  int grandmeantype = 0;             // 0 none, 1 all specimens, 2 group means, 3 loaded
  std::vector<double> sizetarget;    // target log centroid size per group, 0 = none
  bool targetactive = false;         // target sizes were loaded once
  Matrix tlengths;                   // length protocol
  bool tradmorphactive = false;      // a length protocol is loaded
  std::vector<Matrix> traddata;      // traditional lengths per group
  int SCcount = 0;                   // number of subclades
  std::vector<std::string> SCname;   // subclade names
  std::vector<int> SubCladeMember;   // subclade number of each group

  // True when grandmean holds a usable grand mean (not empty, not all zero).
  bool hasGrandMean() const;

  // The loaded groups 1..count, and their file names.
  GroupsRef groups() const { return GroupsRef(data.data(), static_cast<std::size_t>(count)); }
  std::vector<std::string> names() const {
    return std::vector<std::string>(fname.begin(), fname.begin() + count);
  }
};

}  // namespace morvane
