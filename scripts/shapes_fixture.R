# Regenerates tests/data/shapes_crosscheck.txt, the independent reference
# values that tests/geometry/shapes_crosscheck_test.cc compares Morvane's
# consensus and Procrustes distances with. The values come from the R package
# `shapes` (Dryden), which computes them by its own methods (generalised
# Procrustes analysis on k x 2 x n arrays, distances through Helmertised
# preshapes and the complex inner product), not by ours.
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
# in that order) and for all of them pooled:
#   group NAME N K          name, specimens, landmarks
#   consensus x1 y1 ... xK yK
#                           procGPA's mean shape (scale = TRUE, tolerances
#                           tightened), as it comes: on the data's scale, in
#                           procGPA's orientation
#   full d1 ... dN          procdist(specimen, mean, type = "full"): sin(rho)
#   partial d1 ... dN       procdist(specimen, mean, type = "partial"):
#                           2 sin(rho / 2)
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

fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")

groups <- readLines(file.path(apes, "groups.chain"))
groups <- groups[nzchar(trimws(groups))]
data <- lapply(groups, function(f) as.matrix(read.table(file.path(apes, f))))
names(data) <- sub("\\.txt$", "", groups)
data[["pooled"]] <- do.call(rbind, data)

lines <- c(
  "# Reference values from the R package shapes; regenerate with",
  "# Rscript scripts/shapes_fixture.R (see that file for the layout).",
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
  lines <- c(lines,
             sprintf("group %s %d %d", name, n, k),
             paste("consensus", fmt(as.vector(t(mean_shape)))),
             paste("full", fmt(full)),
             paste("partial", fmt(partial)))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
