# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/missing_landmarks_crosscheck.txt, independent
# reference values for Morvane's estimation of missing landmarks: each of the
# six ape groups has landmarks taken out of three of its specimens, and these
# are estimated back in two ways, by a thin-plate spline from the group's mean
# shape and by a multiple regression on the group's complete specimens. The
# mean comes from the R package `shapes` (Dryden: procGPA); the fits, the
# splines and the regressions are plain R (complex numbers, solve(), lm.fit()).
# None of it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/missing_landmarks_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# In every group (the files of examples/data/apes/groups.chain, rows
# x1 y1 ... x8 y8 size, the size dropped) the same landmarks go missing:
#   specimen 1 (the first row)  landmark 3
#   specimen 2                  landmarks 1 and 5
#   specimen 3                  landmarks 2, 4 and 7
# and the group's complete specimens are all its other rows, 4 .. n. Only the
# complete specimens inform an estimate; the three incomplete ones never see
# one another. Landmarks and specimens are counted from 1.
#
# Both methods start from mu, the full Procrustes mean shape of the complete
# specimens (procGPA with scale = TRUE, tolerances tightened and checked
# against the exact eigenvector mean: full_mean in fixture_common.R), centred
# and scaled to unit centroid size. Of one incomplete specimen, K are its known
# landmarks and M its missing ones.
#
# spline: mu is fitted onto the specimen by K alone, the similarity (scale,
#   proper rotation, translation) minimising sum over k in K of
#   |T(mu_k) - x_k|^2, and moved whole, giving R'. The thin-plate spline
#   f(p) = a1 + a2 p_x + a3 p_y + sum_{k in K} w_k U(|p - R'_k|),
#   U(r) = r^2 log r^2 with U(0) = 0, takes R'_K exactly onto the specimen's
#   known landmarks:
#     [P Q; t(Q) 0] [w; a] = [v; 0],  P[i, j] = U(|R'_i - R'_j|),
#                                     Q[i, ] = c(1, R'_i),
#   solved once for the x and once for the y of the landmarks v. The estimate
#   of m in M is f(R'_m). The spline holds the affine maps, so the fit of mu
#   only decides which points of the plane the spline is evaluated at through
#   its shape: moving, turning or enlarging mu first changes nothing (checked).
#
# regression: every complete specimen is centred, scaled to unit centroid size
#   and turned (no reflection) onto mu, as in a full Procrustes fit. The
#   incomplete specimen is fitted onto mu by K alone, the similarity T
#   minimising sum over k in K of |T(x_k) - mu_k|^2. Over the complete
#   specimens an ordinary least-squares regression (lm.fit) takes the 2|K|
#   coordinates of the known landmarks plus an intercept to the 2|M|
#   coordinates of the missing ones; it predicts the specimen's missing
#   coordinates from its T(x_K), and the inverse of T takes them back to the
#   specimen's own frame.
#
# The script checks on its side that a specimen made as an exact similarity
# of a group's mean gets its missing landmarks back by the spline (to 1e-9),
# that the spline passes through the known landmarks, that neither method's
# estimates change beyond rounding when the incomplete specimen is moved,
# turned and enlarged (they move with it), and it prints how far the
# estimates land from the landmarks that were taken out, next to the groups'
# scatter of landmarks about their means.
#
# Layout: comment lines, then one line per estimated landmark,
#   estimate METHOD GROUP SPECIMEN LANDMARK X Y
# METHOD spline or regression, GROUP the file's name without ".txt",
# SPECIMEN its row (1-based), LANDMARK the landmark (1-based), X and Y the
# estimate in the file's own units, to 17 significant digits.

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "missing_landmarks_crosscheck.txt")

# Which landmarks each incomplete specimen lacks, by row.
missing_cases <- list(c(3), c(1, 5), c(2, 4, 7))
methods <- c("spline", "regression")

# ---- geometry ----------------------------------------------------------------

# A k x 2 configuration as k complex numbers, and back.
as_complex <- function(m) complex(real = m[, 1], imaginary = m[, 2])
as_matrix <- function(z) cbind(Re(z), Im(z))

# Centred, unit centroid size.
unit_size <- function(z) {
  z <- z - mean(z)
  z / sqrt(sum(Mod(z)^2))
}

# The similarity z -> a z + b (a complex: a scale and a proper rotation)
# minimising sum |a from + b - to|^2.
similarity_fit <- function(from, to) {
  f <- from - mean(from)
  t <- to - mean(to)
  a <- sum(Conj(f) * t) / sum(Mod(f)^2)
  list(a = a, b = mean(to) - a * mean(from))
}
apply_similarity <- function(s, z) s$a * z + s$b
invert_similarity <- function(s, z) (z - s$b) / s$a

