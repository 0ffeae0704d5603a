#pragma once

#include <functional>
#include <source_location>
#include <string>

#include "rt/Dynamic.h"

namespace rt {

// Where a trace came from: the caller's class, method and line.
struct PosInfos {
  std::string className;
  std::string methodName;
  int lineNumber = 0;
  std::string fileName;

  static PosInfos here(const std::source_location& loc);
};

using TraceHandler = std::function<void(const Dynamic& value, const PosInfos& pos)>;

// The default handler prints "file:line: value" on standard error; the shell
// installs its own log at start-up. Safe to call from any thread.
void setTraceHandler(TraceHandler handler);
void trace(const Dynamic& value, const PosInfos& pos);

}  // namespace rt

#define QN_TRACE(value) ::rt::trace((value), ::rt::PosInfos::here(std::source_location::current()))
