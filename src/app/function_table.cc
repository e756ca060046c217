// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/function_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "app/figure_commands.h"
#include "app/rarefaction_plot.h"
#include "app/script_lines.h"
#include "app/step_table.h"
#include "app/session.h"
#include "app/shape_display.h"
#include "disparity/resampling.h"
#include "display/styling.h"
#include "files/dload.h"
#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "geometry/size_standardisation.h"
#include "geometry/superimposition.h"
#include "morphospace/nearest_neighbour.h"
#include "morphospace/subclades.h"
#include "platform/error.h"
#include "platform/text.h"
#include "splines/thin_plate_spline.h"
#include "traditional/length_protocol.h"

namespace morvane {

void FunctionTable::add(FunctionEntry entry) {
  std::string name = entry.name;
  entries_[name] = std::move(entry);
}

const FunctionEntry* FunctionTable::find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> FunctionTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

std::vector<Value> FunctionTable::call(Session& session, const std::string& name,
                                       std::span<const Value> args, int nargout) const {
  const FunctionEntry* f = find(name);
  if (f == nullptr) throw Error("Undefined function '" + name + "'.");
  if (f->inputs != FunctionEntry::kAny && static_cast<int>(args.size()) > f->inputs) {
    throw Error("Too many input arguments: " + name + " takes at most " +
                std::to_string(f->inputs) + ".");
  }
  if (f->outputs != FunctionEntry::kAny && nargout > f->outputs) {
    throw Error("Too many output arguments: " + name + " gives at most " +
                std::to_string(f->outputs) + ".");
  }
  return f->run(session, args, nargout);
}

namespace {

using Args = std::vector<Value>;
using ArgSpan = std::span<const Value>;

const Value& arg(ArgSpan a, std::size_t i, const std::string& fn) { return argumentAt(a, i, fn); }

Matrix matrixArg(ArgSpan a, std::size_t i, const std::string& fn) {
  return asMatrix(arg(a, i, fn), fn + " argument " + std::to_string(i + 1));
}

// A whole number from least to most.
int wholeArg(ArgSpan a, std::size_t i, const std::string& fn, double least, double most) {
  const std::string what = fn + " argument " + std::to_string(i + 1);
  const double v = asNumber(arg(a, i, fn), what);
  if (!(v >= least && v <= most) || v != std::floor(v)) {
    throw Error(what + " must be a whole number from " + num2str(least) + " to " + num2str(most));
  }
  return static_cast<int>(v);
}

RowVector rowArg(ArgSpan a, std::size_t i, const std::string& fn) {
  Matrix m = matrixArg(a, i, fn);
  if (m.rows() != 1) throw Error(fn + " argument " + std::to_string(i + 1) + " must be one row");
  return m.row(0);
}

// The axes a styling command acts on: the current axes when given gca, none
// (nothing changes) for the window or a control, which hold no lines.
PlotAxes* axesOf(Session& s, const Value& v, const std::string& fn) {
  const Handle& h = asHandle(v, fn + " argument 1");
  return h.kind == Handle::Kind::Axes ? &s.ui().gca() : nullptr;
}

// A function of one matrix argument and one matrix result.
FunctionEntry unary(const std::string& name, Matrix (*f)(const Matrix&)) {
  return {name, 1, 1,
          [name, f](Session&, ArgSpan a, int) -> Args { return {f(matrixArg(a, 0, name))}; }};
}

template <class F>
FunctionEntry styling(const std::string& name, F f) {
  return {name, 2, 0, [name, f](Session& s, ArgSpan a, int) -> Args {
            const double v = asNumber(arg(a, 1, name), name + " argument 2");
            if (PlotAxes* axes = axesOf(s, arg(a, 0, name), name)) {
              f(*axes, v);
              s.ui().plotsChanged();
            }
            return {};
          }};
}

bool isKeyword(const std::string& s) {
  static const std::array<const char*, 20> kKeywords = {
      "break",      "case",   "catch",    "classdef", "continue", "else",      "elseif",
      "end",        "for",    "function", "global",   "if",       "otherwise", "parfor",
      "persistent", "return", "spmd",     "switch",   "try",      "while"};
  return std::find(kKeywords.begin(), kKeywords.end(), s) != kKeywords.end();
}

bool isVarName(const std::string& s) {
  if (s.empty() || s.size() > 63 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return !isKeyword(s);
}

}  // namespace

FunctionTable FunctionTable::standard() {
  FunctionTable t;
  constexpr int any = FunctionEntry::kAny;

  t.add({"Morvane", any, any, [](Session& s, ArgSpan a, int n) { return s.dispatch(a, n); }});
  t.add({"MorvaneSwitch", 1, 0, [](Session& s, ArgSpan a, int) -> Args {
           s.switchyard()(asText(arg(a, 0, "MorvaneSwitch"), "The action"));
           return {};
         }});
  t.add({"MorvaneSaveBox", 2, 0, [](Session& s, ArgSpan a, int) -> Args {
           s.switchyard().MorvaneSaveBox(asText(arg(a, 0, "MorvaneSaveBox"), "The box tag"),
                                         asNumber(arg(a, 1, "MorvaneSaveBox"), "append") != 0);
           return {};
         }});
  t.add({"dload", 1, 1, [](Session&, ArgSpan a, int) -> Args {
           std::optional<Matrix> m = dload(asText(arg(a, 0, "dload"), "The file name"));
           if (!m) return {-1.0};
           return {*m};
         }});
  t.add({"mfload", 1, 2, [](Session& s, ArgSpan, int) -> Args {
           std::optional<LoadedTable> loaded = mfload(s.ui());
           if (!loaded) return {Empty{}, Empty{}};
           Value table = loaded->table ? Value(*loaded->table) : Value(-1.0);
           return {table, loaded->name};
         }});
  t.add({"showshape", 2, 1, [](Session& s, ArgSpan a, int) -> Args {
           Matrix x = matrixArg(a, 0, "showshape");
           std::string style = a.size() > 1 ? asText(a[1], "The plot style") : "k.";
           double y = showshape(s.ui().gca(), x, style);
           s.ui().plotsChanged();
           return {y};
         }});
  t.add({"CopyBigImage", 1, 0, [](Session& s, ArgSpan, int) -> Args {
           CopyBigImage(s.ui());
           s.ui().plotsChanged();
           return {};
         }});
  t.add({"CopyImageEPS", 1, 0, [](Session& s, ArgSpan, int) -> Args {
           CopyImageEPS(s.ui());
           s.ui().plotsChanged();
           return {};
         }});
  // exportFigure(format): the current figure as it shows, as eps, svg or png.
  t.add({"exportFigure", 1, 0, [](Session& s, ArgSpan a, int) -> Args {
           exportFigure(s.ui(), figureFormatNamed(
                                    asText(arg(a, 0, "exportFigure"), "exportFigure argument 1")));
           return {};
         }});
  t.add({"copyFigure", 0, 0, [](Session& s, ArgSpan, int) -> Args {
           copyFigure(s.ui());
           return {};
         }});
  t.add(styling("setsymbolfill", setsymbolfill));
  t.add(styling("incrementsymbolsize", incrementsymbolsize));
  t.add(styling("incrementlinethickness", incrementlinethickness));
  t.add(styling("setlinethickness", setlinethickness));
  t.add({"spiffyfish", 0, 0, [](Session& s, ArgSpan, int) -> Args {
           spiffyfish(s.ui());
           return {};
         }});
  t.add({"boringcursor", 0, 0, [](Session& s, ArgSpan, int) -> Args {
           boringcursor(s.ui());
           return {};
         }});

  // Shape geometry.
  t.add(unary("centsize", [](const Matrix& x) -> Matrix { return centsize(x); }));
  t.add(unary("centpos", [](const Matrix& x) -> Matrix {
    if (x.rows() != 1) throw Error("centpos takes one specimen row");
    return centpos(x.row(0));
  }));
  t.add(unary("centerref", [](const Matrix& x) -> Matrix { return centerref(x); }));
  t.add(unary("vertxy", [](const Matrix& x) -> Matrix {
    if (x.rows() != 1) throw Error("vertxy takes one specimen row");
    return vertxy(x.row(0));
  }));
  t.add(unary("growveceq", [](const Matrix& x) -> Matrix { return growveceq(x); }));
  t.add(unary("sortsize", [](const Matrix& x) -> Matrix { return sortsize(x); }));
  t.add(unary("pcaalign", [](const Matrix& x) -> Matrix {
    if (x.rows() != 1) throw Error("pcaalign takes one configuration row");
    return pcaalign(x.row(0));
  }));
  t.add({"getpsup", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {getpsup(matrixArg(a, 0, "getpsup"), rowArg(a, 1, "getpsup"))};
         }});
  t.add({"getfullpsup", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {getfullpsup(matrixArg(a, 0, "getfullpsup"), rowArg(a, 1, "getfullpsup"))};
         }});
  t.add({"getconsensuspcafull", 1, 2, [](Session&, ArgSpan a, int) -> Args {
           Consensus c = getconsensuspcafull(matrixArg(a, 0, "getconsensuspcafull"));
           return {Matrix(c.y), c.xpt};
         }});
  t.add({"fullpdist", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {fullpdist(rowArg(a, 0, "fullpdist"), matrixArg(a, 1, "fullpdist"))};
         }});
  t.add({"pdisthds", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {pdisthds(rowArg(a, 0, "pdisthds"), matrixArg(a, 1, "pdisthds"))};
         }});
  t.add({"pairwisefull", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {pairwisefull(matrixArg(a, 0, "pairwisefull"), matrixArg(a, 1, "pairwisefull"))};
         }});
  auto sizeEntry = [](const std::string& name,
                      SizeStandardised (*f)(const MatrixRef&, const ColRef&, double)) {
    return FunctionEntry{name, 3, 2, [name, f](Session&, ArgSpan a, int) -> Args {
                           Matrix data = matrixArg(a, 0, name);
                           Matrix t = matrixArg(a, 1, name);
                           if (t.rows() != 1 && t.cols() != 1) {
                             throw Error(name + " argument 2 must be a vector of log sizes");
                           }
                           ColVector tv = Eigen::Map<const ColVector>(t.data(), t.size());
                           SizeStandardised r =
                               f(data, tv, asNumber(arg(a, 2, name), name + " argument 3"));
                           return {r.y, r.tvect};
                         }};
  };
  t.add(sizeEntry("standardsize", standardsize));
  t.add(sizeEntry("standardsize2", standardsize2));
  // One residual-bootstrap replicate of a group, drawn from the session's
  // random source: [y, xset2].
  auto bootEntry = [](const std::string& name, Consensus (*f)(const MatrixRef&, double, Random&)) {
    return FunctionEntry{name, 2, 2, [name, f](Session& s, ArgSpan a, int) -> Args {
                           Consensus c = f(matrixArg(a, 0, name),
                                           asNumber(arg(a, 1, name), name + " argument 2"),
                                           s.random());
                           return {Matrix(c.y), c.xpt};
                         }};
  };
  t.add(bootEntry("BootMeanatXT2", BootMeanatXT2));
  t.add(bootEntry("BootMeanatXT3", BootMeanatXT3));
  // Morphospace occupation.
  t.add({"nndist", 3, 1, [](Session&, ArgSpan a, int) -> Args {
           return {Matrix(nndist(matrixArg(a, 0, "nndist"), matrixArg(a, 1, "nndist"),
                                 asNumber(arg(a, 2, "nndist"), "nndist argument 3") != 0.0))};
         }});
  t.add({"scdisparity", 3, 2, [](Session&, ArgSpan a, int) -> Args {
           const Matrix list = matrixArg(a, 1, "scdisparity");
           std::vector<int> sclist;
           for (Eigen::Index i = 0; i < list.size(); ++i) {
             const double v = list.data()[i];
             sclist.push_back(v == std::floor(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : 0);
           }
           const int sccount = wholeArg(a, 2, "scdisparity", 1, 1e6);
           SubcladeDisparity d = scdisparity(matrixArg(a, 0, "scdisparity"), sclist, sccount);
           Matrix dcount(1, static_cast<Eigen::Index>(d.dcount.size()));
           for (std::size_t i = 0; i < d.dcount.size(); ++i) {
             dcount(0, static_cast<Eigen::Index>(i)) = d.dcount[i];
           }
           return {d.dblock, dcount};
         }});
  // The analyses a call line runs by name: the step table's functions, and
  // the functions of its lines.
  for (const StepRow& row : stepTable()) {
    if (row.function.empty()) continue;
    t.add({std::string(row.function), row.inputs, 0, [&row](Session& s, ArgSpan a, int) -> Args {
             s.runRow(row, row.fromArguments(Args(a.begin(), a.end())));
             return {};
           }});
  }
  // onegrouprarify(data, agroup, nboots): agroup is not read.
  t.add({"onegrouprarify", 3, 0, [](Session& s, ArgSpan a, int) -> Args {
           const Matrix data = matrixArg(a, 0, "onegrouprarify");
           const int nboots = wholeArg(a, 2, "onegrouprarify", 40, 1e9);
           onegrouprarify(s.ui().figures(), data, nboots, s.random().bits());
           s.ui().plotsChanged();
           return {};
         }});
  t.add({"formtrad2", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {formtrad2(matrixArg(a, 0, "formtrad2"), matrixArg(a, 1, "formtrad2"))};
         }});

  // Thin-plate splines: a reference as a 2 x k array of its landmarks
  // (gettspl), landmarks as 1 x 2 rows (uspline), configurations as rows.
  t.add({"uspline", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           auto landmark = [&a](std::size_t i) {
             const RowVector r = rowArg(a, i, "uspline");
             if (r.size() != 2) {
               throw Error("uspline argument " + std::to_string(i + 1) + " must be one [x y] row");
             }
             return Eigen::Vector2d(r(0), r(1));
           };
           return {uspline(landmark(0), landmark(1))};
         }});
  t.add({"gettspl", 1, 1, [](Session&, ArgSpan a, int) -> Args {
           const Matrix x = matrixArg(a, 0, "gettspl");
           if (x.rows() != 2) throw Error("gettspl takes the landmarks as two rows, x and y");
           return {gettspl(x)};
         }});
  t.add(unary("gettpse", [](const Matrix& L) -> Matrix { return gettpse(L); }));
  t.add({"uniparmproc", 1, 1, [](Session&, ArgSpan a, int) -> Args {
           return {Matrix(uniparmproc(rowArg(a, 0, "uniparmproc")))};
         }});
  t.add({"scpcoeffpca", 3, 1, [](Session&, ArgSpan a, int) -> Args {
           return {scpcoeffpca(matrixArg(a, 0, "scpcoeffpca"), rowArg(a, 1, "scpcoeffpca"),
                               rowArg(a, 2, "scpcoeffpca"))};
         }});
  t.add({"getpwpca", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {getpwpca(rowArg(a, 0, "getpwpca"), matrixArg(a, 1, "getpwpca"))};
         }});
  t.add({"getpwpcaenergy", 2, 1, [](Session&, ArgSpan a, int) -> Args {
           return {Matrix(
               getpwpcaenergy(rowArg(a, 0, "getpwpcaenergy"), matrixArg(a, 1, "getpwpcaenergy")))};
         }});

  // The window functions of the platform.
  t.add({"openfig", any, 1, [](Session& s, ArgSpan, int) -> Args {
           s.ui().openMainWindow();
           return {Handle{Handle::Kind::Figure, {}}};
         }});
  t.add({"guihandles", 1, 1, [](Session&, ArgSpan, int) -> Args {
           return {Handle{Handle::Kind::ControlTable, {}}};
         }});
  t.add({"guidata", 2, 1, [](Session&, ArgSpan, int) -> Args {
           return {Handle{Handle::Kind::ControlTable, {}}};
         }});
  t.add({"movegui", any, 0, [](Session&, ArgSpan, int) -> Args { return {}; }});
  t.add({"cla", 1, 0, [](Session& s, ArgSpan, int) -> Args {
           s.ui().gca().cla();
           s.ui().plotsChanged();
           return {};
         }});
  t.add({"title", 2, 0, [](Session& s, ArgSpan a, int) -> Args {
           const Value& text = a.size() > 1 ? a[1] : arg(a, 0, "title");
           s.ui().gca().setTitle(asText(text, "The title"));
           s.ui().plotsChanged();
           return {};
         }});
  t.add({"isvarname", 1, 1, [](Session&, ArgSpan a, int) -> Args {
           const std::string* s = std::get_if<std::string>(&arg(a, 0, "isvarname"));
           return {s != nullptr && isVarName(*s) ? 1.0 : 0.0};
         }});
  t.add({"iskeyword", 1, 1, [](Session&, ArgSpan a, int) -> Args {
           const std::string* s = std::get_if<std::string>(&arg(a, 0, "iskeyword"));
           return {s != nullptr && isKeyword(*s) ? 1.0 : 0.0};
         }});
  return t;
}

}  // namespace morvane
