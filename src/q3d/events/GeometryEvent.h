/*
 * Defines an event that holds a shared pointer to the sub-geometry concerned, or null when none is
 * given.
 */
#pragma once

#include <memory>

#include "nme/events/Event.h"

namespace q3d::core::base {
// Declared only, since a shared_ptr member needs no complete type here.
class SubGeometryBase;
}

namespace q3d::events {

// A geometry gained or lost a sub-geometry, or a sub-geometry's bounds
// changed.
class GeometryEvent : public nme::events::Event {
  QN_OBJECT(GeometryEvent)
 public:
  static constexpr const char* SUB_GEOMETRY_ADDED = "SubGeometryAdded";
  static constexpr const char* SUB_GEOMETRY_REMOVED = "SubGeometryRemoved";
  static constexpr const char* BOUNDS_INVALID = "BoundsInvalid";

  explicit GeometryEvent(std::string type = std::string(),
                         std::shared_ptr<core::base::SubGeometryBase> subGeometry = nullptr);

  nme::events::EventPtr clone() const override;
  // The reference points into the event, so it must not outlive it.
  const std::shared_ptr<core::base::SubGeometryBase>& get_subGeometry() const { return _subGeometry; }

 private:
  std::shared_ptr<core::base::SubGeometryBase> _subGeometry;
};

}  // namespace q3d::events
