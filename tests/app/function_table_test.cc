// SPDX-License-Identifier: GPL-3.0-or-later
// The named-function table and the dispatcher Morvane.
#include "app/function_table.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/step_table.h"
#include "app_fixture.h"
#include "memory_cap.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane::test {
namespace {

using testing::expectError;

constexpr int kAny = FunctionEntry::kAny;

struct Declared {
  std::string name;
  int inputs;
  int outputs;
};

// The program's functions with the numbers of inputs and outputs they declare.
TEST(FunctionTable, DeclaresEveryFunction) {
  const std::vector<Declared> cases = {
      {"Morvane", kAny, kAny},
      {"MorvaneSwitch", 1, 0},
      {"MorvaneSaveBox", 2, 0},
      {"dload", 1, 1},
      {"mfload", 1, 2},
      {"showshape", 2, 1},
      {"CopyBigImage", 1, 0},
      {"CopyImageEPS", 1, 0},
      {"setsymbolfill", 2, 0},
      {"incrementsymbolsize", 2, 0},
      {"incrementlinethickness", 2, 0},
      {"setlinethickness", 2, 0},
      {"spiffyfish", 0, 0},
      {"boringcursor", 0, 0},
      {"centsize", 1, 1},
      {"centpos", 1, 1},
      {"centerref", 1, 1},
      {"vertxy", 1, 1},
      {"growveceq", 1, 1},
      {"sortsize", 1, 1},
      {"getpsup", 2, 1},
      {"getfullpsup", 2, 1},
      {"getconsensuspcafull", 1, 2},
      {"pcaalign", 1, 1},
      {"fullpdist", 2, 1},
      {"pdisthds", 2, 1},
      {"pairwisefull", 2, 1},
      {"standardsize", 3, 2},
      {"standardsize2", 3, 2},
      {"nndist", 3, 1},
      {"scdisparity", 3, 2},
      {"onegrouprarify", 3, 0},
      {"formtrad2", 2, 1},
      {"gettspl", 1, 1},
      {"gettpse", 1, 1},
      {"uspline", 2, 1},
      {"uniparmproc", 1, 1},
      {"getpwpca", 2, 1},
      {"getpwpcaenergy", 2, 1},
      {"scpcoeffpca", 3, 1},
  };
  const FunctionTable table = FunctionTable::standard();
  for (const Declared& c : cases) {
    SCOPED_TRACE(c.name);
    const FunctionEntry* f = table.find(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->inputs, c.inputs);
    EXPECT_EQ(f->outputs, c.outputs);
  }
  for (const char* name :
       {"openfig", "guihandles", "guidata", "movegui", "cla", "title", "isvarname", "iskeyword"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(table.find(name), nullptr);
  }
  EXPECT_EQ(table.find("morvaneswitch"), nullptr);  // names are case-sensitive
}

class FunctionCalls : public AppTest {
 protected:
  std::vector<Value> call(const std::string& name, const std::vector<Value>& args, int nargout) {
    return session_.functions().call(session_, name, args, nargout);
  }
};

struct BadCall {
  std::string label;
  std::string name;
  std::vector<Value> args;
  int nargout;
  std::string message;  // the words that matter in the error
};

TEST_F(FunctionCalls, MoreInputsOrOutputsThanDeclaredAreErrors) {
  const Value square = rows({{0, 0, 1, 0, 1, 1, 0, 1, 9}});
  const std::vector<BadCall> cases = {
      {"input to a function of none",
       "spiffyfish",
       {1.0},
       0,
       "Too many input arguments: spiffyfish takes at most 0."},
      {"second input",
       "MorvaneSwitch",
       {std::string("ListLoad"), std::string("x")},
       0,
       "Too many input arguments: MorvaneSwitch takes at most 1."},
      {"third input",
       "getpsup",
       {square, square, square},
       0,
       "Too many input arguments: getpsup takes at most 2."},
      {"output of a function of none",
       "boringcursor",
       {},
       1,
       "Too many output arguments: boringcursor gives at most 0."},
      {"second output",
       "centsize",
       {square},
       2,
       "Too many output arguments: centsize gives at most 1."},
      {"third output",
       "getconsensuspcafull",
       {square},
       3,
       "Too many output arguments: getconsensuspcafull gives at most 2."},
      {"unknown function", "nosuchfunction", {}, 0, "Undefined function 'nosuchfunction'."},
      {"wrong letter case", "Centsize", {square}, 0, "Undefined function 'Centsize'."},
  };
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.label);
    ui_.setPointer(Pointer::Watch);
    expectError([&] { call(c.name, c.args, c.nargout); }, c.message);
    if (c.nargout > 0) continue;  // a session script's call asks for no output
    // Through the session the same call ends as one console line.
    session_.call(c.name, c.args);
    const std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  }
}

