# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/group_comparison_crosscheck.txt, the independent
# reference values that tests/disparity/group_comparison_crosscheck_test.cc
# compares Morvane's comparison of disparity among groups with: the three
# measures of disparity of the six ape groups, the disparity of them all
# pooled and each group's partial disparity; and, for a design small enough to
# enumerate (two groups of 3 and 4 specimens), the observed statistics and
# their exact permutation p-values. The fit and the tangent coordinates come
# from the R package `shapes` (Dryden: procGPA); the measures, the partial
# disparities and the enumeration are plain R. None of it goes through
# Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/group_comparison_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# The coordinates: procGPA(x, scale = TRUE, tangentcoords = "partial",
# eigen2d = TRUE) on all specimens of a set pooled, its tan: Kent's partial
# tangent coordinates at the exact full Procrustes mean mu (every specimen
# centred, scaled to unit centroid size, turned onto mu, then projected,
# (I - mu mu') x), written in procGPA's Helmert basis. That basis is
# orthonormal, so the Euclidean distances (all that the measures use) are
# those of the coordinates on the landmarks. The script checks procGPA's
# exact mean against its own iteration (full_mean in fixture_common.R), and
# the tangent coordinates against a direct computation (tangent in
# fixture_common.R: each specimen as complex numbers z, centred and of unit
# size, turned by the phase of z* mu, then less its projection onto mu): every
# distance agrees to 1e-12.
#
# The measures of a set of n specimens with tangent points t_i and mean point
# m (the fixture's keys in brackets):
#   [PV]  Procrustes variance       sum |t_i - m|^2 / n
#   [SV]  sum of variances          sum |t_i - m|^2 / (n - 1), which is also
#                                   sum(diag(cov(t)))
#   [MPD] mean pairwise distance    mean(dist(t)) over the n (n - 1) / 2 pairs
# A group's partial disparity (PV, SV): sum over its specimens of |t_i - M|^2,
# M the mean point of all N specimens, over N (PV) or N - 1 (SV).
#
# The small design: specimens 1-3 of gorf (group A) and 1-4 of gorm (group
# B), fitted onto the exact mean of these seven. Of the C(7, 3) = 35 ways of
# dealing the seven out to groups of 3 and 4, each is one arrangement of a
# permutation test; the statistic is |D_A - D_B|, and the exact p-value the
# fraction of the 35 (the observed one among them) whose statistic reaches the
# observed one, a statistic short of it by at most 1e-12 times the larger
# observed group disparity counting as reaching it (the test's own rule).
#
# Layout: one line per item, a key, then its values (numbers to 17
# significant digits):
#   set NAME N K                 a set: N specimens of K landmarks
#   files F1 ... FG              the group files, without ".txt"
#   rows G R1 ... Rn             (small) the rows of file G taken, 1-based
#   sizes n1 ... nG              the groups' numbers of specimens
#   mean x1 y1 ... xK yK         procGPA's mean shape (mshape): centred, unit
#                                centroid size; the test passes it as the
#                                grand mean
#   disparity M d1 ... dG        measure M of each group
#   total M d                    measure M of all specimens pooled
#   partial M p1 ... pG          (PV, SV) the partial disparities
#   statistic M d                (small) the observed |D_A - D_B|
#   exact M c a p                (small) c of the a = 35 arrangements reach
#                                it: p = c / a

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "group_comparison_crosscheck.txt")

squares_about <- function(t, centre) sum((t - centre)^2)
measures <- function(t) {
  n <- ncol(t)
  ss <- squares_about(t, rowMeans(t))
  sv <- sum(diag(cov(t(t))))
  if (abs(sv - ss / (n - 1)) > 1e-14 * sv) stop("the sum of variances is not the trace")
  c(PV = ss / n, SV = sv, MPD = mean(dist(t(t))))
}

# Measures of every group (columns of tan by group), of all, and the partial
# disparities.
set_lines <- function(name, tan, mean, group, files) {
  groups <- sort(unique(group))
  n <- ncol(tan)
  each <- sapply(groups, function(g) measures(tan[, group == g, drop = FALSE]))
  all <- measures(tan)
  centre <- rowMeans(tan)
  share <- sapply(groups, function(g) squares_about(tan[, group == g, drop = FALSE], centre))
  partial <- list(PV = share / n, SV = share / (n - 1))
  for (m in names(partial)) {
    if (abs(sum(partial[[m]]) - all[[m]]) > 1e-14 * all[[m]]) stop("partials do not add up")
  }
  c(sprintf("set %s %d %d", name, n, length(mean) / 2),
    paste("files", paste(files, collapse = " ")),
    paste("sizes", paste(sapply(groups, function(g) sum(group == g)), collapse = " ")),
    paste("mean", fmt(mean)),
    unlist(lapply(c("PV", "SV", "MPD"), function(m) {
      c(paste("disparity", m, fmt(each[m, ])), paste("total", m, fmt(all[[m]])),
        if (m %in% names(partial)) paste("partial", m, fmt(partial[[m]])))
    })))
}

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
ncoord <- ncol(rows[[1]]) - 1
group <- unlist(lapply(seq_along(rows), function(g) rep(g, nrow(rows[[g]]))))
ape_shapes <- as_array(do.call(rbind, rows)[, 1:ncoord, drop = FALSE])

small_files <- c("gorf", "gorm")
small_rows <- list(1:3, 1:4)
small <- lapply(seq_along(small_files), function(g) {
  rows[[match(paste0(small_files[g], ".txt"), files)]][small_rows[[g]], , drop = FALSE]
})
small_group <- rep(1:2, sapply(small, nrow))
small_shapes <- as_array(do.call(rbind, small)[, 1:ncoord, drop = FALSE])

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from plain R on the tangent coordinates of the R package",
  "# shapes (procGPA, tangentcoords = \"partial\", eigen2d = TRUE); regenerate",
  "# with Rscript scripts/group_comparison_fixture.R (see that file for the",
  "# layout and the checks made on R's side).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string))

ape <- tangent(ape_shapes, "apes")
lines <- c(lines, set_lines("apes", ape$tan, ape$mean, group, sub("\\.txt$", "", files)))

tiny <- tangent(small_shapes, "the small design")
lines <- c(lines, set_lines("small", tiny$tan, tiny$mean, small_group, small_files),
           sapply(seq_along(small_rows), function(g) {
             paste("rows", g, paste(small_rows[[g]], collapse = " "))
           }))
arrangements <- combn(ncol(tiny$tan), sum(small_group == 1))
observed <- measures(tiny$tan[, small_group == 1]) - measures(tiny$tan[, small_group == 2])
largest <- pmax(measures(tiny$tan[, small_group == 1]), measures(tiny$tan[, small_group == 2]))
permuted <- apply(arrangements, 2, function(a) {
  abs(measures(tiny$tan[, a, drop = FALSE]) - measures(tiny$tan[, -a, drop = FALSE]))
})
for (m in c("PV", "SV", "MPD")) {
  reach <- sum(permuted[m, ] >= abs(observed[[m]]) - 1e-12 * largest[[m]])
  lines <- c(lines, paste("statistic", m, fmt(abs(observed[[m]]))),
             sprintf("exact %s %d %d %s", m, reach, ncol(arrangements),
                     fmt(reach / ncol(arrangements))))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
