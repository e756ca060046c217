# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates tests/data/disparity_metrics_crosscheck.txt, the independent
# reference values that tests/disparity/disparity_metrics_crosscheck_test.cc
# compares Morvane's disparity metrics (src/disparity/disparity_metrics.h)
# with: every metric of each of the six ape groups, in the full tangent
# coordinates and in the first principal components of them, and of a
# synthetic set whose values are known in closed form. The fit and the
# tangent coordinates come from the R package `shapes` (procGPA, through
# tangent in fixture_common.R); the principal components from base R's
# prcomp; the metrics are plain R (cov, det, dist, range), the hull volume
# the R package `geometry`'s convhulln(..., options = "FA")$vol (qhull
# called through R), and the spanning tree the R package `ape`'s mst. None of
# it goes through Morvane's own algorithms.
#
# Rerun from the top of the source tree, with R and the packages installed
# (Debian: r-base-core, r-cran-shapes, r-cran-geometry and r-cran-ape; a
# warning about rgl and the X11 display is harmless):
#
#   Rscript scripts/disparity_metrics_fixture.R
#
# The result is plain text and committed: the test reads it and needs no R.
#
# How it was checked: the tangent coordinates by the two routes of tangent
# (fixture_common.R); the synthetic set's every metric against its closed
# form below (to 1e-12, or the script stops); the ellipsoid volume both as
# sqrt(det(cov)) and from the eigenvalues of cov (to 1e-12); the spanning
# tree's length from ape::mst against Kruskal's algorithm written here (to
# 1e-12); the nearest-neighbour distances from the full distance matrix.
#
# The spaces (N specimens of all six groups pooled, K = 8 landmarks):
#   tangent        the tangent coordinates on the landmarks, rows x1 y1 ...
#                  xK yK, with the point of tangency mu at the origin (so the
#                  grand mean's point is 0). Morvane's points are these plus
#                  mu: every metric but the position ones is unchanged by
#                  the shift, and the position ones measure from mu there.
#                  The ellipsoid and hull volumes are left out: the points
#                  span 2K - 4 = 12 of the 16 axes.
#   components Q   the first Q principal components of the pooled tangent
#                  coordinates (prcomp, centred): the scores, and the grand
#                  mean's point is -centre on the loadings. Every metric is
#                  unchanged by turning a component's sign.
#   share S Q      the fewest components whose variances add up to at least
#                  S of the total: Q of them.
#
# Layout (numbers to 17 significant digits):
#   mean x1 y1 ... xK yK     procGPA's mean shape (centred, unit centroid
#                            size); the test passes it as the grand mean
#   files F1 ... FG          the ape groups, without ".txt"
#   set NAME                 a set of reference values
#   space tangent | space components Q | space share S Q
#   space points Q           (the synthetic set) its points, in Q axes:
#   point x1 ... xQ          one specimen
#   grandmean g1 ... gQ      the grand mean's point
#   metric NAME v1 ... vG    the metric of each group (one value for the
#                            synthetic set)
#
# The metrics of n points x_i in Q axes, centroid m, grand mean g, covariance
# S (divided by n - 1):
#   sum-of-variances               sum(diag(cov))
#   procrustes-variance            sum |x_i - m|^2 / n
#   sum-of-ranges, product-of-ranges
#                                  sum and Q-th root of the product of
#                                  diff(range) per axis
#   ellipsoid-volume               pi^(Q/2) / gamma(Q/2 + 1) sqrt(det(S))
#   hull-volume                    convhulln(x, options = "FA")$vol
#   max-centroid-distance          max |x_i - m|
#   mean-pairwise-distance         mean(dist(x))
#   mean-nearest-neighbour-distance
#                                  the mean of each row's least off-diagonal
#                                  entry of as.matrix(dist(x))
#   spanning-tree-length           the sum of dist(x) over the edges of
#                                  ape::mst(dist(x))
#   displacement                   |m - g|
#   mean-distance-from-grand-mean  mean |x_i - g|

