// SPDX-License-Identifier: GPL-3.0-or-later
// The works the methods paragraph can cite, and the paragraph's list of
// references. The prose cites a work by author and year ("Gower 1975"); the
// references give each cited work once, in full, in the order the prose first
// cited it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace morvane::methods {

enum class Work {
  Bookstein1989,
  DrydenMardia1998,
  Efron1979,
  EfronTibshirani1993,
  Foote1990,
  Foote1992,
  Foote1993,
  Gower1975,
  GunzEtAl2009,
  Holm1979,
  Jolliffe2002,
  Manly1997,
  Rohlf1999,
  RohlfSlice1990,
  Sanders1968,
  WillsEtAl1994,
  ZelditchEtAl2004,
};

// The works one paragraph has cited so far, in the order it first cited them.
class Citations {
 public:
  // The citation of works, in the order given, as the prose writes it:
  // "(Gower 1975; Rohlf and Slice 1990)". Records each work not cited before.
  std::string operator()(std::initializer_list<Work> works);
  // The same with a leading space, the first time only: "" when every one of
  // works has been cited already. A general method (the bootstrap) is cited
  // where the prose first uses it.
  std::string once(std::initializer_list<Work> works);
  // The full reference of every work cited, in the order of first citation.
  std::vector<std::string> references() const;

 private:
  std::vector<Work> cited_;
};

}  // namespace morvane::methods
