#pragma once

#include <cstdint>
#include <functional>

typedef struct _cairo cairo_t;

namespace nme::backend::text {

class TextFieldCore;

// Sets the cairo source to a colour (0xRRGGBB) and alpha; the display
// renderer passes one that applies the object's colour transform.
using SetColor = std::function<void(std::uint32_t rgb, double alpha)>;

// Draws a field in its own coordinates (the context's current transform):
// background, border, the visible lines clipped to the field, the selection
// and, when focused, the caret. plainColors: setColor draws the colours as
// they are (no colour transform); a field with a background on whole
// pixels then paints its text from a picture it keeps between paints, and
// draws again only the lines that changed.
void paintTextField(cairo_t* cr, TextFieldCore& field, const SetColor& setColor = nullptr, bool plainColors = false);

}  // namespace nme::backend::text
