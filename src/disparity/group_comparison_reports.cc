// The texts of the comparison of disparity among groups: the reports of the
// permutation tests and of the specimen rarefaction, and the titles of their
// replicate panels. The numbers come from group_comparison.cc.
#include "disparity/group_comparison.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "platform/text.h"

namespace morvane {
namespace {

// Falls back to a 1-based "group N" when names has no entry for g: with two names, g = 2 gives
// "group 3".
std::string groupName(const std::vector<std::string>& names, std::size_t g) {
  return g < names.size() ? names[g] : "group " + std::to_string(g + 1);
}

// The file column is as wide as the widest of the first count names, and never narrower than the
// four letters of its "File" heading.
std::size_t nameWidth(const std::vector<std::string>& names, std::size_t count) {
  std::size_t width = 4;
  for (std::size_t g = 0; g < count; ++g) width = std::max(width, groupName(names, g).size());
  return width;
}

// What both reports say first: the data, the grand mean, the fit and the
// measure.
std::string reportHead(const std::string& title, const std::vector<int>& sizes, int landmarks,
                       DisparityMetric metric, const std::string& grandMeanUsed) {
  // n is the total number of specimens, the sum of the group sizes.
  const int n = std::accumulate(sizes.begin(), sizes.end(), 0);
  std::string out = sprintf("%s: %i specimens in %i groups, %i landmarks\n",
                            {title, n, sizes.size(), landmarks});
  out += "Grand mean: " + grandMeanUsed + "\n";
  out += "Each specimen is fitted onto the grand mean (partial Procrustes fit: unit size,\n"
         "turned onto it) and projected into the tangent space at it; the Procrustes\n"
         "distance of two specimens is the distance of their points there.\n";
  // Adds the one sentence that defines the chosen measure; a value outside the three cases adds
  // nothing.
  switch (metric) {
    case DisparityMetric::ProcrustesVariance:
      out += "Disparity: Procrustes variance, the summed squared distances of a group's\n"
             "specimens to their mean, divided by their number n.\n";
      break;
    case DisparityMetric::SumOfVariances:
      out += "Disparity: sum of variances of the tangent coordinates, the summed squared\n"
             "distances of a group's specimens to their mean, divided by n - 1.\n";
      break;
    case DisparityMetric::MeanPairwiseDistance:
      out += "Disparity: mean pairwise Procrustes distance, over the n (n - 1) / 2 pairs of\n"
             "a group's specimens.\n";
      break;
  }
  return out;
}

}  // namespace

std::string disparityMetricName(DisparityMetric metric) {
  switch (metric) {
    case DisparityMetric::ProcrustesVariance: return "Procrustes variance";
    case DisparityMetric::SumOfVariances: return "sum of variances";
    case DisparityMetric::MeanPairwiseDistance: return "mean pairwise Procrustes distance";
  }
  // A value outside the three cases gets an empty name.
  return {};
}

std::string disparityTestsReport(const DisparityTests& r, const std::vector<std::string>& names,
                                 const std::string& grandMeanUsed) {
  const GroupDisparities& o = r.observed;
  const std::size_t count = o.sizes.size();
  // The width becomes a left-justified string format such as "%-12s", so every name in the file
  // column is padded to one width.
  const std::size_t width = nameWidth(names, count);
  const std::string nameFormat = "%-" + std::to_string(width) + "s";
  // Partial disparities exist only for PV and SV; for MPD the vector is empty, and the report then
  // drops both the partial paragraph and the partial column.
  const bool partial = o.partial.size() > 0;

  std::string out = reportHead("Comparison of disparity among groups", o.sizes, o.landmarks,
                               o.metric, grandMeanUsed);
  if (partial) {
    out += "Partial disparity: a group's summed squared distances to the mean of all\n"
           "specimens, divided as the disparity of all specimens is; they add up to it.\n";
  }
  // The "Group" and "Specimens" headings are 5 and 9 characters wide, matching the %5i and %9i
  // fields of the rows below.
  out += "\nGroup  Specimens  " + sprintf(nameFormat, {"File"});
  out += partial ? "  Disparity     Partial disparity\n" : "  Disparity\n";
  for (std::size_t g = 0; g < count; ++g) {
    const auto e = static_cast<Eigen::Index>(g);
    out += sprintf("%5i  %9i  ", {g + 1, o.sizes[g]}) + sprintf(nameFormat, {groupName(names, g)});
    // "%-12.6g" plus two spaces takes the 14 characters of "Disparity" and its padding, so the
    // partial values line up under their heading.
    out += partial ? sprintf("  %-12.6g  %.6g\n", {o.disparity(e), o.partial(e)})
                   : sprintf("  %.6g\n", {o.disparity(e)});
  }
  // The "All" row prints the pooled total beside the sum of the partial disparities, so the two
  // can be compared.
  out += sprintf("  All  %9i  ", {std::accumulate(o.sizes.begin(), o.sizes.end(), 0)}) +
         sprintf(nameFormat, {""});
  out += partial ? sprintf("  %-12.6g  %.6g\n", {o.total, o.partial.sum()})
                 : sprintf("  %.6g\n", {o.total});

  // The five spaces stand over the %5i row labels, so the column numbers line up with the 11-wide
  // cells.
  out += "\nDifferences in disparity, row group less column group\n     ";
  for (std::size_t h = 0; h < count; ++h) out += sprintf("  %11i", {h + 1});
  out += "\n";
  for (std::size_t g = 0; g < count; ++g) {
    out += sprintf("%5i", {g + 1});
    for (std::size_t h = 0; h < count; ++h) {
      out += sprintf("  %11.4g",
                     {r.difference(static_cast<Eigen::Index>(g), static_cast<Eigen::Index>(h))});
    }
    out += "\n";
  }

  // Counts the unordered pairs of groups: 4 groups give 4 * 3 / 2 = 6 pairs, which the Holm
  // sentence names.
  const std::size_t pairs = count * (count - 1) / 2;
  out += sprintf("\nPairwise permutation tests: %i permutations of the specimens among all\n"
                 "groups, each group keeping its size. p = (1 + permutations with |d*| >= |d|)\n"
                 "/ (permutations + 1); a |d*| short of |d| by at most 1e-12 times the largest\n"
                 "group disparity counts as reaching it (rounding). Holm's adjustment is over\n"
                 "%s.\n",
                 {r.permutations,
                  pairs == 1 ? std::string("the one pair") : sprintf("all %i pairs", {pairs})});
  out += "Groups    |d|           p           Holm p\n";
  // Lists each unordered pair once, with h > g, and prints |d| because the test compares absolute
  // differences.
  for (std::size_t g = 0; g < count; ++g) {
    for (std::size_t h = g + 1; h < count; ++h) {
      const auto a = static_cast<Eigen::Index>(g), b = static_cast<Eigen::Index>(h);
      out += sprintf("%3i - %-3i %-12.6g  %-10.4g  %.4g\n",
                     {g + 1, h + 1, std::abs(r.difference(a, b)), r.p(a, b), r.holm(a, b)});
    }
  }
  return out;
}

std::string specimenRarefactionReport(const SpecimenRarefaction& r,
                                      const std::vector<std::string>& names,
                                      const std::string& grandMeanUsed) {
  const std::size_t count = r.groupSizes.size();
  const std::size_t width = nameWidth(names, count);
  const std::string nameFormat = "%-" + std::to_string(width) + "s";

  std::string out = reportHead("Specimen rarefaction of disparity", r.groupSizes, r.landmarks,
                               r.metric, grandMeanUsed);
  // Both range positions come from the same helpers the rarefaction uses for the given number of
  // draws, so the text states the ranks actually read.
  out += sprintf("Each of %i draws takes a random order of a group's specimens and measures\n"
                 "its first m for every size m; the range is the 95 percent range of the\n"
                 "draws (positions %i and %i of them sorted).\n",
                 {r.draws, lowerRangePosition(r.draws), upperRangePosition(r.draws)});

  out += sprintf("\nAt the common size, %i specimens (the smallest group's)\n", {r.commonSize});
  out += "Group  Specimens  " + sprintf(nameFormat, {"File"}) +
         "  All specimens  Mean at common  Range\n";
  // For each group: its disparity over all its specimens, then the mean and the range of the draws
  // cut to the smallest group's size.
  for (std::size_t g = 0; g < count; ++g) {
    const auto e = static_cast<Eigen::Index>(g);
    out += sprintf("%5i  %9i  ", {g + 1, r.groupSizes[g]}) +
           sprintf(nameFormat, {groupName(names, g)});
    out += sprintf("  %-13.6g  %-14.6g  %.6g to %.6g\n",
                   {r.curves[g].observed, r.common(e), r.commonLower(e), r.commonUpper(e)});
  }

  // One table per group follows, with one row for each size m that its curve holds.
  for (std::size_t g = 0; g < count; ++g) {
    const RarefactionCurve& c = r.curves[g];
    out += sprintf("\nGroup %i, %s: %i specimens, disparity %.6g\n",
                   {g + 1, groupName(names, g), r.groupSizes[g], c.observed});
    out += "    m  Mean          Range\n";
    for (std::size_t j = 0; j < c.sizes.size(); ++j) {
      const auto e = static_cast<Eigen::Index>(j);
      out += sprintf("%5i  %-12.6g  %.6g to %.6g\n",
                     {c.sizes[j], c.mean(e), c.lower(e), c.upper(e)});
    }
  }
  return out;
}

ReplicatePanels disparityTestsReplicates(const DisparityTests& r,
                                         const std::vector<std::string>& names) {
  ReplicatePanels out;
  // Only r.permuted.rows() permutations are kept. When that is fewer than r.permutations, the
  // title says "the first K of P" so the panels are not taken for the full run.
  const Eigen::Index kept = r.permuted.rows();
  out.run = "Permutation tests of " + disparityMetricName(r.observed.metric) + ", " +
            (kept < r.permutations ? "the first " + std::to_string(kept) + " of " : "") +
            std::to_string(r.permutations) + " permutations";
  const Eigen::Index count = r.permuted.cols();
  // One panel for each pair g < h. It holds the pair's absolute differences across the kept
  // permutations, and the observed |difference| is passed as the reference value.
  for (Eigen::Index g = 0; g < count; ++g) {
    for (Eigen::Index h = g + 1; h < count; ++h) {
      const ColVector differences = (r.permuted.col(g) - r.permuted.col(h)).cwiseAbs();
      out.panels.push_back(replicatePanel(
          groupName(names, static_cast<std::size_t>(g)) + " vs " +
              groupName(names, static_cast<std::size_t>(h)) + "\n|difference|, p = " +
              sprintf("%.3g", {r.p(g, h)}),
          differences, std::abs(r.difference(g, h))));
    }
  }
  return out;
}

ReplicatePanels specimenRarefactionReplicates(const SpecimenRarefaction& r,
                                              const std::vector<std::string>& names) {
  ReplicatePanels out;
  out.run = "Specimen rarefaction of " + disparityMetricName(r.metric) + " to " +
            std::to_string(r.commonSize) + " specimens, " + std::to_string(r.draws) + " draws";
  // One panel for each column of commonDraws, that is, for each group, with the mean at the common
  // size and its range.
  for (Eigen::Index g = 0; g < r.commonDraws.cols(); ++g) {
    out.panels.push_back(replicatePanel(
        groupName(names, static_cast<std::size_t>(g)) + " at " + std::to_string(r.commonSize) +
            " specimens",
        r.commonDraws.col(g), r.common(g), r.commonLower(g), r.commonUpper(g)));
  }
  return out;
}

}  // namespace morvane
