# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/hierarchical_crosscheck.txt, the independent
# reference values that tests/morphospace/crosscheck_test.cc compares
# Morvane's one-group disparity and hierarchical (subclade) disparity with,
# on the ape data. The means come from the R package `shapes` (Dryden:
# procGPA) and the distances from its procdist; the sums are plain R. None of
# it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/hierarchical_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# Data: the six ape groups of examples/data/apes/groups.chain, in that order
# (group 1 is the first file of the chain). Every row is x1 y1 ... x8 y8 size;
# the trailing centroid size is dropped before the shapes are formed.
#
# All means are full Procrustes means (procGPA with scale = TRUE, tolerances
# tightened and the result checked against the exact eigenvector mean), and
# all distances full Procrustes distances sin(rho), rho the Procrustes angle
# (procdist type "full"): for a reference of unit centroid size that is what
# the full fit leaves, whatever the size of the fitted configuration.
#
# One group's disparity: the sum over its N specimens of the squared distance
# of each to the group's mean, divided by N - 1.
#
# Hierarchical disparity: the ng = 6 group means M_g are the data. A partition
# gives every group a subclade number, 1 .. count, or 0 for a group in no
# subclade. G is the mean of all ng group means (groups in no subclade
# included); subclade i, with n_i members, has the mean S_i of its members'
# group means. Then
#   PDW_i = sum over the members g of d(M_g, S_i)^2 / (ng - 1)
#   PDB_i = n_i d(S_i, G)^2 / (ng - 1)
#   PD_i  = PDW_i + PDB_i
# Morvane fits the group means onto G before it forms S_i; a fit changes
# neither the shape of a configuration nor so the full Procrustes mean of a
# set, so here S_i is the mean of the group means as they are.
#
# Layout: one line per item, a key and then its values (numbers to 17
# significant digits), in this order:
#   groups NAME1 ... NAME6      the group files without ".txt"
#   one_group D1 ... D6         each group's disparity
#   partition NAME COUNT L1 ... L6
#                               a partition: its name, its number of
#                               subclades and each group's subclade number
#   subclade NAME I PD PDW PDB  one line for each subclade I = 1 .. COUNT of
#                               the partition NAME, after its partition line

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "hierarchical_crosscheck.txt")

partitions <- list(
  A = list(count = 2, list = c(1, 1, 2, 2, 2, 2)),
  B = list(count = 3, list = c(1, 1, 2, 2, 3, 3)),
  C = list(count = 2, list = c(1, 1, 1, 2, 2, 0)))

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
names(rows) <- sub("\\.txt$", "", files)
ncoord <- ncol(rows[[1]]) - 1
shapes <- lapply(rows, function(r) as_array(r[, 1:ncoord, drop = FALSE]))
ngroups <- length(shapes)
for (p in partitions) stopifnot(length(p$list) == ngroups)

# ---- one group ---------------------------------------------------------------

group_means <- lapply(seq_len(ngroups), function(g) full_mean(shapes[[g]], names(rows)[g]))

one_group <- sapply(seq_len(ngroups), function(g) {
  x <- shapes[[g]]
  d <- sapply(seq_len(dim(x)[3]), function(i) full(x[, , i], group_means[[g]]))
  sum(d^2) / (length(d) - 1)
})

# ---- hierarchical disparity of the group means ---------------------------------

grand <- full_mean(stack(group_means), "the six group means")

# count x 3: PD, PDW, PDB of every subclade.
hierarchical <- function(p, what) {
  block <- matrix(0, p$count, 3)
  for (i in seq_len(p$count)) {
    members <- which(p$list == i)
    stopifnot(length(members) >= 2)
    sub_mean <- full_mean(stack(group_means[members]),
                          sprintf("subclade %d of partition %s", i, what))
    within <- sum(sapply(members, function(g) full(group_means[[g]], sub_mean))^2)
    pdw <- within / (ngroups - 1)
    pdb <- length(members) * full(sub_mean, grand)^2 / (ngroups - 1)
    block[i, ] <- c(pdw + pdb, pdw, pdb)
  }
  block
}

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from the R package shapes; regenerate with",
  "# Rscript scripts/hierarchical_fixture.R (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string),
  paste("groups", paste(names(rows), collapse = " ")),
  paste("one_group", fmt(one_group)))
for (name in names(partitions)) {
  p <- partitions[[name]]
  block <- hierarchical(p, name)
  lines <- c(lines, paste("partition", name, p$count, paste(p$list, collapse = " ")))
  for (i in seq_len(p$count)) {
    lines <- c(lines, paste("subclade", name, i, fmt(block[i, ])))
  }
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
