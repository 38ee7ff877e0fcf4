// Registration of the symbology library's classes with the class registry.
#include "symbology/register_classes.h"

#include "symbology/annotation_interpret.h"
#include "symbology/color_palette.h"
#include "symbology/dired_interprets.h"
#include "symbology/formatted_text.h"
#include "symbology/general_interprets.h"
#include "symbology/geometry_interprets.h"
#include "symbology/glyph_font_source.h"
#include "symbology/glyph_outlines.h"
#include "symbology/grid_interprets.h"
#include "symbology/label_points.h"
#include "symbology/layout_interprets.h"
#include "symbology/node_interprets.h"
#include "symbology/note_interpret.h"
#include "symbology/raster_interprets.h"
#include "symbology/renderer_table.h"
#include "symbology/selection_interprets.h"
#include "symbology/smo_interpret.h"

namespace kuv {

// Brings the library's classes into the class registry by calling the registration function of one
// unit after another, and installs MakeStrokeGlyphFont as the factory from which glyph elements of
// line symbols get their fonts.
void RegisterSymbologyClasses() {
  RegisterColorPaletteClasses();
  RegisterGeometryInterpretClasses();
  // Glyph elements of line symbols read their outlines from the stroke fonts.
  SetGlyphFontFactory(&MakeStrokeGlyphFont);
  RegisterNodeInterpretClasses();
  RegisterSelectionInterpretClasses();
  RegisterGridInterpretClasses();
  RegisterNoteInterpretClasses();
  RegisterFormattedTextClasses();
  RegisterGeneralInterpretClasses();
  RegisterLayoutInterpretsClasses();
  RegisterLabelPointClasses();
  RegisterDiredInterpretClasses();
  RegisterAnnotationInterpretClasses();
  RegisterRasterInterpretClasses();
  RegisterSmoInterpretClasses();
  // Only the script creator itself is registered here. Its table holds class names that are looked
  // up when DoIt runs, so the renderers must be registered before a script is built, or their rows
  // are left out.
  RegisterRendererTableClasses();
}

} // namespace kuv
