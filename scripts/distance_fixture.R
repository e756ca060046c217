# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/distance_crosscheck.txt, the independent reference
# values that tests/disparity/distance_crosscheck_test.cc compares Morvane's
# distance analyses with: one group against the grand mean, the pairwise
# distances within a group and between two groups, and the disparity of the
# group means, raw and size-corrected (from the coordinates of the files and
# from the specimens fitted onto the grand mean). The mean shapes come from the
# R package `shapes` (Dryden) and the distances from its procdist; the
# regressions, the fits onto the grand mean and the sums are plain R. None of
# it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/distance_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# Data: the six ape groups of examples/data/apes/groups.chain, in that order.
# Every row is x1 y1 ... x8 y8 size; the trailing centroid size is dropped
# before the shapes are formed and is used only as the regressor of the size
# correction. "Group 1" is the first file of the chain, "group 3" the third.
#
# All means are full Procrustes means (procGPA with scale = TRUE, tolerances
# tightened and the result checked against the exact eigenvector mean). For
# two configurations at Procrustes angle rho the full distance of unit-size
# shapes is sin(rho) (procdist type "full"), the partial one 2 sin(rho / 2)
# (type "partial"). A summary of a set of distances is four numbers: mean,
# smallest, largest and root mean square (divisor N).
#
# Layout: one line per quantity, a key and then its numbers (17 significant
# digits), in this order:
#   groups NAME1 ... NAME6      the group files without ".txt"
#   targets T1 ... T6           target log sizes of the size correction
#   mean_to_grand d             group 1's mean M to the grand mean G (the
#                               mean of all specimens of all groups pooled)
#   to_grand d1 ... dN          each specimen of group 1 to G
#   to_grand_summary            summary of to_grand
#   to_group d1 ... dN          each specimen of group 1 to M
#   to_group_summary            summary of to_group
#   within_disparity D          sum of to_group^2 / (N - 1)
#   within d...                 group 1, every pair i < j in the order
#                               (1,2), (1,3), ..., (1,N), (2,3), ...:
#                               cos(rho_iM) sin(rho_ij)
#   within_summary              summary of within
#   between d...                specimen i of group 1 against specimen j of
#                               group 3, i outer, j inner:
#                               cos(rho_iM) sin(rho_ij)
#   between_summary             summary of between
#   raw_distances d1 ... d6     each group's mean M_g to C, the mean of the
#                               six group means; full distances
#   raw_disparity D             sum d_g^2 / 5
#   raw_contributions c1 ... c6 d_g^2 / 5 (they add up to D)
#   corrected_full_distances,   the same for the size-corrected group means,
#   corrected_full_disparity,   with C their own mean
#   corrected_full_contributions
#   corrected_partial_distances, the same with partial distances
#   corrected_partial_disparity,
#   corrected_partial_contributions
#   fitted_corrected_full_distances,    the six lines above again, but with
#   fitted_corrected_full_disparity,    every specimen first fitted onto G
#   fitted_corrected_full_contributions (see below)
#   fitted_corrected_partial_distances,
#   fitted_corrected_partial_disparity,
#   fitted_corrected_partial_contributions
#
# Why cos(rho_iM) in the pairwise values: before measuring pairs Morvane fits
# the first group's specimens onto its mean by the full fit, which leaves
# specimen i at size cos(rho_iM), and then uses that fitted specimen as the
# reference; a full distance to a reference of size s is s sin(rho).
#
# The size correction: within each group every coordinate column is regressed
# by least squares on t - T_g (t the natural log of the size column, T_g the
# group's target) and every specimen moved along the line to the target,
# y_ij = x_ij - slope_j (t_i - T_g). The group's mean is the full Procrustes
# mean of the moved specimens.
#
# The fitted_ lines are the size correction as Morvane runs it after the grand
# mean of all specimens has been computed, which replaces every group by its
# specimens fitted onto G: each specimen centred and scaled to unit centroid
# size, then rotated and scaled by least squares onto the centred, unit-size
# G (in complex notation z * (z* w) / (z* z)), which leaves it at size
# cos(rho), rho its Procrustes angle to G. Those coordinates, not centred or
# scaled again, are x above; t is still the log of the size column of the
# file.

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "distance_crosscheck.txt")

targets <- c(5.5, 5.6, 5.3, 5.4, 5.2, 5.35)

summary4 <- function(d) c(mean(d), min(d), max(d), sqrt(mean(d^2)))

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
stopifnot(length(files) == length(targets))
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
names(rows) <- sub("\\.txt$", "", files)
ncoord <- ncol(rows[[1]]) - 1
coords <- lapply(rows, function(r) r[, 1:ncoord, drop = FALSE])
shapes <- lapply(coords, as_array)

# ---- group 1 against the grand mean ------------------------------------------

grand <- full_mean(as_array(do.call(rbind, coords)), "the pooled specimens")
g1 <- shapes[[1]]
g3 <- shapes[[3]]
n1 <- dim(g1)[3]
n3 <- dim(g3)[3]
m1 <- full_mean(g1, names(rows)[1])

mean_to_grand <- full(m1, grand)
to_grand <- sapply(seq_len(n1), function(i) full(g1[, , i], grand))
to_group <- sapply(seq_len(n1), function(i) full(g1[, , i], m1))
within_disparity <- sum(to_group^2) / (n1 - 1)

# ---- pairwise distances ------------------------------------------------------

# Size of each specimen of group 1 after its full fit onto the group mean.
fitted_size <- sapply(seq_len(n1), function(i) cos(angle(g1[, , i], m1)))