# A configuration centred, scaled to unit size and turned onto mu (unit size).
superimpose <- function(z, mu) {
  z <- unit_size(z)
  turn <- sum(Conj(z) * mu)
  z * turn / Mod(turn)
}

# ---- thin-plate spline -------------------------------------------------------

tps_kernel <- function(r2) ifelse(r2 == 0, 0, r2 * log(r2))

# The spline taking the points p (complex) exactly onto v (complex): its
# weights for the x and the y separately, from one system.
tps_fit <- function(p, v) {
  P <- tps_kernel(outer(p, p, function(a, b) Mod(a - b)^2))
  Q <- cbind(1, Re(p), Im(p))
  L <- rbind(cbind(P, Q), cbind(t(Q), matrix(0, 3, 3)))
  rhs <- rbind(cbind(Re(v), Im(v)), matrix(0, 3, 2))
  list(points = p, coef = solve(L, rhs))
}
tps_eval <- function(spline, z) {
  U <- tps_kernel(outer(z, spline$points, function(a, b) Mod(a - b)^2))
  basis <- cbind(U, 1, Re(z), Im(z))
  xy <- basis %*% spline$coef
  complex(real = xy[, 1], imaginary = xy[, 2])
}

# The missing landmarks (complex, in the order of `missing`) of the specimen
# z (complex, its missing entries unused) by the spline from reference.
spline_estimate <- function(z, missing, reference) {
  known <- setdiff(seq_along(z), missing)
  stopifnot(length(known) >= 3)
  fitted <- apply_similarity(similarity_fit(reference[known], z[known]), reference)
  spline <- tps_fit(fitted[known], z[known])
  through <- max(Mod(tps_eval(spline, fitted[known]) - z[known]))
  if (through > 1e-9 * max(Mod(z[known] - mean(z[known])))) {
    stop(sprintf("the spline misses a known landmark by %g", through))
  }
  tps_eval(spline, fitted[missing])
}

# ---- regression --------------------------------------------------------------

# The missing landmarks of z by regression on the complete specimens
# `complete` (a list of complex configurations, already superimposed onto the
# unit-size mean mu).
#
# With one landmark missing the predictors are collinear, exactly: a complete
# specimen turned onto mu has Im(sum_j conj(z_j) mu_j) = 0, and being centred,
# its missing z_m is minus the sum of the others, so
#   Im(sum_{j != m} conj(z_j) (mu_j - mu_m)) = 0,
# a linear relation among the known coordinates alone, and the design has
# rank one short of its columns. The specimen's own predictors obey the same
# relation (fitted onto mu_K by least squares, sum_K T(x_k) = sum_K mu_k =
# -mu_m and sum_K conj(T(x_k)) mu_k is real), so they lie in the row space of
# the design and every least-squares solution predicts the same. The
# coefficients here are the minimum-norm ones (singular value decomposition),
# and the prediction is checked against lm.fit's, which drops the aliased
# column instead. With two or more missing the design is of full rank.
regression_estimate <- function(z, missing, complete, mu) {
  known <- setdiff(seq_along(z), missing)
  coords <- function(w, which) as.vector(t(as_matrix(w[which])))  # x1 y1 x2 y2 ...
  X <- cbind(1, t(sapply(complete, coords, which = known)))
  Y <- t(sapply(complete, coords, which = missing))
  to_mean <- similarity_fit(z[known], mu[known])
  x0 <- c(1, coords(apply_similarity(to_mean, z), known))

  s <- svd(X)
  rank <- sum(s$d > 1e-10 * s$d[1])
  if (rank != ncol(X) - (length(missing) == 1)) {
    stop(sprintf("the design has rank %d of %d columns", rank, ncol(X)))
  }
  keep <- seq_len(rank)
  beta <- s$v[, keep, drop = FALSE] %*% (t(s$u[, keep, drop = FALSE]) %*% Y / s$d[keep])
  off <- sqrt(sum((x0 - s$v[, keep, drop = FALSE] %*% crossprod(s$v[, keep, drop = FALSE], x0))^2))
  if (off > 1e-10 * sqrt(sum(x0^2))) stop(sprintf("the predictors leave the row space by %g", off))
  predicted <- x0 %*% beta

  pivoted <- lm.fit(X, Y)
  b <- as.matrix(pivoted$coefficients)
  b[is.na(b)] <- 0
  if (max(abs(x0 %*% b - predicted)) > 1e-10) stop("the two least-squares solutions predict apart")

  xy <- matrix(predicted, ncol = 2, byrow = TRUE)
  invert_similarity(to_mean, complex(real = xy[, 1], imaginary = xy[, 2]))
}

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
groups <- sub("\\.txt$", "", files)

