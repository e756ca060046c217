// An SVG document written as an Encapsulated PostScript file, with librsvg
// drawing on a cairo PostScript surface in EPS mode. No Qt here: the GLib
// headers that librsvg brings in do not mix with Qt's keywords.
#pragma once

#include <string>

namespace morvane::gui {

// Writes the SVG document svg to path as EPS, one page with a bounding box
// of the document's size at 72 points per inch of its stated width and
// height. Throws Error when the SVG cannot be read or the file not written.
void svgToEps(const std::string& svg, const std::string& path);

}  // namespace morvane::gui
