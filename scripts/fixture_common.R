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

# The tangent coordinates of the shapes x (K x 2 x N) at their exact full
# Procrustes mean, by two routes checked against each other: procGPA(x, scale
# = TRUE, tangentcoords = "partial", eigen2d = TRUE)'s tan (one column per
# specimen, in its Helmert basis), and a direct computation (each specimen as
# complex numbers z, centred and of unit size, turned by the phase of z* mu,
# then less its projection onto mu); every distance of the two agrees to
# 1e-12. Returns tan, the mean (x1 y1 ... xK yK, centred, unit size) and
# landmarks: the direct coordinates as rows x1 y1 ... xK yK (N x 2K), on the
# landmarks, with the point of tangency mu at the origin.
tangent <- function(x, what) {
  mu <- full_mean(x, what)
  exact <- procGPA(x, scale = TRUE, tangentcoords = "partial", eigen2d = TRUE,
                   distances = FALSE)
  if (residual_distance(mu, exact$mshape) > 1e-11) stop(paste("the means differ for", what))
  m <- complex(real = exact$mshape[, 1], imaginary = exact$mshape[, 2])
  direct <- sapply(seq_len(dim(x)[3]), function(i) {
    z <- complex(real = x[, 1, i], imaginary = x[, 2, i])
    z <- z - mean(z)
    z <- z / sqrt(sum(Mod(z)^2))
    z <- z * sum(Conj(z) * m) / Mod(sum(Conj(z) * m))
    v <- c(Re(z), Im(z))
    mv <- c(Re(m), Im(m))
    v - sum(v * mv) * mv
  })
  gap <- max(abs(as.matrix(dist(t(direct))) - as.matrix(dist(t(exact$tan)))))
  if (gap > 1e-12) stop(sprintf("%s: the tangent distances differ by %g", what, gap))
  k <- dim(x)[1]
  landmarks <- t(direct[as.vector(rbind(seq_len(k), k + seq_len(k))), , drop = FALSE])
  list(tan = exact$tan, mean = as.vector(t(exact$mshape)), landmarks = landmarks)
}
