/*
 * Sends trace values to one handler for the whole process, or to standard error when none is set,
 * and derives the caller's class and method from the compiler's function name. A mutex guards the
 * handler, which is copied out before it is called.
 */
#include "rt/Trace.h"

#include <cstdio>
#include <mutex>

namespace rt {
namespace {

std::mutex& traceMutex() {
  static std::mutex m;
  return m;
}

// Callers hold traceMutex while they use the reference.
TraceHandler& handler() {
  static TraceHandler h;
  return h;
}

// "void view::ProjectListView::createProject(int)" → ("view.ProjectListView", "createProject").
// Lambdas ("...::f()::<lambda(int)>") report their enclosing function.
void splitFunctionName(std::string_view fn, std::string& cls, std::string& method) {
  auto lambda = fn.find("::<lambda");
  if (lambda != std::string_view::npos) fn = fn.substr(0, lambda);
  // Cut the parameter list: the last '(' at nesting depth zero.
  int depth = 0;
  std::size_t open = std::string_view::npos;
  // Going backwards passes over what follows the parameters, such as " const": "void a::B::f(int)
  // const" is cut to "void a::B::f", which gives "a.B" and "f".
  for (std::size_t i = fn.size(); i-- > 0;) {
    char ch = fn[i];
    if (ch == ')') ++depth;
    else if (ch == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  std::string_view head = open == std::string_view::npos ? fn : fn.substr(0, open);
  auto space = head.rfind(' ');
  if (space != std::string_view::npos) head = head.substr(space + 1);
  auto sep = head.rfind("::");
  // A function outside any class or namespace has an empty class name.
  if (sep == std::string_view::npos) {
    cls.clear();
    method = std::string(head);
    return;
  }
  method = std::string(head.substr(sep + 2));
  cls.clear();
  std::string_view owner = head.substr(0, sep);
  for (std::size_t i = 0; i < owner.size(); ++i) {
    if (owner[i] == ':' && i + 1 < owner.size() && owner[i + 1] == ':') {
      cls += '.';
      ++i;
    } else {
      cls += owner[i];
    }
  }
}

}  // namespace

PosInfos PosInfos::here(const std::source_location& loc) {
  PosInfos p;
  splitFunctionName(loc.function_name(), p.className, p.methodName);
  p.lineNumber = static_cast<int>(loc.line());
  p.fileName = loc.file_name();
  return p;
}

void setTraceHandler(TraceHandler h) {
  std::lock_guard lock(traceMutex());
  handler() = std::move(h);
}

void trace(const Dynamic& value, const PosInfos& pos) {
  // The handler runs on a copy with the mutex free, so it may itself call trace or setTraceHandler
  // without a deadlock.
  TraceHandler h;
  {
    std::lock_guard lock(traceMutex());
    h = handler();
  }
  if (h) {
    h(value, pos);
    return;
  }
  std::string line = pos.fileName + ":" + std::to_string(pos.lineNumber) + ": " + value.toString() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace rt
