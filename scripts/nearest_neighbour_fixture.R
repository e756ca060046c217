# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/nearest_neighbour_crosscheck.txt, the independent
# reference values that tests/morphospace/nn_crosscheck_test.cc compares
# Morvane's observed nearest-neighbour (NN) distances with, on the ape data:
# those of the six group means, and those of the specimens of each group
# fitted onto the group's mean. The means come from the R package `shapes`
# (Dryden: procGPA) and the distances from its procdist; the minima are plain
# R. None of it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/nearest_neighbour_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# Data: the six ape groups of examples/data/apes/groups.chain, in that order
# (group 1 is the first file of the chain). Every row is x1 y1 ... x8 y8 size;
# the trailing centroid size is dropped before the shapes are formed.
#
# All means are full Procrustes means (procGPA with scale = TRUE, tolerances
# tightened and the result checked against the exact eigenvector mean), and
# rho(a, b) is the Procrustes angle between two shapes (procdist type
# "Riemannian"; sin(rho) is type "full").
#
# The NN distances of m configurations: for i < j the distance between the two
# is the full fit of j onto i taken as given, not rescaled, as the reference,
# s_i sin(rho_ij) with s_i the centroid size of i; the same value serves both
# of the pair. A configuration's NN distance is the smallest of its m - 1
# distances.
#   - The six group means M_g have unit centroid size, so their distances are
#     sin(rho(M_g, M_h)).
#   - The specimens of a group are first fitted onto the group's mean M (full
#     fit), which leaves specimen i with centroid size cos(rho(X_i, M)); the
#     distance for i < j is cos(rho(X_i, M)) sin(rho(X_i, X_j)), specimens in
#     the order of the group's file.
#
# Layout: one line per item, a key and then its values (numbers to 17
# significant digits), in this order:
#   groups NAME1 ... NAME6      the group files without ".txt"
#   means D1 ... D6             NN distance of each group mean
#   within NAME D1 ... DN       NN distance of each specimen of group NAME,
#                               one line per group in group order

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "nearest_neighbour_crosscheck.txt")

# NN distances of the configurations of a k x 2 x m array, the earlier of
# each pair the reference: sizes[i] is the centroid size configuration i has
# in the set measured.
nn_distances <- function(x, sizes) {
  m <- dim(x)[3]
  stopifnot(m >= 2, length(sizes) == m)
  d <- matrix(NA_real_, m, m)
  for (i in seq_len(m - 1)) {
    for (j in (i + 1):m) {
      d[i, j] <- d[j, i] <- sizes[i] * full(x[, , i], x[, , j])
    }
  }
  apply(d, 1, min, na.rm = TRUE)
}

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
names(rows) <- sub("\\.txt$", "", files)
ncoord <- ncol(rows[[1]]) - 1
shapes <- lapply(rows, function(r) as_array(r[, 1:ncoord, drop = FALSE]))
ngroups <- length(shapes)

group_means <- lapply(seq_len(ngroups), function(g) full_mean(shapes[[g]], names(rows)[g]))

# ---- the six group means -------------------------------------------------------

means_nn <- nn_distances(stack(group_means), rep(1, ngroups))

# ---- within each group ----------------------------------------------------------

within_nn <- lapply(seq_len(ngroups), function(g) {
  x <- shapes[[g]]
  sizes <- sapply(seq_len(dim(x)[3]), function(i) cos(angle(x[, , i], group_means[[g]])))
  nn_distances(x, sizes)
})

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from the R package shapes; regenerate with",
  "# Rscript scripts/nearest_neighbour_fixture.R (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string),
  paste("groups", paste(names(rows), collapse = " ")),
  paste("means", fmt(means_nn)))
for (g in seq_len(ngroups)) {
  lines <- c(lines, paste("within", names(rows)[g], fmt(within_nn[[g]])))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