read_group <- function(file) {
  rows <- as.matrix(read.table(file.path(apes, file)))
  rows <- rows[, 1:(ncol(rows) - 1), drop = FALSE]
  stopifnot(ncol(rows) == 16)
  lapply(seq_len(nrow(rows)), function(i) as_complex(matrix(rows[i, ], ncol = 2, byrow = TRUE)))
}

# ---- estimates ---------------------------------------------------------------

lines <- character(0)
errors <- list(spline = numeric(0), regression = numeric(0))
scatter <- numeric(0)
# A similarity to move a specimen by, for the checks that the estimates move
# with it.
moved <- list(a = 1.7 * exp(1i * 2.3), b = complex(real = -310, imaginary = 85))
reference_of <- list()

for (g in seq_along(files)) {
  specimens <- read_group(files[g])
  complete <- specimens[-seq_along(missing_cases)]
  mu <- unit_size(as_complex(full_mean(stack(lapply(complete, as_matrix)), groups[g])))
  reference_of[[groups[g]]] <- mu
  superimposed <- lapply(complete, superimpose, mu = mu)

  # The landmarks' root mean square distance from the mean, in the file's
  # units (the complete specimens' mean centroid size), to set the errors
  # against.
  size <- mean(sapply(complete, function(z) sqrt(sum(Mod(z - mean(z))^2))))
  scatter[groups[g]] <- size * sqrt(mean(sapply(superimposed, function(z) Mod(z - mu)^2)))

  for (s in seq_along(missing_cases)) {
    missing <- missing_cases[[s]]
    z <- specimens[[s]]
    z[missing] <- NA  # never read: the estimates see only the known landmarks
    # The reference shrunk, turned and moved off the origin: the spline must
    # not notice.
    raw <- apply_similarity(list(a = 0.3 * exp(-1i), b = 5 + 7i), mu)
    est <- list(spline = spline_estimate(z, missing, mu),
                regression = regression_estimate(z, missing, superimposed, mu))
    again <- list(spline = spline_estimate(apply_similarity(moved, z), missing, raw),
                  regression = regression_estimate(apply_similarity(moved, z), missing,
                                                   superimposed, mu))
    for (m in methods) {
      drift <- max(Mod(invert_similarity(moved, again[[m]]) - est[[m]]))
      if (drift > 1e-9 * size) {
        stop(sprintf("%s %s %d: moving the specimen moves the estimates by %g",
                     m, groups[g], s, drift))
      }
      errors[[m]] <- c(errors[[m]], Mod(est[[m]] - specimens[[s]][missing]))
      lines <- c(lines, sprintf("estimate %s %s %d %d %s", m, groups[g], s, missing,
                                sapply(est[[m]], function(e) fmt(c(Re(e), Im(e))))))
    }
  }
}
lines <- c(lines[startsWith(lines, "estimate spline")],
           lines[startsWith(lines, "estimate regression")])
stopifnot(length(lines) == length(methods) * length(files) * length(unlist(missing_cases)))

# A specimen that is an exact similarity of the reference gets its missing
# landmarks back from the spline.
reference <- reference_of[["gorf"]]
exact <- apply_similarity(list(a = 210 * exp(0.8i), b = 40 - 25i), reference)
gone <- c(2, 6)
holed <- exact
holed[gone] <- NA
stopifnot(max(Mod(spline_estimate(holed, gone, reference) - exact[gone])) < 1e-9)

for (m in methods) {
  cat(sprintf("%-10s largest distance from the removed landmark %.3f, median %.3f\n",
              m, max(errors[[m]]), median(errors[[m]])))
}
cat(sprintf("landmarks' rms scatter about the group mean, file units: %s\n",
            paste(sprintf("%s %.2f", names(scatter), scatter), collapse = ", ")))

# ---- output ------------------------------------------------------------------

header <- c(
  "# Missing landmarks of the ape groups estimated by a thin-plate spline from",
  "# the mean of each group's complete specimens (rows 4 .. n) and by regression",
  "# on those specimens, in plain R with the mean from the R package shapes",
  "# (procGPA); regenerate with Rscript scripts/missing_landmarks_fixture.R (see",
  "# that file for the methods and the checks made on R's side).",
  "# Missing in every group: specimen 1 landmark 3; specimen 2 landmarks 1, 5;",
  "# specimen 3 landmarks 2, 4, 7.",
  "# estimate METHOD GROUP SPECIMEN LANDMARK X Y  (file units, 1-based)",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string))

writeLines(c(header, lines), out_path)
cat("wrote", out_path, "\n")
