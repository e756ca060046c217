# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/morphospace_crosscheck.txt, the independent reference
# values that tests/morphospace/shape_pca_crosscheck_test.cc compares
# Morvane's principal components of shape with: the tangent coordinates, the
# percentages of variance and the scores of the R package `shapes` (Dryden:
# procGPA). None of it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/morphospace_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# What is computed: procGPA(x, scale = TRUE, tangentcoords = "partial",
# eigen2d = TRUE) on all specimens of a set pooled. That is Kent's partial
# tangent coordinates: every specimen centred, scaled to unit centroid size
# and turned onto the full Procrustes mean mu (unit size), then projected
# orthogonally, (I - mu mu') x, and the principal components of those,
# centred (prcomp: the SVD of the centred coordinates, variances divided by
# n - 1). eigen2d = TRUE takes the exact mean (the dominant eigenvector of the
# complex sum of squares); the script checks that procGPA's iteration
# (eigen2d = FALSE, tolerances tightened) agrees: its mean within 1e-11 of
# the exact one (as full_mean in fixture_common.R checks it), its
# percentages within 1e-9 and its scores within 1e-9 of each component's
# largest. The iteration stops on the change of its objective, which leaves
# its fits turned by about 1e-11 (it finds a component beyond the last with a
# spread of 1.8e-11 on the apes, where the exact route has 3e-17), so the
# exact route is the one written.
#
# How the fixture was checked against Morvane: shapePca, given the mean
# written here as its grand mean, gives the same percentages, eigenvalues,
# scores (up to sign) and tangent coordinates to 1e-12 or better (the test
# says what it measured), and procGPA's other choices differ from it by far
# more: tangentcoords = "residual" (its default) and "expomap" by 0.08 and
# 0.01 in the first percentage on the apes, scale = FALSE by 44.
#
# Sets:
#   apes       the six ape groups of examples/data/apes/groups.chain, in that
#              order, pooled (rows x1 y1 ... x8 y8 size; the trailing
#              centroid size is dropped before the shapes are formed)
#   synthetic  three groups of 12 landmarks made here with a fixed seed (see
#              make_synthetic): 200 specimens, whose rows are in the fixture
#
# Layout: one line per item, a key, then its values (numbers to 17
# significant digits unless said):
#   set NAME N K M               a set: N specimens of K landmarks, M
#                                components with variance, min(N - 1, 2K - 4)
#   files F1 ... FG              (apes) the group files, without ".txt"
#   specimen G x1 y1 ... xK yK s (synthetic) a row of group G (1-based), in
#                                order, written with 10 significant digits
#                                (the data as they stand)
#   mean x1 y1 ... xK yK         procGPA's mean shape (mshape): centred, unit
#                                centroid size, in procGPA's orientation
#   eigenvalues l1 ... lM        the variances along the components (pcasd^2)
#   percent p1 ... pM            percent of the total variance (percent)
#   scores I s1 ... sM           specimen I's scores (scores, which procGPA
#                                makes equal to rawscores), one line each
#   tangent I t1 ... t2K         (apes) specimen I's partial tangent
#                                coordinates (tan), taken back from procGPA's
#                                Helmert basis to the landmarks: x1 y1 ... xK yK
# Specimens are numbered over the pooled set, group by group in order. The
# sign of each component is procGPA's (arbitrary): compare up to sign.

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "morphospace_crosscheck.txt")

# Three groups of n_g specimens of k landmarks: a lobed closed curve as the
# common shape, each group moved from it along a pattern of its own, each
# specimen varied along three patterns of decreasing spread plus a little
# noise on every coordinate, then enlarged, turned and moved at random. Rows
# x1 y1 ... xk yk size, rounded to 10 significant digits as a data file holds
# them.
make_synthetic <- function(k = 12, sizes = c(80, 70, 50)) {
  RNGkind("Mersenne-Twister", "Inversion", "Rejection")
  set.seed(20261215)
  t <- 2 * pi * (seq_len(k) - 1) / k
  base <- complex(real = (1 + 0.3 * cos(3 * t)) * cos(t),
                  imaginary = 0.6 * (1 + 0.3 * cos(3 * t)) * sin(t))
  base <- base / sqrt(sum(Mod(base)^2))
  pattern <- function(a, b) complex(real = cos(a * t + b), imaginary = sin((a + 1) * t - b)) / k
  patterns <- list(pattern(2, 0.3), pattern(1, 1.1), pattern(3, 2.0))
  spreads <- c(0.30, 0.15, 0.07)
  group_shift <- list(0.2 * pattern(4, 0.5), -0.1 * pattern(5, 1.5), 0.15 * pattern(2, 2.5))
  rows <- list()
  for (g in seq_along(sizes)) {
    for (i in seq_len(sizes[g])) {
      z <- base + group_shift[[g]]
      for (p in seq_along(patterns)) z <- z + rnorm(1, 0, spreads[p]) * patterns[[p]]
      z <- z + complex(real = rnorm(k, 0, 0.004), imaginary = rnorm(k, 0, 0.004))
      z <- z * runif(1, 50, 150) * exp(1i * runif(1, -pi, pi)) +
        complex(real = runif(1, -100, 100), imaginary = runif(1, -100, 100))
      coords <- as.numeric(sprintf("%.10g", as.vector(rbind(Re(z), Im(z)))))
      zz <- complex(real = coords[c(TRUE, FALSE)], imaginary = coords[c(FALSE, TRUE)])
      size <- as.numeric(sprintf("%.10g", sqrt(sum(Mod(zz - mean(zz))^2))))
      rows[[length(rows) + 1]] <- c(g, coords, size)
    }
  }
  do.call(rbind, rows)
}