within <- numeric(0)
for (i in seq_len(n1 - 1)) {
  for (j in (i + 1):n1) {
    within <- c(within, fitted_size[i] * full(g1[, , i], g1[, , j]))
  }
}
stopifnot(length(within) == n1 * (n1 - 1) / 2)

between <- numeric(0)
for (i in seq_len(n1)) {
  for (j in seq_len(n3)) {
    between <- c(between, fitted_size[i] * full(g1[, , i], g3[, , j]))
  }
}

# ---- disparity of the group means --------------------------------------------

# d: each of the means (list of k x 2) to the full Procrustes mean of them all.
about_their_mean <- function(means, distance, what) {
  arr <- array(unlist(means), c(dim(means[[1]]), length(means)))
  centre <- full_mean(arr, what)
  sapply(means, function(m) distance(m, centre))
}

raw_means <- lapply(seq_along(shapes), function(g) full_mean(shapes[[g]], names(rows)[g]))
raw_d <- about_their_mean(raw_means, full, "the raw group means")
ngroups <- length(shapes)

size_corrected <- function(g, x = coords[[g]]) {
  t <- log(rows[[g]][, ncoord + 1])
  u <- t - targets[g]
  slopes <- sapply(seq_len(ncoord), function(j) coef(lm(x[, j] ~ u))[[2]])
  x - outer(u, slopes)
}
corrected_means <- lapply(seq_along(shapes), function(g) {
  full_mean(as_array(size_corrected(g)), paste("size-corrected", names(rows)[g]))
})
corrected_full <- about_their_mean(corrected_means, full, "the size-corrected means")
corrected_partial <- about_their_mean(corrected_means, partial, "the size-corrected means")

# ---- size correction of the specimens fitted onto the grand mean --------------

# Row of 2k coordinates (x1 y1 x2 y2 ...) fully fitted onto the grand mean:
# centred and scaled to unit size, then rotated and scaled by least squares
# onto the centred, unit-size grand mean; its size becomes cos(rho).
grand_w <- complex(real = grand[, 1], imaginary = grand[, 2])
grand_w <- grand_w - mean(grand_w)
grand_w <- grand_w / sqrt(sum(Mod(grand_w)^2))
fit_onto_grand <- function(row) {
  m <- matrix(row, ncol = 2, byrow = TRUE)
  z <- complex(real = m[, 1], imaginary = m[, 2])
  z <- z - mean(z)
  z <- z / sqrt(sum(Mod(z)^2))
  f <- z * sum(Conj(z) * grand_w) / sum(Conj(z) * z)
  as.vector(rbind(Re(f), Im(f)))
}
fitted_coords <- lapply(coords, function(x) t(apply(x, 1, fit_onto_grand)))

# The fitted coordinates as they are (not centred or scaled again), with the
# logs of the sizes of the file, through the same regression and move.
fitted_corrected_means <- lapply(seq_along(shapes), function(g) {
  x <- fitted_coords[[g]]
  full_mean(as_array(size_corrected(g, x)), paste("fitted size-corrected", names(rows)[g]))
})
fitted_corrected_full <- about_their_mean(fitted_corrected_means, full,
                                          "the fitted size-corrected means")
fitted_corrected_partial <- about_their_mean(fitted_corrected_means, partial,
                                             "the fitted size-corrected means")

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from the R package shapes; regenerate with",
  "# Rscript scripts/distance_fixture.R (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string),
  paste("groups", paste(names(rows), collapse = " ")),
  paste("targets", fmt(targets)),
  paste("mean_to_grand", fmt(mean_to_grand)),
  paste("to_grand", fmt(to_grand)),
  paste("to_grand_summary", fmt(summary4(to_grand))),
  paste("to_group", fmt(to_group)),
  paste("to_group_summary", fmt(summary4(to_group))),
  paste("within_disparity", fmt(within_disparity)),
  paste("within", fmt(within)),
  paste("within_summary", fmt(summary4(within))),
  paste("between", fmt(between)),
  paste("between_summary", fmt(summary4(between))),
  paste("raw_distances", fmt(raw_d)),
  paste("raw_disparity", fmt(sum(raw_d^2) / (ngroups - 1))),
  paste("raw_contributions", fmt(raw_d^2 / (ngroups - 1))),
  paste("corrected_full_distances", fmt(corrected_full)),
  paste("corrected_full_disparity", fmt(sum(corrected_full^2) / (ngroups - 1))),
  paste("corrected_full_contributions", fmt(corrected_full^2 / (ngroups - 1))),
  paste("corrected_partial_distances", fmt(corrected_partial)),
  paste("corrected_partial_disparity", fmt(sum(corrected_partial^2) / (ngroups - 1))),
  paste("corrected_partial_contributions", fmt(corrected_partial^2 / (ngroups - 1))),
  paste("fitted_corrected_full_distances", fmt(fitted_corrected_full)),
  paste("fitted_corrected_full_disparity", fmt(sum(fitted_corrected_full^2) / (ngroups - 1))),
  paste("fitted_corrected_full_contributions", fmt(fitted_corrected_full^2 / (ngroups - 1))),
  paste("fitted_corrected_partial_distances", fmt(fitted_corrected_partial)),
  paste("fitted_corrected_partial_disparity",
        fmt(sum(fitted_corrected_partial^2) / (ngroups - 1))),
  paste("fitted_corrected_partial_contributions",
        fmt(fitted_corrected_partial^2 / (ngroups - 1))))

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