script_dir <- function() {
  file_arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  if (length(file_arg) == 0) stop("run this file with Rscript")
  dirname(normalizePath(sub("^--file=", "", file_arg[1])))
}

source(file.path(script_dir(), "fixture_common.R"))
suppressMessages(library(geometry))
suppressMessages(library(ape))

root <- dirname(script_dir())
apes <- file.path(root, "examples", "data", "apes")
out_path <- file.path(root, "tests", "data", "disparity_metrics_crosscheck.txt")

same <- function(a, b, what) {
  if (abs(a - b) > 1e-12 * max(abs(a), abs(b))) {
    stop(sprintf("%s: %.17g and %.17g differ", what, a, b))
  }
}

# Kruskal's algorithm on the distance matrix d, for the check of ape::mst.
kruskal_length <- function(d) {
  n <- nrow(d)
  pairs <- which(upper.tri(d), arr.ind = TRUE)
  pairs <- pairs[order(d[pairs]), , drop = FALSE]
  part <- seq_len(n)
  find <- function(i) { while (part[i] != i) i <- part[i]; i }
  total <- 0
  for (e in seq_len(nrow(pairs))) {
    a <- find(pairs[e, 1]); b <- find(pairs[e, 2])
    if (a != b) { part[a] <- b; total <- total + d[pairs[e, 1], pairs[e, 2]] }
  }
  total
}

metric_names <- c("sum-of-variances", "procrustes-variance", "sum-of-ranges",
                  "product-of-ranges", "ellipsoid-volume", "hull-volume",
                  "max-centroid-distance", "mean-pairwise-distance",
                  "mean-nearest-neighbour-distance", "spanning-tree-length",
                  "displacement", "mean-distance-from-grand-mean")

# Every metric of the points x (n x Q) with the grand mean's point g; volumes
# only when asked (they need n > Q points that span the Q axes).
metrics <- function(x, g, volumes, what) {
  n <- nrow(x); q <- ncol(x)
  m <- colMeans(x)
  centred <- sweep(x, 2, m)
  ranges <- apply(x, 2, function(v) diff(range(v)))
  d <- as.matrix(dist(x))
  off <- d; diag(off) <- Inf
  tree <- ape::mst(dist(x))
  tree_length <- sum(d[upper.tri(d) & tree == 1])
  same(tree_length, kruskal_length(d), paste(what, "spanning tree"))
  v <- c(sum(diag(cov(x))), sum(centred^2) / n, sum(ranges), prod(ranges)^(1 / q),
         NA, NA, max(sqrt(rowSums(centred^2))), mean(dist(x)), mean(apply(off, 1, min)),
         tree_length, sqrt(sum((m - g)^2)), mean(sqrt(rowSums(sweep(x, 2, g)^2))))
  names(v) <- metric_names
  if (volumes) {
    ball <- pi^(q / 2) / gamma(q / 2 + 1)
    v[["ellipsoid-volume"]] <- ball * sqrt(det(cov(x)))
    same(v[["ellipsoid-volume"]], ball * sqrt(prod(eigen(cov(x), only.values = TRUE)$values)),
         paste(what, "ellipsoid"))
    v[["hull-volume"]] <- convhulln(x, options = "FA")$vol
  }
  v
}

# ---- the ape groups ----------------------------------------------------------

files <- readLines(file.path(apes, "groups.chain"))
files <- files[nzchar(trimws(files))]
rows <- lapply(files, function(f) as.matrix(read.table(file.path(apes, f))))
ncoord <- ncol(rows[[1]]) - 1
group <- unlist(lapply(seq_along(rows), function(g) rep(g, nrow(rows[[g]]))))
ape <- tangent(as_array(do.call(rbind, rows)[, 1:ncoord, drop = FALSE]), "apes")
pooled <- ape$landmarks
pca <- prcomp(pooled, center = TRUE, scale. = FALSE)
variances <- pca$sdev^2