# Partial tangent coordinates from procGPA's Helmert basis ((2K - 2) x N:
# K - 1 Helmertised x coordinates, then K - 1 y coordinates) back to the
# landmarks, one row x1 y1 ... xK yK per specimen.
from_helmert <- function(tan, k) {
  he <- t(defh(k - 1))
  xs <- he %*% tan[1:(k - 1), , drop = FALSE]
  ys <- he %*% tan[k:(2 * k - 2), , drop = FALSE]
  t(sapply(seq_len(ncol(tan)), function(i) as.vector(rbind(xs[, i], ys[, i]))))
}

# procGPA's components of the shapes x (K x 2 x N), checked as said above.
components <- function(x, what) {
  k <- dim(x)[1]
  n <- dim(x)[3]
  exact <- procGPA(x, scale = TRUE, tangentcoords = "partial", eigen2d = TRUE,
                   distances = FALSE)
  gpa <- procGPA(x, scale = TRUE, tangentcoords = "partial", tol1 = 1e-16, tol2 = 1e-16,
                 distances = FALSE)
  gap <- residual_distance(gpa$mshape, exact$mshape)
  if (gap > 1e-11) stop(sprintf("procGPA did not converge for %s: %g", what, gap))
  m <- min(n - 1, 2 * k - 4)
  # The components beyond m have no variance: the tangent space has 2K - 4
  # dimensions and N specimens span N - 1 about their mean.
  if (length(exact$pcasd) > m && exact$pcasd[m + 1]^2 > 1e-20 * exact$pcasd[1]^2) {
    stop(sprintf("%s: component %d has variance", what, m + 1))
  }
  if (exact$pcasd[m]^2 < 1e-8 * exact$pcasd[1]^2) {
    stop(sprintf("%s: component %d is tiny", what, m))
  }
  scores <- exact$scores[, 1:m, drop = FALSE]
  iterated <- gpa$scores[, 1:m, drop = FALSE]
  for (j in seq_len(m)) {
    s <- sign(sum(scores[, j] * iterated[, j]))
    if (max(abs(scores[, j] - s * iterated[, j])) > 1e-9 * max(abs(scores[, j]))) {
      stop(sprintf("%s: the iteration's scores differ on component %d", what, j))
    }
  }
  if (max(abs(gpa$percent[1:m] - exact$percent[1:m])) > 1e-9) {
    stop(sprintf("%s: the iteration's percentages differ", what))
  }
  list(n = n, k = k, m = m, mean = as.vector(t(exact$mshape)),
       eigenvalues = exact$pcasd[1:m]^2, percent = exact$percent[1:m], scores = scores,
       tangent = from_helmert(exact$tan, k))
}

numbered <- function(key, rows) {
  sapply(seq_len(nrow(rows)), function(i) paste(key, i, fmt(rows[i, ])))
}

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
ape_rows <- do.call(rbind, lapply(files, function(f) as.matrix(read.table(file.path(apes, f)))))
ape_shapes <- as_array(ape_rows[, 1:(ncol(ape_rows) - 1), drop = FALSE])

synthetic <- make_synthetic()
synthetic_shapes <- as_array(synthetic[, 2:(ncol(synthetic) - 1), drop = FALSE])

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from the R package shapes (procGPA, tangentcoords =",
  "# \"partial\", eigen2d = TRUE); regenerate with Rscript",
  "# scripts/morphospace_fixture.R (see that file for the layout).",
  "# Checked when written: procGPA's own iteration (tolerances tightened) gives",
  "# the same mean to 1e-11, percentages to 1e-9 and scores to 1e-9 of each",
  "# component's largest; Morvane's shapePca, given the mean below, agrees to",
  "# 1e-12 (tests/morphospace/shape_pca_crosscheck_test.cc).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string))

r <- components(ape_shapes, "apes")
lines <- c(lines,
           sprintf("set apes %d %d %d", r$n, r$k, r$m),
           paste("files", paste(sub("\\.txt$", "", files), collapse = " ")),
           paste("mean", fmt(r$mean)),
           paste("eigenvalues", fmt(r$eigenvalues)),
           paste("percent", fmt(r$percent)),
           numbered("scores", r$scores),
           numbered("tangent", r$tangent))

r <- components(synthetic_shapes, "synthetic")
lines <- c(lines,
           sprintf("set synthetic %d %d %d", r$n, r$k, r$m),
           apply(synthetic, 1, function(row) {
             paste("specimen", row[1], paste(sprintf("%.10g", row[-1]), collapse = " "))
           }),
           paste("mean", fmt(r$mean)),
           paste("eigenvalues", fmt(r$eigenvalues)),
           paste("percent", fmt(r$percent)),
           numbered("scores", r$scores))

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
