# Regenerates tests/data/nearest_neighbour_crosscheck.txt, the independent
# reference values that tests/morphospace/nn_crosscheck_test.cc compares
# Morvane's observed nearest-neighbour (NN) distances with, on the ape data:
# those of the six group means, and those of the specimens of each group
# fitted onto the group's mean. The means come from the R package `shapes`
# (Dryden: procGPA) and the distances from its procdist; the minima are plain
# R. None of it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the package installed
# (Debian: r-base-core and r-cran-shapes; a warning about rgl and the X11
# display is harmless):
#
#   Rscript scripts/nearest_neighbour_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# Data: the six ape groups of examples/data/apes/groups.chain, in that order
# (group 1 is the first file of the chain). Every row is x1 y1 ... x8 y8 size;
# the trailing centroid size is dropped before the shapes are formed.
#
# All means are full Procrustes means (procGPA with scale = TRUE, tolerances
# tightened and the result checked against the exact eigenvector mean), and
# rho(a, b) is the Procrustes angle between two shapes (procdist type
# "Riemannian"; sin(rho) is type "full").
#
# The NN distances of m configurations: for i < j the distance between the two
# is the full fit of j onto i taken as given, not rescaled, as the reference,
# s_i sin(rho_ij) with s_i the centroid size of i; the same value serves both
# of the pair. A configuration's NN distance is the smallest of its m - 1
# distances.
#   - The six group means M_g have unit centroid size, so their distances are
#     sin(rho(M_g, M_h)).
#   - The specimens of a group are first fitted onto the group's mean M (full
#     fit), which leaves specimen i with centroid size cos(rho(X_i, M)); the
#     distance for i < j is cos(rho(X_i, M)) sin(rho(X_i, X_j)), specimens in
#     the order of the group's file.
#
# Layout: one line per item, a key and then its values (numbers to 17
# significant digits), in this order:
#   groups NAME1 ... NAME6      the group files without ".txt"
#   means D1 ... D6             NN distance of each group mean
#   within NAME D1 ... DN       NN distance of each specimen of group NAME,
#                               one line per group in group order

suppressMessages(library(shapes))

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "nearest_neighbour_crosscheck.txt")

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
# (the dominant complex eigenvector) far below anything the test resolves.
full_mean <- function(x, what) {
  gpa <- procGPA(x, scale = TRUE, tol1 = 1e-16, tol2 = 1e-16,
                 pcaoutput = FALSE, distances = FALSE)
  exact <- procGPA(x, scale = TRUE, eigen2d = TRUE, pcaoutput = FALSE, distances = FALSE)
  gap <- residual_distance(gpa$mshape, exact$mshape)
  if (gap > 1e-11) stop(sprintf("procGPA did not converge for %s: %g", what, gap))
  gpa$mshape
}

full <- function(a, b) procdist(a, b, type = "full")
angle <- function(a, b) procdist(a, b, type = "Riemannian")

# NN distances of the configurations of a k x 2 x m array, the earlier of
# each pair the reference: sizes[i] is the centroid size configuration i has
# in the set measured.
nn_distances <- function(x, sizes) {
  m <- dim(x)[3]
  stopifnot(m >= 2, length(sizes) == m)
  d <- matrix(NA_real_, m, m)
  for (i in seq_len(m - 1)) {
    for (j in (i + 1):m) {
      d[i, j] <- d[j, i] <- sizes[i] * full(x[, , i], x[, , j])
    }
  }
  apply(d, 1, min, na.rm = TRUE)
}

fmt <- function(v) paste(sprintf("%.17g", v), collapse = " ")

# ---- data --------------------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
names(rows) <- sub("\\.txt$", "", files)
ncoord <- ncol(rows[[1]]) - 1
shapes <- lapply(rows, function(r) as_array(r[, 1:ncoord, drop = FALSE]))
ngroups <- length(shapes)

group_means <- lapply(seq_len(ngroups), function(g) full_mean(shapes[[g]], names(rows)[g]))

# ---- the six group means -------------------------------------------------------

means_nn <- nn_distances(stack(group_means), rep(1, ngroups))

# ---- within each group ----------------------------------------------------------

within_nn <- lapply(seq_len(ngroups), function(g) {
  x <- shapes[[g]]
  sizes <- sapply(seq_len(dim(x)[3]), function(i) cos(angle(x[, , i], group_means[[g]])))
  nn_distances(x, sizes)
})

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from the R package shapes; regenerate with",
  "# Rscript scripts/nearest_neighbour_fixture.R (see that file for the layout).",
  sprintf("# shapes %s, %s", as.character(packageVersion("shapes")), R.version.string),
  paste("groups", paste(names(rows), collapse = " ")),
  paste("means", fmt(means_nn)))
for (g in seq_len(ngroups)) {
  lines <- c(lines, paste("within", names(rows)[g], fmt(within_nn[[g]])))
}

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
