# SPDX-License-Identifier: GPL-3.0-or-later
# Pieces shared by the scripts that write the cross-check fixtures in
# tests/data; each script sources this file from its own folder. Everything
# here is R and the shapes package, none of it Morvane's own algorithms.

suppressMessages(library(shapes))

# Rows of 2k coordinates as a k x 2 x n array.
as_array <- function(coords) {
  k <- ncol(coords) / 2
  stopifnot(k == round(k), k >= 3)
  a <- array(0, c(k, 2, nrow(coords)))
  for (i in seq_len(nrow(coords))) {
    a[, , i] <- matrix(coords[i, ], ncol = 2, byrow = TRUE)
  }
  a
}

# A list of k x 2 configurations as a k x 2 x n array.
stack <- function(configurations) {
  array(unlist(configurations), c(dim(configurations[[1]]), length(configurations)))
}

# Full Procrustes distance sin(rho) from the residual of the least-squares
# fit, accurate near 0 where procdist's acos is not; only for the convergence
# check below.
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

# The full Procrustes mean (k x 2) of a k x 2 x n array, by procGPA's
# iteration with tolerances tightened, and checked against the exact mean
# (the dominant complex eigenvector) far below anything the tests resolve.
full_mean <- function(x, what) {
  gpa <- procGPA(x, scale = TRUE, tol1 = 1e-16, tol2 = 1e-16,
                 pcaoutput = FALSE, distances = FALSE)
  exact <- procGPA(x, scale = TRUE, eigen2d = TRUE, pcaoutput = FALSE, distances = FALSE)
  gap <- residual_distance(gpa$mshape, exact$mshape)
  if (gap > 1e-11) stop(sprintf("procGPA did not converge for %s: %g", what, gap))
  gpa$mshape
}

full <- function(a, b) procdist(a, b, type = "full")
partial <- function(a, b) procdist(a, b, type = "partial")
angle <- function(a, b) procdist(a, b, type = "Riemannian")

# Numbers as the fixtures hold them: 17 significant digits, blank-separated.
fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")
