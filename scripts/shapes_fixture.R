# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/shapes_crosscheck.txt, the independent reference
# values that tests/geometry/shapes_crosscheck_test.cc compares Morvane's
# consensus and Procrustes distances with. Two kinds of reference:
#
# - from the R package `shapes` (Dryden), which computes them by its own
#   methods (generalised Procrustes analysis on k x 2 x n arrays, distances
#   through Helmertised preshapes and the complex inner product), not by ours;
# - from Morvane's consensus loop written again here in R (iterated_consensus
#   below), with complex numbers, from the description of the loop rather than
#   from its code. procGPA converges to the exact mean, ours stops early by
#   design, so only this loop can check the stopping rule and the passes to
#   rounding level.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/shapes_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# For each of the six ape groups (the files of examples/data/apes/groups.chain,
# in that order), for all of them pooled, for save_files (square.txt then
# kite.txt of tests/sessions/save_files, pooled as that session's grand mean
# pools them) and for two groups made here (near_stop_above, near_stop_below;
# see near_stop below):
#   group NAME N K          name, specimens, landmarks
#   specimen x1 y1 ... xK yK size
#                           only for the groups made here: their N rows
#   consensus x1 y1 ... xK yK
#                           procGPA's mean shape (scale = TRUE, tolerances
#                           tightened), as it comes: on the data's scale, in
#                           procGPA's orientation
#   full d1 ... dN          procdist(specimen, mean, type = "full"): sin(rho)
#   partial d1 ... dN       procdist(specimen, mean, type = "partial"):
#                           2 sin(rho / 2)
#   iterated x1 y1 ... xK yK
#                           iterated_consensus's mean: centred, unit centroid
#                           size, on its principal axes
#   changes c1 ... cP       the summed squared change of the mean at each of
#                           iterated_consensus's P passes (for the record: how
#                           far the last two sit from K 2^-26)
# rho is the Procrustes angle between a specimen and the mean. The data rows
# are x1 y1 ... xK yK size; the trailing size is dropped before R sees them.

suppressMessages(library(shapes))

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "shapes_crosscheck.txt")

# A group's rows as procGPA's k x 2 x n array.
as_array <- function(rows) {
  k <- (ncol(rows) - 1) / 2
  stopifnot(k == round(k), k >= 3)
  a <- array(0, c(k, 2, nrow(rows)))
  for (i in seq_len(nrow(rows))) {
    a[, , i] <- matrix(rows[i, 1:(2 * k)], ncol = 2, byrow = TRUE)
  }
  a
}

# Full Procrustes distance sin(rho), computed from the residual of the
# least-squares fit so that it stays accurate near 0 (procdist goes through
# acos and cannot resolve differences below about 1e-8). Used only to check
# procGPA's convergence here.
residual_distance <- function(a, b) {
  unit <- function(m) {
    z <- complex(real = m[, 1], imaginary = m[, 2])
    z <- z - mean(z)
    z / sqrt(sum(Mod(z)^2))
  }
  z <- unit(a)
  w <- unit(b)
  sqrt(sum(Mod(w - z * sum(Conj(z) * w))^2))
}

# Morvane's consensus, as its documentation states it, on the rows x1 y1 ...
# xK yK of a group (a landmark is a complex number x + iy):
#  - every specimen is centred and scaled to unit centroid size; the first
#    one is the first mean;
#  - a pass fits every specimen onto the mean by the full least-squares fit
#    (z -> z b / |z|^2 with b = sum(conj(z) mean), scale and turn), then takes
#    the landmark-wise average of the fitted specimens, divided by its
#    centroid size, as the new mean;
#  - passes repeat until the summed squared change of the 2K coordinates of
#    the mean is at most K 2^-26;
#  - the last mean is turned by theta = atan(-2 Sxy / (Sxx - Syy)) / 2, so
#    that its x and y coordinates are uncorrelated (no turn when Sxy = 0 and
#    Sxx = Syy).
# Returns the mean as x1 y1 ... xK yK, the change made by each pass, and the
# specimens as the last pass fitted them (complex, not turned).
iterated_consensus <- function(rows) {
  k <- ncol(rows) %/% 2
  centroid_size <- function(z) sqrt(sum(Mod(z - mean(z))^2))
  specimens <- lapply(seq_len(nrow(rows)), function(i) {
    z <- complex(real = rows[i, seq(1, 2 * k, 2)], imaginary = rows[i, seq(2, 2 * k, 2)])
    z <- z - mean(z)
    z / centroid_size(z)
  })
  m <- specimens[[1]]
  threshold <- k * 2^-26
  changes <- c()
  repeat {
    if (length(changes) == 10000) stop("the loop did not settle")
    specimens <- lapply(specimens, function(z) z * sum(Conj(z) * m) / centroid_size(z)^2)
    new_mean <- Reduce(`+`, specimens) / length(specimens)
    new_mean <- new_mean / centroid_size(new_mean)
    changes <- c(changes, sum(Mod(new_mean - m)^2))
    m <- new_mean
    if (changes[length(changes)] <= threshold) break
  }
  sxx <- sum(Re(m)^2)
  syy <- sum(Im(m)^2)
  sxy <- sum(Re(m) * Im(m))
  theta <- if (sxy == 0 && sxx == syy) 0 else atan(-2 * sxy / (sxx - syy)) / 2
  m <- m * exp(1i * theta)
  list(mean = as.vector(rbind(Re(m), Im(m))), changes = changes, fitted = specimens)
}

fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")

# Rows as they will be read back from the fixture (%.17g gives every double
# back exactly).
as_printed <- function(rows) matrix(as.numeric(sprintf("%.17g", rows)), nrow(rows))

# Two groups made to sit next to the stopping rule, so that the rule itself is
# checked, not only the number of passes it happens to give on the ape data
# (there the first pass changes the mean by 5e-4 or more in summed squares,
# the second by less than 2e-8, so any threshold in between would stop at the
# same pass). They are the gorf
# specimens with their deviations from the mean stretched by a factor t, each
# then enlarged, turned and moved by its own amount; t is solved for so that
# the second pass changes the mean by `factor` times K 2^-26. With factor 1.25
# the loop needs a third pass that a threshold 1.25 times looser would skip;
# with 0.8 it stops after the second, where a threshold 1.25 times tighter
# would go on. Either way the consensus moves by about 1e-6 (the third pass),
# far beyond the test's tolerance.
near_stop <- function(rows, factor) {
  k <- ncol(rows) %/% 2
  threshold <- k * 2^-26
  base <- iterated_consensus(rows[, 1:(2 * k)])
  m <- complex(real = base$mean[c(TRUE, FALSE)], imaginary = base$mean[c(FALSE, TRUE)])
  fitted <- lapply(base$fitted, function(z) z * sum(Conj(z) * m) / sum(Mod(z - mean(z))^2))
  stretched <- function(t) {
    as_printed(do.call(rbind, lapply(seq_along(fitted), function(i) {
      w <- m + t * (fitted[[i]] - m)
      w <- w * (40 + i) * exp(1i * 0.2 * i) + complex(real = 3 * i, imaginary = -2 * i)
      c(as.vector(rbind(Re(w), Im(w))), sqrt(sum(Mod(w - mean(w))^2)))
    })))
  }
  second_change <- function(t) iterated_consensus(stretched(t)[, 1:(2 * k)])$changes[2]
  t <- uniroot(function(t) log(second_change(t) / (factor * threshold)), c(1, 15), tol = 1e-14)$root
  out <- stretched(t)
  got <- second_change(t) / threshold
  if (abs(got / factor - 1) > 1e-6) stop(sprintf("near_stop: second change %g thresholds", got))
  out
}

groups <- readLines(file.path(apes, "groups.chain"))
groups <- groups[nzchar(trimws(groups))]
data <- lapply(groups, function(f) as.matrix(read.table(file.path(apes, f))))
names(data) <- sub("\\.txt$", "", groups)
data[["pooled"]] <- do.call(rbind, data)
session <- file.path(root, "tests", "sessions", "save_files")
data[["save_files"]] <- do.call(rbind, lapply(c("square.txt", "kite.txt"), function(f) {
  as.matrix(read.table(file.path(session, f)))
}))
data[["near_stop_above"]] <- near_stop(data[["gorf"]], 1.25)
data[["near_stop_below"]] <- near_stop(data[["gorf"]], 0.8)
# The groups whose rows are in the fixture itself (the others are read from
# the files named above).
own_rows <- c("near_stop_above", "near_stop_below")

lines <- c(
  "# Reference values from the R package shapes and from Morvane's consensus",
  "# loop written again in R; regenerate with Rscript scripts/shapes_fixture.R",
  "# (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string))

for (name in names(data)) {
  x <- as_array(data[[name]])
  k <- dim(x)[1]
  n <- dim(x)[3]
  gpa <- procGPA(x, scale = TRUE, tol1 = 1e-16, tol2 = 1e-16,
                 pcaoutput = FALSE, distances = FALSE)
  mean_shape <- gpa$mshape
  # The iterative mean must agree with the exact full Procrustes mean (the
  # complex eigenvector) far below what the test checks.
  exact <- procGPA(x, scale = TRUE, eigen2d = TRUE, pcaoutput = FALSE, distances = FALSE)
  gap <- residual_distance(mean_shape, exact$mshape)
  if (gap > 1e-11) stop(sprintf("procGPA did not converge for %s: %g", name, gap))
  full <- sapply(seq_len(n), function(i) procdist(x[, , i], mean_shape, type = "full"))
  partial <- sapply(seq_len(n), function(i) procdist(x[, , i], mean_shape, type = "partial"))
  ours <- iterated_consensus(data[[name]][, 1:(2 * k), drop = FALSE])
  lines <- c(lines, sprintf("group %s %d %d", name, n, k))
  if (name %in% own_rows) {
    lines <- c(lines, apply(data[[name]], 1, function(r) paste("specimen", fmt(r))))
  }
  lines <- c(lines,
             paste("consensus", fmt(as.vector(t(mean_shape)))),
             paste("full", fmt(full)),
             paste("partial", fmt(partial)),
             paste("iterated", fmt(ours$mean)),
             paste("changes", paste(sprintf("%.3g", ours$changes), collapse = " ")))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
