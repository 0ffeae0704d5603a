#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/events/Event.h"

namespace q3d::events {

// Progress and failures of loading files: one file done, a resource with
// all its dependencies done, a fetch that failed.
class LoaderEvent : public nme::events::Event {
  QN_OBJECT(LoaderEvent)
 public:
  static constexpr const char* LOAD_ERROR = "loadError";
  static constexpr const char* RESOURCE_COMPLETE = "resourceComplete";
  static constexpr const char* DEPENDENCY_COMPLETE = "dependencyComplete";

  explicit LoaderEvent(std::string type = std::string(), std::optional<std::string> url = std::nullopt,
                       bool isDependency = false, std::optional<std::string> message = std::nullopt);

  const std::optional<std::string>& get_url() const { return _url; }
  const std::optional<std::string>& get_message() const { return _message; }
  bool get_isDependency() const { return _isDependency; }
  nme::events::EventPtr clone() const override;

  // Reachable by name only; nothing in the program sets or reads it.
  bool _isDefaultPrevented = false;

 private:
  std::optional<std::string> _url;
  std::optional<std::string> _message;
  bool _isDependency;
};

using LoaderEventPtr = std::shared_ptr<LoaderEvent>;

}  // namespace q3d::events
