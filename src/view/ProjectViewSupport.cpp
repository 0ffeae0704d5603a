/*
 * Gives the project screen its dialogs, its database access and its text helpers. Failures travel
 * as exception pointers: a write that fails hands one to the alert, which turns it into text.
 * Queries pass their rows to a callback, and column values move between nullable dynamic values
 * and optional strings.
 */
#include "view/ProjectViewSupport.h"

#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/text/TextFormat.h"
#include "rt/EReg.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "ui/window/Alert.h"
#include "ui/window/Confirm.h"
#include "view/ViewHelpers.h"

namespace view::projectview {

std::string errorText(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the stored error's type is recovered, so the pointer must not be null.
    std::rethrow_exception(error);
  } catch (const rt::Error& e) {
    return e.value().isString() ? e.message() : e.value().toString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

void refuse(const std::string& title, const std::string& message, double heightMm) {
  ui::window::Alert::show(title, message, mm(100), mm(heightMm));
}

void alertError(const std::string& title, const std::exception_ptr& error) {
  ui::window::Alert::show(title, errorText(error), mm(100), mm(100));
}

void confirm(const std::string& message, std::function<void()> onOk, std::function<void()> onCancel,
             const std::string& title) {
  // An empty callback becomes a null value; wrapped as a function it would throw
  // std::bad_function_call when called.
  auto wrap = [](std::function<void()> f) {
    if (!f) return rt::Dynamic();
    return rt::makeFunction(
        [f = std::move(f)](rt::DynamicArgs) {
          f();
          return rt::Dynamic();
        },
        0);
  };
  ui::window::Confirm::show(title, message, wrap(std::move(onOk)), wrap(std::move(onCancel)), mm(100), mm(50), false);
}

bool runWrite(const std::shared_ptr<db::SqliteConnection>& connection, const std::string& title,
              const std::function<void()>& body) {
  // The step is ignored: the title is the same whichever one failed.
  return db::inTransaction(*connection, body,
                           [&](db::TransactionStep, const std::exception_ptr& error) { alertError(title, error); });
}

int selectRows(const std::shared_ptr<db::SqliteConnection>& connection, int pageSize, const std::string& sql,
               const rt::Dynamic& params, const std::function<void(const rt::Dynamic&)>& onRow) {
  int count = 0;
  // The count lands in a local captured by reference, and stays 0 if that callback is never
  // called.
  env::Env::selectResultSet(
      connection, pageSize, sql, [&](int n) { count = n; }, onRow, nullptr, params);
  return count;
}

bool isValidItemName(const std::string& value) {
  // Each thread builds its own rule once. "part-2 b" passes, "a.b" fails on the dot.
  thread_local rt::EReg rule("^[\\w\\- ]+$", "u");
  return rule.match(value);
}

bool isPathSafeName(const std::string& value) {
  if (value.empty() || value == "." || value == "..") return false;
  // Unsigned matters: where char is signed, the UTF-8 byte 0xC3 would be -61, below 0x20, and
  // accented names would be refused.
  for (unsigned char ch : value)
    if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7F) return false;
  return true;
}

std::optional<std::string> optText(const rt::Dynamic& v) {
  if (v.isNull()) return std::nullopt;
  return v.isString() ? v.asString() : v.toString();
}

rt::Dynamic toDynamic(const std::optional<std::string>& v) { return v ? rt::Dynamic(*v) : rt::Dynamic(); }

std::string displayName(const rt::Dynamic& row) {
  std::string text = optText(row.get("name")).value_or("");
  // "notes" with "txt" gives "notes.txt"; a null name gives ".txt".
  if (auto ext = optText(row.get("extension"))) text += "." + *ext;
  return text;
}

std::shared_ptr<nme::text::TextFormat> makeFormat(const std::string& font, double size, int color,
                                                  std::optional<bool> bold) {
  auto f = std::make_shared<nme::text::TextFormat>(font, size, color);
  // An unset bold is passed on as unset, distinct from false.
  f->bold = bold;
  return f;
}

}  // namespace view::projectview
