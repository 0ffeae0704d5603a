#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace hlua {

// Objects of a Lua program that outlive the program's interest in them (a 3D
// view renders, a sensor samples) are listed per class, so that the end of
// all sessions releases every one still listed. Main thread only.

// Takes the entry that is this very object off the list, if it is there.
template <class List, class T>
void unlist(List& list, const T* self) {
  auto it = std::find_if(list.begin(), list.end(), [self](const auto& item) { return item.get() == self; });
  if (it != list.end()) list.erase(it);
}

// A sensor, listed from its first successful start until it is stopped.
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
    unlist(Self::listOf(), this);
    Base::removeInterval();
  }
};

// A 3D view, listed from its making until its dispose.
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
    unlist(Self::listOf(), this);
    Base::dispose();
  }
};

}  // namespace hlua
