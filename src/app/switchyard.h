// The switchyard: the one entry point for every user action of the analysis.
//
// MorvaneSwitch owns the analysis state, which lives from program start to
// exit and is changed only by actions. Each call runs exactly one action,
// chosen by its action string with exact, case-sensitive comparison against
// the cases in a fixed order; a string that matches none gets the message box
// "Fell through Case statement in Switchyard".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "platform/random.h"
#include "platform/types.h"

namespace morvane {

struct GrandMean;

// The analysis state. Lists are indexed by group number - 1. Entries beyond
// count may hold groups of an earlier load ("init" keeps them); only the
// groups 1..count are ever used.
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
};

class MorvaneSwitch {
 public:
  MorvaneSwitch(UserInterface& ui, Random& random);

  // Runs the action named by actionString. Errors that end the action
  // propagate (as morvane::Error) to the caller's action boundary.
  void operator()(const std::string& actionString);

  // The action strings, in case order.
  static const std::vector<std::string>& actions();

  AnalysisState& state() { return s_; }
  const AnalysisState& state() const { return s_; }

  // Named functions that are part of the switchyard's module.
  // MorvaneSaveBox(boxtag, append): writes a text control to a chosen file.
  void MorvaneSaveBox(const std::string& boxtag, bool append);

 private:
  struct Case {
    const char* name;
    void (MorvaneSwitch::*run)();
  };
  static const std::vector<Case>& cases();

  // Shared patterns.
  bool grandMeanGuard();
  bool protocolGuard();
  bool targetGuard();
  int activeGroup(const std::string& tag);  // a loaded group number 1..count, or throws
  void report(const std::string& text);     // replaces ResultsBox
  void busy();
  void done();
  void notAvailableYet(const std::string& action);

  // Actions.
  void LoadData();
  void LoadFileList();
  void LoadTargets();
  void LoadProtocol();
  void init();
  void ListLoad();
  void ComputeGrand();
  void ComputeGrandGroup();
  void FooteNNModel();
  void FooteNNModelWithin();
  void FooteNNSize();
  void LoadSubClade();
  void CalcHD();
  void BootCalcHD();
  void LoadGrandMean();
  void SaveGrandMean();
  void GroupMtoGrandM();
  void TradGroup();
  void BootMeantoGrandMean();
  void BootPartialMean();
  void CompareTrad();
  void SaveAllSizeTrad();
  void BootTradMean();
  void SizeMeanstoGrand();
  void BootSizeMean();
  void BootSizePartial();
  void BootSizeMeanTrad();
  void BootDualSizeTrad();
  void RarifyOne();
  void BootRMSMean();
  void BootPartialOne();
  void DistanceWGroup();
  void PairDistBet();
  void Clear();
  void AppendResults();
  void SaveResults();
  void SaveAllGroups();
  void SaveGroupList();
  void BendingEnergy();
  void BootBending();
  void ShowData1();
  void ShowData2();
  void Active1Up();
  void Active2Up();
  void Active1Down();
  void Active2Down();

  void step(const std::string& numberTag, int direction, const std::string& nameTag);
  void showActive(const std::string& tag, const char* style);
  void addGroup(const Matrix& table, const std::string& name);
  void adoptGrandMean(GrandMean g, int type);

  UserInterface& ui_;
  Random& random_;
  AnalysisState s_;
};

// A table chosen in the open dialog ("Enter file to Load?") and read: the
// table (none when the file cannot be read) and the file name without folder.
struct LoadedTable {
  std::optional<Matrix> table;
  std::string name;
};
// Shows the open dialog, reads the chosen file and changes the working folder
// to its folder. Nothing when the dialog was cancelled. Throws Error for a
// malformed file.
std::optional<LoadedTable> mfload(UserInterface& ui);

// showshape(x, style): draws every landmark of every row of x as one marker
// (x1 y1 ... xk yk and one trailing value that is not drawn) in the axes,
// with hold on, marker size 3, then axis auto and axis equal. Returns 1.
double showshape(PlotAxes& axes, const MatrixRef& x, const std::string& style = "k.");

}  // namespace morvane
