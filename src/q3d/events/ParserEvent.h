#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/events/Event.h"

namespace q3d::events {

// A parser paused for its dependencies, failed, or finished.
class ParserEvent : public nme::events::Event {
  QN_OBJECT(ParserEvent)
 public:
  static constexpr const char* PARSE_COMPLETE = "parseComplete";
  static constexpr const char* PARSE_ERROR = "parseError";
  static constexpr const char* READY_FOR_DEPENDENCIES = "readyForDependencies";

  // A null message becomes "".
  explicit ParserEvent(std::string type = std::string(), std::optional<std::string> message = std::nullopt);

  const std::string& get_message() const { return _message; }
  nme::events::EventPtr clone() const override;

 private:
  std::string _message;
};

using ParserEventPtr = std::shared_ptr<ParserEvent>;

}  // namespace q3d::events
