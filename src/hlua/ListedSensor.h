#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace hlua {

// A sensor of a Lua program, listed in its class's list from its first
// successful start until it is stopped, so that the end of all sessions
// stops every sensor still running. Main thread only.
template <class Self, class Base>
class ListedSensor : public Base {
 public:
  using List = std::vector<std::shared_ptr<Self>>;

  void setRequestedUpdateInterval(double interval) override {
    Base::setRequestedUpdateInterval(interval);
    List& list = Self::listOf();
    auto self = std::static_pointer_cast<Self>(this->shared_from_this());
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
  }
  void removeInterval() override {
    List& list = Self::listOf();
    auto it = std::find_if(list.begin(), list.end(), [this](const std::shared_ptr<Self>& s) { return s.get() == this; });
    if (it != list.end()) list.erase(it);
    Base::removeInterval();
  }
};

}  // namespace hlua
