// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/works_cited.h"

#include <algorithm>
#include <iterator>

namespace morvane::methods {
namespace {

// Pairs a work with the two forms of its text the paragraph uses.
struct WorkText {
  Work work;
  const char* citation;   // as the prose cites it
  const char* reference;  // as the list of references gives it
};

// Holds one entry for each of the 17 Work values. textOf looks works up by value, so their order
// here does not matter.
constexpr WorkText kWorks[] = {
    {Work::Bookstein1989, "Bookstein 1989",
     "Bookstein, F. L. (1989). Principal warps: thin-plate splines and the decomposition of "
     "deformations. IEEE Transactions on Pattern Analysis and Machine Intelligence 11: "
     "567-585."},
    {Work::DrydenMardia1998, "Dryden and Mardia 1998",
     "Dryden, I. L. and Mardia, K. V. (1998). Statistical Shape Analysis. John Wiley and Sons, "
     "Chichester."},
    {Work::Efron1979, "Efron 1979",
     "Efron, B. (1979). Bootstrap methods: another look at the jackknife. Annals of Statistics "
     "7: 1-26."},
    {Work::EfronTibshirani1993, "Efron and Tibshirani 1993",
     "Efron, B. and Tibshirani, R. J. (1993). An Introduction to the Bootstrap. Chapman and "
     "Hall, New York."},
    {Work::Foote1990, "Foote 1990",
     "Foote, M. (1990). Nearest-neighbor analysis of trilobite morphospace. Systematic Zoology "
     "39: 371-382."},
    {Work::Foote1992, "Foote 1992",
     "Foote, M. (1992). Rarefaction analysis of morphological and taxonomic diversity. "
     "Paleobiology 18: 1-16."},
    {Work::Foote1993, "Foote 1993",
     "Foote, M. (1993). Contributions of individual taxa to overall morphological disparity. "
     "Paleobiology 19: 403-419."},
    {Work::Gower1975, "Gower 1975",
     "Gower, J. C. (1975). Generalized Procrustes analysis. Psychometrika 40: 33-51."},
    {Work::GunzEtAl2009, "Gunz et al. 2009",
     "Gunz, P., Mitteroecker, P., Neubauer, S., Weber, G. W. and Bookstein, F. L. (2009). "
     "Principles for the virtual reconstruction of hominin crania. Journal of Human Evolution "
     "57: 48-62."},
    {Work::Holm1979, "Holm 1979",
     "Holm, S. (1979). A simple sequentially rejective multiple test procedure. Scandinavian "
     "Journal of Statistics 6: 65-70."},
    {Work::Jolliffe2002, "Jolliffe 2002",
     "Jolliffe, I. T. (2002). Principal Component Analysis, second edition. Springer, New "
     "York."},
    {Work::Manly1997, "Manly 1997",
     "Manly, B. F. J. (1997). Randomization, Bootstrap and Monte Carlo Methods in Biology, "
     "second edition. Chapman and Hall, London."},
    {Work::Rohlf1999, "Rohlf 1999",
     "Rohlf, F. J. (1999). Shape statistics: Procrustes superimpositions and tangent spaces. "
     "Journal of Classification 16: 197-223."},
    {Work::RohlfSlice1990, "Rohlf and Slice 1990",
     "Rohlf, F. J. and Slice, D. (1990). Extensions of the Procrustes method for the optimal "
     "superimposition of landmarks. Systematic Zoology 39: 40-59."},
    {Work::Sanders1968, "Sanders 1968",
     "Sanders, H. L. (1968). Marine benthic diversity: a comparative study. American "
     "Naturalist 102: 243-282."},
    {Work::WillsEtAl1994, "Wills et al. 1994",
     "Wills, M. A., Briggs, D. E. G. and Fortey, R. A. (1994). Disparity as an evolutionary "
     "index: a comparison of Cambrian and Recent arthropods. Paleobiology 20: 93-130."},
    {Work::ZelditchEtAl2004, "Zelditch et al. 2004",
     "Zelditch, M. L., Swiderski, D. L., Sheets, H. D. and Fink, W. L. (2004). Geometric "
     "Morphometrics for Biologists: A Primer. Elsevier Academic Press, San Diego."},
};

// Every Work passed in must have an entry in kWorks, because the search result is dereferenced
// unchecked. The lookup is a linear search over the table.
const WorkText& textOf(Work work) {
  return *std::find_if(std::begin(kWorks), std::end(kWorks),
                       [work](const WorkText& w) { return w.work == work; });
}

}  // namespace

std::string Citations::operator()(std::initializer_list<Work> works) {
  std::string out;
  for (const Work w : works) {
    // The first citation opens the parenthesis and later ones are separated by "; ", so two works
    // give "(A; B)".
    out += (out.empty() ? "(" : "; ") + std::string(textOf(w).citation);
    // A work cited again, or listed twice in one call, is recorded only once. This keeps
    // references() free of duplicates and in first-citation order.
    if (std::find(cited_.begin(), cited_.end(), w) == cited_.end()) cited_.push_back(w);
  }
  return out + ")";
}

std::string Citations::once(std::initializer_list<Work> works) {
  for (const Work w : works) {
    // One uncited work is enough to cite the whole list, including works already cited, and to
    // record the new ones. With A cited and B not, once({A, B}) returns a space followed by "(A;
    // B)". The result is empty only when every work has been cited already.
    if (std::find(cited_.begin(), cited_.end(), w) == cited_.end()) return " " + (*this)(works);
  }
  return {};
}

std::vector<std::string> Citations::references() const {
  std::vector<std::string> out;
  // References follow cited_, the order in which works were first cited.
  for (const Work w : cited_) out.emplace_back(textOf(w).reference);
  return out;
}

}  // namespace morvane::methods
