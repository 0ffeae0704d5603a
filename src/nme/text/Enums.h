#pragma once

// The text package's enumerations, converted like the display ones: from an
// enum value, its index or its name in any case ("input" is INPUT).

#include "nme/display/Enums.h"

namespace nme::text {

enum class TextFieldType { DYNAMIC, INPUT };
enum class TextFieldAutoSize { CENTER, LEFT, NONE, RIGHT };
enum class FontStyle { BOLD, BOLD_ITALIC, ITALIC, REGULAR };
enum class FontType { DEVICE, EMBEDDED, EMBEDDED_CFF };
enum class AntiAliasType { ADVANCED, NORMAL };
enum class GridFitType { NONE, PIXEL, SUBPIXEL };

}  // namespace nme::text

QN_NME_ENUM(nme::text, TextFieldType, nme::text::TextFieldType::DYNAMIC)
QN_NME_ENUM(nme::text, TextFieldAutoSize, nme::text::TextFieldAutoSize::NONE)
QN_NME_ENUM(nme::text, FontStyle, nme::text::FontStyle::REGULAR)
QN_NME_ENUM(nme::text, FontType, nme::text::FontType::DEVICE)
QN_NME_ENUM(nme::text, AntiAliasType, nme::text::AntiAliasType::NORMAL)
QN_NME_ENUM(nme::text, GridFitType, nme::text::GridFitType::PIXEL)
