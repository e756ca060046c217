/*
 * Converts an SVG document held in memory into an Encapsulated PostScript file at a given path by
 * parsing it with librsvg and rendering it onto a cairo PostScript surface put into EPS mode. The
 * three deleter structs let unique_ptr release the librsvg handle, the surface and the context on
 * every exit, including the throws. The order is fixed: parse, set 72 dpi, read and round the
 * size, create the surface at that size, switch it to EPS, render, destroy the context, then
 * finish the surface. Every failure throws Error with the path in its message.
 */
#include "gui/eps_writer.h"

#include <cairo-ps.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

#include "platform/error.h"

namespace morvane::gui {
namespace {

struct HandleUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Frees the GError when there is one and returns its message, or fallback when there is no error
// or it carries no message.
std::string takeMessage(GError* error, const char* fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return message;
}

}  // namespace

void svgToEps(const std::string& svg, const std::string& path) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleUnref> handle(rsvg_handle_new_from_data(
      reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    throw Error("Cannot draw the plot for the EPS file " + path + ": " +
                takeMessage(error, "the SVG rendering is not readable"));
  }
  // At 72 dots per inch one pixel of the document is one PostScript point.
  rsvg_handle_set_dpi(handle.get(), 72.0);
  gdouble width = 0.0;
  gdouble height = 0.0;
  // A false return, or a zero or negative side, leaves no page to make, so the function throws
  // before any file is created.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width <= 0.0 ||
      height <= 0.0) {
    throw Error("Cannot draw the plot for the EPS file " + path + ": the rendering has no size");
  }
  // Whole points; the document states its size in rounded millimetres, so a
  // hundredth of a point over a whole number is taken as that number.
  width = std::ceil(width - 0.01);
  // For example, 283.46 becomes 284, while 284.005 becomes ceil(283.995), that is 284, so a tiny
  // rounding excess does not add a whole point.
  height = std::ceil(height - 0.01);

  // The surface takes the same whole-point size as the viewport below, so the drawing fills the
  // bounding box exactly.
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_ps_surface_create(path.c_str(), width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw Error("Cannot write the EPS file " + path + ": " +
                cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  // EPS mode is set before anything is drawn, so the page gets an EPS header and bounding box
  // rather than an ordinary PostScript page.
  cairo_ps_surface_set_eps(surface.get(), 1);
  {
    // The inner block destroys the context before the surface is finished, even when a throw
    // leaves the block.
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0.0, 0.0, width, height};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
      throw Error("Cannot draw the plot for the EPS file " + path + ": " +
                  takeMessage(error, "librsvg failed"));
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      throw Error("Cannot write the EPS file " + path + ": " +
                  cairo_status_to_string(cairo_status(cr.get())));
    }
  }
  // Finishing writes the rest of the output to the file, so write errors may show up only here and
  // the status is checked again.
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw Error("Cannot write the EPS file " + path + ": " +
                cairo_status_to_string(cairo_surface_status(surface.get())));
  }
}

}  // namespace morvane::gui
