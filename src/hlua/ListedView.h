#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace hlua {

// A 3D view of a Lua program, listed in its class's list from its making
// until its dispose, so that the end of all sessions disposes of every view
// still listed. Main thread only.
template <class Self, class Base>
class ListedView : public Base {
 public:
  using List = std::vector<std::shared_ptr<Self>>;
  using Base::Base;

  template <class... A>
  static std::shared_ptr<Self> create(A&&... args) {
    auto view = std::make_shared<Self>(std::forward<A>(args)...);
    Self::listOf().push_back(view);
    return view;
  }
  void dispose() override {
    List& list = Self::listOf();
    auto it = std::find_if(list.begin(), list.end(), [this](const std::shared_ptr<Self>& v) { return v.get() == this; });
    if (it != list.end()) list.erase(it);
    Base::dispose();
  }
};

}  // namespace hlua
