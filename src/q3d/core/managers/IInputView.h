#pragma once

#include <memory>

#include "q3d/core/pick/IPickerView.h"

namespace nme::display {
class DisplayObject;
}

namespace q3d::core::managers {

// What the 3D input managers need of a view besides what they hand on to
// its picker: the display object that receives the 2D events (and where the
// pointer is on it), and how it stands among the views of a shared context.
// The view implements it, so that the managers need not know its class.
class IInputView : public pick::IPickerView {
 public:
  virtual nme::display::DisplayObject& displayObject() = 0;
  virtual bool get_shareContext() const = 0;
  virtual bool get_layeredView() const = 0;
};

using IInputViewPtr = std::shared_ptr<IInputView>;

}  // namespace q3d::core::managers
