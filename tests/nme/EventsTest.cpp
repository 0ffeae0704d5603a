#include <gtest/gtest.h>

#include "nme/events/Event.h"
#include "nme/events/EventDispatcher.h"
#include "nme/events/MouseEvent.h"
#include "rt/Error.h"
#include "rt/Record.h"

using nme::events::Event;
using nme::events::EventDispatcher;

TEST(Events, PriorityThenInsertionOrder) {
  auto d = std::make_shared<EventDispatcher>();
  std::string order;
  d->addEventListener("x", [&](Event&) { order += "a"; });
  d->addEventListener("x", [&](Event&) { order += "b"; }, false, 5);
  d->addEventListener("x", [&](Event&) { order += "c"; });
  d->addEventListener("x", [&](Event&) { order += "d"; }, false, 5);
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(order, "bdac");
}
