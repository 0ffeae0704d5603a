#pragma once

typedef struct _cairo cairo_t;

namespace nme::backend::text {

class TextFieldCore;

// Draws a field in its own coordinates: background, border, the visible
// lines clipped to the field, the selection and, when focused, the caret.
void paintTextField(cairo_t* cr, TextFieldCore& field);

}  // namespace nme::backend::text