set_lines <- function(name, space, x, g, volumes) {
  each <- sapply(seq_along(files), function(k) {
    metrics(x[group == k, , drop = FALSE], g, volumes, paste(name, files[k]))
  })
  keep <- if (volumes) metric_names else setdiff(metric_names, c("ellipsoid-volume", "hull-volume"))
  c(paste("set", name), paste("space", space),
    sapply(keep, function(m) paste("metric", m, fmt(each[m, ]))))
}

components <- function(q) {
  list(x = pca$x[, 1:q, drop = FALSE],
       g = as.vector(-pca$center %*% pca$rotation[, 1:q, drop = FALSE]))
}

share <- 0.9
share_q <- which(cumsum(variances) >= share * sum(variances))[1]
pc4 <- components(4)
pcs <- components(share_q)

# ---- the synthetic set: the corners of a box -----------------------------------

# The eight corners of a box of sides 2, 3, 5 about (1, -2, 3), the grand mean
# 5 from its centre. Closed forms: each axis's variance (side/2)^2 8/7; the
# Procrustes variance the summed (side/2)^2; the 28 pairs are 12 edges, 12
# face diagonals and 4 space diagonals; every corner's nearest is an edge of
# the shortest side; the spanning tree takes four edges of 2, two of 3, one
# of 5; the hull is the box; the corners differ from the grand mean by
# (-2 or -4, -2.5 or -5.5, +-2.5).
sides <- c(2, 3, 5)
centre <- c(1, -2, 3)
box <- as.matrix(expand.grid(c(-1, 1), c(-1, 1), c(-1, 1)))
box <- sweep(sweep(box, 2, sides / 2, "*"), 2, centre, "+")
box_g <- centre + c(3, 4, 0)
half_diagonal <- sqrt(sum(sides^2)) / 2
closed <- c(sum(sides^2 / 4 * 8 / 7), sum(sides^2 / 4), sum(sides), prod(sides)^(1 / 3),
            4 / 3 * pi * sqrt(prod(sides^2 / 4 * 8 / 7)), prod(sides), half_diagonal,
            (4 * sum(sides) + 4 * (sqrt(4 + 9) + sqrt(4 + 25) + sqrt(9 + 25)) +
               4 * 2 * half_diagonal) / 28,
            2, 4 * 2 + 2 * 3 + 5, 5,
            mean(sqrt(outer(c(2, 4)^2, c(2.5, 5.5)^2, "+") + 2.5^2)))
box_values <- metrics(box, box_g, TRUE, "box")
for (k in seq_along(metric_names)) {
  same(box_values[[k]], closed[[k]], paste("box", metric_names[k]))
}

# ---- output ------------------------------------------------------------------

lines <- c(
  "# Reference values from plain R on the tangent coordinates of the R package",
  "# shapes, with the R packages geometry (convhulln) and ape (mst); regenerate",
  "# with Rscript scripts/disparity_metrics_fixture.R (see that file for the",
  "# layout and the checks made on R's side).",
  sprintf("# shapes %s, geometry %s, ape %s, %s", as.character(packageVersion("shapes")),
          as.character(packageVersion("geometry")), as.character(packageVersion("ape")),
          R.version.string),
  paste("mean", fmt(ape$mean)),
  paste("files", paste(sub("\\.txt$", "", files), collapse = " ")),
  set_lines("tangent", "tangent", pooled, rep(0, ncol(pooled)), FALSE),
  set_lines("pc4", "components 4", pc4$x, pc4$g, TRUE),
  set_lines(sprintf("share%g", 100 * share), sprintf("share %g %d", share, share_q),
            pcs$x, pcs$g, share_q <= 6),
  "set box", "space points 3",
  apply(box, 1, function(p) paste("point", fmt(p))),
  paste("grandmean", fmt(box_g)),
  sapply(metric_names, function(m) paste("metric", m, fmt(box_values[[m]]))))

writeLines(lines, out_path)
cat("wrote", out_path, "\n")
