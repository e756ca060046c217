# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/tps_crosscheck.txt, the independent reference values
# that tests/splines/thin_plate_spline_test.cc and
# tests/splines/bending_energy_test.cc compare Morvane's thin-plate splines
# with: the bending-energy matrix of a configuration, its eigenvalues and
# principal warps, and the bending energy and distance between two ape group
# means. The matrices are inverted with R's solve() and decomposed with its
# eigen(); the means come from the R package `shapes` (Dryden: procGPA) and
# the distances from its procdist. None of it goes through Morvane's own
# algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/tps_fixture.R
#
# The result is plain text and committed: the tests read it and need no R.
#
# The spline of k landmarks (x_i, y_i) is
#   L = [P Q; t(Q) O],  P[i, j] = r2 log r2 (r2 the squared distance of
#                       landmarks i and j; 0 on the diagonal),
#                       Q[i, ] = c(1, x_i, y_i), O the 3 x 3 zero block,
# and its bending-energy matrix B is the upper-left k x k block of solve(L).
# eigen(B, symmetric = TRUE) gives the eigenvalues in descending order: k - 3
# positive, then three zero up to rounding. The principal warps are the
# eigenvectors of the k - 3 positive ones; those of the zero ones span the
# affine part (the ones, the x and the y coordinates), and any turn of them
# within that space is as good, so they are not stored. An eigenvector's sign
# is arbitrary as well: compare them up to sign.
#
# B is unchanged by moving or turning the configuration but not by enlarging
# it, so every configuration here is centred and scaled to unit centroid size
# first, as Morvane's consensus is.
#
# Configurations:
#   small  five landmarks chosen by hand (below), centred and scaled
#   gorf   the full Procrustes mean of examples/data/apes/gorf.txt (procGPA
#          with scale = TRUE, tolerances tightened and the result checked
#          against the exact eigenvector mean: full_mean in fixture_common.R)
#
# The bending energy from mean M1 to mean M2 (both centred, unit size) is the
# sum over the warps j = 1 .. k - 3 of lambda_j |t(V_j) T2|, with V_j the
# warp of M1's B, lambda_j its eigenvalue and T2 the k x 2 landmarks of M2:
# the length of the pair of scores of M2's x and y coordinates on the warp.
# Neither moving nor turning M2 changes it, so M2 needs no fit onto M1.
#
# Layout: one line per item, a key, the configuration's name and then its
# numbers (17 significant digits):
#   reference NAME x1 y1 ... xk yk  the configuration, centred, unit size
#   energy_matrix NAME b11 b12 ...  B row by row (k * k numbers)
#   eigenvalues NAME l1 ... lk      descending
#   warps NAME v11 ... v1k v21 ...  the k - 3 principal warps, one after the
#                                   other, each with its first nonzero
#                                   element made positive
#   pair NAME1 NAME2 D E            two ape groups: the full Procrustes
#                                   distance D = sin(rho) between their means
#                                   and the bending energy E from the first
#                                   mean to the second

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "tps_crosscheck.txt")

# The hand-chosen configuration (k x 2): an irregular pentagon.
small <- matrix(c(0.0, 0.0,
                  1.0, 0.1,
                  1.2, 1.0,
                  0.3, 1.4,
                  -0.4, 0.7), ncol = 2, byrow = TRUE)

# The ape groups whose means are paired: the first of each pair is the
# reference of the spline.
pairs <- list(c("gorf", "gorm"), c("gorf", "pongom"))

# Centred, unit centroid size.
unit_size <- function(m) {
  m <- sweep(m, 2, colMeans(m))
  m / sqrt(sum(m^2))
}

# B of the configuration m (k x 2).
energy_matrix <- function(m) {
  k <- nrow(m)
  r2 <- as.matrix(dist(m))^2
  P <- ifelse(r2 == 0, 0, r2 * log(r2))
  Q <- cbind(1, m)
  L <- rbind(cbind(P, Q), cbind(t(Q), matrix(0, 3, 3)))
  solve(L)[1:k, 1:k]
}

# Eigenvalues and principal warps of B.
warps_of <- function(B) {
  k <- nrow(B)
  e <- eigen(B, symmetric = TRUE)
  stopifnot(all(e$values[1:(k - 3)] > 1e-8 * e$values[1]),
            all(abs(e$values[(k - 2):k]) < 1e-8 * e$values[1]))
  V <- e$vectors[, 1:(k - 3), drop = FALSE]
  for (j in seq_len(ncol(V))) {
    first <- V[which(abs(V[, j]) > 1e-12)[1], j]
    V[, j] <- V[, j] * sign(first)
  }
  list(values = e$values, warps = V)
}

bending_energy <- function(m1, m2) {
  k <- nrow(m1)
  w <- warps_of(energy_matrix(m1))
  scores <- t(w$warps) %*% m2  # (k - 3) x 2
  sum(w$values[1:(k - 3)] * sqrt(rowSums(scores^2)))
}

# ---- data --------------------------------------------------------------------

read_group <- function(name) {
  rows <- as.matrix(read.table(file.path(apes, paste0(name, ".txt"))))
  as_array(rows[, 1:(ncol(rows) - 1), drop = FALSE])
}

names_needed <- unique(c("gorf", unlist(pairs)))
means <- lapply(names_needed, function(g) unit_size(full_mean(read_group(g), g)))
names(means) <- names_needed

configurations <- list(small = unit_size(small), gorf = means[["gorf"]])

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from R's solve() and eigen() and the R package shapes;",
  "# regenerate with Rscript scripts/tps_fixture.R (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string))
for (name in names(configurations)) {
  m <- configurations[[name]]
  B <- energy_matrix(m)
  w <- warps_of(B)
  lines <- c(lines,
             paste("reference", name, fmt(as.vector(t(m)))),
             paste("energy_matrix", name, fmt(as.vector(t(B)))),
             paste("eigenvalues", name, fmt(w$values)),
             paste("warps", name, fmt(as.vector(w$warps))))
}
for (p in pairs) {
  m1 <- means[[p[1]]]
  m2 <- means[[p[2]]]
  lines <- c(lines, paste("pair", p[1], p[2],
                          fmt(c(procdist(m1, m2, type = "full"), bending_energy(m1, m2)))))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