TEST_F(FunctionCalls, KnownAnswers) {
  // The unit square: every landmark lies sqrt(0.5) from the centroid
  // (0.5, 0.5), so the centroid size is sqrt(4 * 0.5) = sqrt(2).
  const Value square = rows({{0, 0, 1, 0, 1, 1, 0, 1, 9}});
  std::vector<Value> out = call("centsize", {square}, 1);
  ASSERT_EQ(out.size(), 1u);
  expectNear(asMatrix(out[0], "centsize"), rows({{std::sqrt(2.0)}}), 1e-15);

  // dload gives the number -1 for a file that cannot be opened.
  out = call("dload", {dir() + "missing.txt"}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(asNumber(out[0], "dload"), -1.0);

  write("t.txt", "1 2 3\n4 5 6\n");
  out = call("dload", {dir() + "t.txt"}, 1);
  ASSERT_EQ(out.size(), 1u);
  expectNear(asMatrix(out[0], "dload"), rows({{1, 2, 3}, {4, 5, 6}}), 0);

  // showshape answers 1 and draws one marker per landmark.
  out = call("showshape", {square, std::string("r*")}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(asNumber(out[0], "showshape"), 1.0);
  ASSERT_EQ(axes().series().size(), 1u);
  EXPECT_EQ(axes().series()[0].x, (std::vector<double>{0, 1, 1, 0}));
  EXPECT_EQ(axes().series()[0].y, (std::vector<double>{0, 0, 1, 1}));
}

// The morphospace functions take the script's arguments and refuse what they
// cannot use with a message.
TEST_F(FunctionCalls, MorphospaceFunctions) {
  // Two configurations: each is the other's only neighbour, at one distance.
  const Matrix two = rows({{-0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5, 999},
                           {-0.5, -0.5, 0.5, -0.5, 0.7, 0.5, -0.3, 0.5, 999}});
  std::vector<Value> out = call("nndist", {two, two, 1.0}, 1);
  const Matrix d = asMatrix(out.at(0), "nndist");
  ASSERT_EQ(d.cols(), 2);
  EXPECT_GT(d(0, 0), 0.0);
  EXPECT_EQ(d(0, 0), d(0, 1));

  Matrix four(4, 9);
  four << two, two;
  four(2, 4) = 0.6;
  four(3, 5) = 0.4;
  out = call("scdisparity", {four, rows({{1, 1, 2, 2}}), 2.0}, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(asMatrix(out[0], "dblock").rows(), 2);
  expectNear(asMatrix(out[1], "dcount"), rows({{2, 2}}), 0);

  write("g.txt", tableBytes(rows({{0, 0, 1, 0, 1, 1, 0, 1, 5},
                                  {0, 0, 1.1, 0, 1, 1, 0, 1, 6},
                                  {0, 0, 1, 0.1, 1, 1, 0, 1.1, 7},
                                  {0.1, 0, 1, 0, 1, 1.1, 0, 1, 8}})));
  const Matrix group = asMatrix(call("dload", {dir() + "g.txt"}, 1).at(0), "dload");
  call("onegrouprarify", {group, std::string("g.txt"), 100.0}, 0);
  EXPECT_EQ(ui_.figures().currentNumber(), 2);
  EXPECT_FALSE(ui_.figures().all().at(2).series().empty());

  const std::vector<std::pair<std::string, std::vector<Value>>> bad = {
      {"scdisparity", {four, rows({{1, 1, 1, 2}}), 2.0}},  // a subclade of one group
      {"scdisparity", {four, rows({{1, 1, 2, 2}}), 0.0}},
      {"nndist", {two.topRows(1), two, 1.0}},
      {"onegrouprarify", {group, std::string("g.txt"), 0.0}},
      {"onegrouprarify", {group, std::string("g.txt"), 40.5}},
  };
  for (const auto& [name, args] : bad) {
    SCOPED_TRACE(name);
    session_.call(name, args);
    const std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
  }
}

// The thin-plate spline functions take their matrices as values and give
// the shapes the spline functions give; a misshapen argument is a message.
TEST_F(FunctionCalls, ThinPlateSplineFunctions) {
  // 3-4-5: U = 25 ln 25.
  std::vector<Value> out = call("uspline", {rows({{0, 0}}), rows({{3, 4}})}, 1);
  expectNear(asMatrix(out.at(0), "uspline"), rows({{25 * std::log(25.0)}}), 1e-12);

  // A centred, principal-axis reference of five landmarks and a bent copy.
  const Matrix ref = rows({{-2, -1, 2, -1, 2, 1, -2, 1, 0, 0, 7}});
  const Matrix bent =
      rows({{-2, -1, 2, -1, 2, 1, -2, 1, 0, 0.5, 8}, {-2, -1, 2, -1, 2, 1, -2, 1, 0, 0, 9}});
  const Matrix xy = asMatrix(call("vertxy", {ref}, 1).at(0), "vertxy");
  const Matrix L = asMatrix(call("gettspl", {xy}, 1).at(0), "gettspl");
  ASSERT_EQ(L.rows(), 8);
  ASSERT_EQ(L.cols(), 8);
  const Matrix Lex = asMatrix(call("gettpse", {L}, 1).at(0), "gettpse");
  ASSERT_EQ(Lex.rows(), 5);
  ASSERT_EQ(Lex.cols(), 10);
  expectNear(asMatrix(call("uniparmproc", {ref}, 1).at(0), "uniparmproc"), rows({{16, 4}}), 0);
  const Matrix scores =
      asMatrix(call("scpcoeffpca", {Lex, Matrix(bent.topRows(1)), ref}, 1).at(0), "scores");
  ASSERT_EQ(scores.rows(), 3);  // k - 3 partial warps and the uniform row
  ASSERT_EQ(scores.cols(), 2);
  const Matrix pw = asMatrix(call("getpwpca", {ref, bent}, 1).at(0), "getpwpca");
  ASSERT_EQ(pw.rows(), 2);
  ASSERT_EQ(pw.cols(), 7);  // 2k - 3
  EXPECT_EQ(pw(0, 6), 8);   // each specimen's own trailing number last
  for (Eigen::Index j = 0; j < 2; ++j) {
    EXPECT_NEAR(pw(0, 2 * j), scores(j, 0), 1e-12);
    EXPECT_NEAR(pw(0, 2 * j + 1), scores(j, 1), 1e-12);
  }
  const Matrix energy = asMatrix(call("getpwpcaenergy", {ref, bent}, 1).at(0), "energy");
  ASSERT_EQ(energy.rows(), 1);
  ASSERT_EQ(energy.cols(), 2);
  EXPECT_GT(energy(0, 0), 1e-6);        // the bent copy bends
  EXPECT_NEAR(energy(0, 1), 0, 1e-12);  // the reference does not

  const struct {
    std::string name;
    std::vector<Value> args;
    std::string message;
  } bad[] = {
      {"uspline", {rows({{0, 0, 1}}), rows({{3, 4}})}, "uspline argument 1 must be one [x y] row"},
      {"gettspl",
       {rows({{0, 1}, {0, 0}})},  // two landmarks
       "A thin-plate spline needs at least three landmarks, the reference has 2"},
      {"gettspl",
       {rows({{0, 1, 0, 1}})},  // not two rows
       "gettspl takes the landmarks as two rows, x and y"},
      {"gettpse",
       {rows({{1, 2}, {3, 4}})},
       "The principal warps need the spline matrix of at least three landmarks"},
      {"uniparmproc", {bent}, "uniparmproc argument 1 must be one row"},
      {"getpwpca", {bent, bent}, "getpwpca argument 1 must be one row"},
      {"getpwpcaenergy",
       {ref, rows({{1, 2, 3}})},
       "every configuration has 3 numbers; the reference's 5 landmarks need 11"},
      {"scpcoeffpca",
       {Lex, ref, rows({{1, 2, 3}})},
       "A thin-plate spline needs at least three landmarks, the reference has 1"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    expectError([&] { call(c.name, c.args, 1); }, c.message);
  }
}

// The dispatcher Morvane.
class Dispatch : public AppTest {
 protected:
  // Two ape groups with a grand mean, and a protocol marked as loaded, so that
  // "init" has something to reset.
  void SetUp() override {
    AppTest::SetUp();
    loadApe("gorf.txt");
    loadApe("gorm.txt");
    session_.action("ComputeGrand");
    state().tradmorphactive = true;
    ASSERT_EQ(state().grandmeantype, 1);
    events();
  }

  // "init" has run: count, grand-mean type and protocol flag are 0, the axes
  // hidden, and the data still in memory.
  void expectInitRan() {
    EXPECT_EQ(state().count, 0);
    EXPECT_EQ(state().grandmeantype, 0);
    EXPECT_FALSE(state().tradmorphactive);
    EXPECT_FALSE(axes().isVisible());
    EXPECT_EQ(state().data.size(), 2u);
    EXPECT_EQ(state().fname, (std::vector<std::string>{"gorf.txt", "gorm.txt"}));
    EXPECT_TRUE(state().hasGrandMean());
  }
};

TEST_F(Dispatch, StubsPrintTheirLineAndRunInit) {
  struct Stub {
    std::string name;
    std::string line;
  };
  const std::vector<Stub> cases = {
      {"ResultsBox_Callback", "ResultsBox Callback not implemented yet."},
      {"LoadData_Callback", "LoadData Callback not implemented yet."},
      {"ListRequest_Callback", "ListRequest Callback not implemented yet."},
      {"pushbutton3_Callback", "pushbutton3 Callback not implemented yet."},
      {"Active1Box_Callback", "Active1Box Callback not implemented yet."},
      {"pushbutton4_Callback", "pushbutton4 Callback not implemented yet."},
      {"edit3_Callback", "edit3 Callback not implemented yet."},
      {"edit4_Callback", "edit4 Callback not implemented yet."},
      {"edit5_Callback", "edit5 Callback not implemented yet."},
      {"pushbutton5_Callback", "pushbutton5 Callback not implemented yet."},
      {"pushbutton13_Callback", "pushbutton13 Callback not implemented yet."},
      {"BootBox_Callback", "BootBox Callback not implemented yet."},
      {"pushbutton16_Callback", "pushbutton16 Callback not implemented yet."},
  };
  EXPECT_EQ(Session::stubNames().size(), cases.size());
  for (const Stub& c : cases) {
    SCOPED_TRACE(c.name);
    state().count = 2;
    state().grandmeantype = 1;
    state().tradmorphactive = true;
    const std::vector<Value> out =
        session_.morvane({c.name, Handle{Handle::Kind::Control, "x"}, Empty{},
                          Handle{Handle::Kind::ControlTable, {}}},
                         0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(events(), std::vector<std::string>{"console: " + c.line});
    expectInitRan();
  }
}

TEST_F(Dispatch, UnknownNamePrintsAMessageAndStillRunsInit) {
  EXPECT_TRUE(session_.morvane({std::string("NoSuchCallback")}, 0).empty());
  const std::vector<std::string> seen = events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("console: ", 0), 0u);
  EXPECT_NE(seen[0].find("NoSuchCallback"), std::string::npos) << seen[0];
  expectInitRan();
}

TEST_F(Dispatch, ErrorOfTheCalledFunctionStaysInside) {
  // Too many outputs asked of a table function, and an action that fails.
  ui_.setPointer(Pointer::Watch);
  EXPECT_TRUE(
      session_.morvane({std::string("centsize"), Matrix(rows({{0, 0, 1, 1, 1}}))}, 2).empty());
  EXPECT_EQ(events().size(), 1u);
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  expectInitRan();

  ui_.setString("Active1Box", ControlText::text("9"));
  EXPECT_TRUE(
      session_.morvane({std::string("MorvaneSwitch"), std::string("ShowData1")}, 0).empty());
  EXPECT_EQ(events().size(), 1u);
  expectInitRan();
}

TEST_F(Dispatch, NumberFirstOnlyRunsInit) {
  EXPECT_TRUE(session_.morvane({3.0, std::string("ListLoad")}, 1).empty());
  EXPECT_TRUE(events().empty());
  expectInitRan();
}

TEST_F(Dispatch, CallsTableFunctionsAndReturnsTheirOutputs) {
  const std::vector<Value> out =
      session_.morvane({std::string("centsize"), Matrix(rows({{0, 0, 3, 4, 7}}))}, 1);
  ASSERT_EQ(out.size(), 1u);
  // Two landmarks 5 apart: each 2.5 from the centroid, size sqrt(2 * 2.5^2).
  expectNear(asMatrix(out[0], "centsize"), rows({{std::sqrt(12.5)}}), 1e-14);

  // The named action runs, then "init".
  state().count = 2;
  session_.morvane({std::string("MorvaneSwitch"), std::string("ListLoad")}, 0);
  EXPECT_EQ(text("ResultsBox").substr(0, 9), "1- File: ");
  EXPECT_TRUE(events().empty());
  expectInitRan();
}

TEST_F(Dispatch, NoArgumentOpensTheWindowAndGivesItsHandle) {
  std::vector<Value> out = session_.morvane({}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<Handle>(out[0]), (Handle{Handle::Kind::Figure, {}}));
  expectInitRan();
  EXPECT_TRUE(session_.morvane({}, 0).empty());

  // The same through the table, as a callback would reach it.
  out = session_.functions().call(session_, "Morvane", {}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<Handle>(out[0]), (Handle{Handle::Kind::Figure, {}}));
  EXPECT_TRUE(events().empty());
}

// Morvane inside Morvane: up to kMorvaneDepth of them pass the last
// arguments on; one more is refused with a message naming the limit, and the
// calls inside it never run.
TEST_F(Dispatch, MorvaneInsideMorvaneGoesSoDeepAndNoDeeper) {
  const Matrix twoLandmarks = rows({{0, 0, 3, 4, 7}});
  struct Case {
    const char* name;
    int morvanes;  // Morvane names before centsize, the top call's own not counted
    bool refused;
  };
  const Case cases[] = {
      {"one inside", 1, false},
      {"as deep as allowed", Session::kMorvaneDepth - 1, false},
      {"one deeper", Session::kMorvaneDepth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Value> args(static_cast<std::size_t>(c.morvanes), std::string("Morvane"));
    args.emplace_back(std::string("centsize"));
    args.emplace_back(twoLandmarks);
    const std::vector<Value> out = session_.morvane(args, 1);
    const std::vector<std::string> seen = events();
    if (c.refused) {
      EXPECT_TRUE(out.empty());
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_NE(seen[0].find("Morvane calls Morvane more than 16 deep: the call is refused."),
                std::string::npos)
          << seen[0];
    } else {
      ASSERT_EQ(out.size(), 1u);
      expectNear(asMatrix(out[0], "centsize"), rows({{std::sqrt(12.5)}}), 1e-14);
      EXPECT_TRUE(seen.empty());
    }
    expectInitRan();
  }
}

// A script line of 10 000 words "Morvane" (80 KB) is refused within a
// memory cap far below what passing on a copy of the arguments at each level
// took (2.35 GB).
TEST_F(Dispatch, ALongLineOfMorvanesIsRefusedInBoundedMemory) {
  std::string line = "call";
  for (int i = 0; i < 10000; ++i) line += " Morvane";
  const LinePaths paths{[](const std::string& p) {
                          return FileChoice{"/", p};
                        },
                        [](const std::string& p) {
                          return FileChoice{"/", p};
                        }};
  const morvane::testing::CappedEnd end = morvane::testing::runCapped(256, [&] {
    session_.run(parseStep(line, paths));
    std::string said;
    for (const std::string& e : events()) said += e + "\n";
    if (said.find("Morvane calls Morvane more than 16 deep") == std::string::npos) {
      throw std::runtime_error("not refused for its depth: " + said);
    }
  });
  EXPECT_EQ(end, morvane::testing::CappedEnd::kReturned);
}

}  // namespace
}  // namespace morvane::test
