/*
 * Holds one path string and answers questions about it, by cutting the string or by asking
 * sys::FileSystem at the moment of the call. The constructor and set_nativePath both pass through
 * normalise, so the name, parent and join code can count on a path without a trailing slash, the
 * root excepted. The special directories are worked out from the environment on every call. A
 * browse takes its answer from dialogResponder or from a detached thread that runs the desktop's
 * dialog, then posts it to the main loop, where the path changes and SELECT is dispatched.
 */
#include "nme/filesystem/File.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "nme/app/MainLoop.h"
#include "nme/events/Event.h"
#include "rt/Bind.h"
#include "sys/FileSystem.h"
#include "sys/Sys.h"

namespace nme::filesystem {
namespace {

constexpr const char* APP_DIR_NAME = "quarnel";

// Stopping at one character keeps the root: "/a//" becomes "/a", but "/" stays. Doubled slashes
// inside the path and ".." are left alone.
std::string normalise(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A relative or empty value counts as unset, so the caller's fallback takes over.
std::optional<std::string> absoluteEnv(const char* name) {
  auto value = sys::Sys::getEnv(name);
  if (value && !value->empty() && (*value)[0] == '/') return normalise(*value);
  return std::nullopt;
}

std::string homeDirectory() {
  if (auto home = absoluteEnv("HOME")) return *home;
  // getpwuid returns null for a user without an entry, and its record lives in storage a later
  // call may overwrite, so the directory is copied out at once.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return normalise(pw->pw_dir);
  return "/tmp";
}

FilePtr madeDirectory(const std::string& path) {
  try {
    sys::FileSystem::createDirectory(path);
  } catch (const std::exception&) {
    // Reported by whoever writes there; the path itself is still right.
  }
  return std::make_shared<File>(path);
}

// The desktop's dialog (zenity), run without a shell; the chosen path, or
// nothing when it was cancelled or could not run.
std::optional<std::string> runDesktopDialog(const File::DialogRequest& request) {
  // Title and path each stay within one argument, so spaces and quotes in them need no escaping.
  std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + request.title};
  if (request.save) {
    args.push_back("--save");
    if (!request.path.empty()) args.push_back("--filename=" + request.path);
  }
  // args must be complete by here: argv points into its strings, and a later push_back could move
  // them.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, which is where the dialog prints the chosen
  // path.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string chosen;
  if (err == 0) {
    char buf[4096];
    // The end of the data comes once no write end is open, which is why the parent has closed its
    // own copy first; otherwise this loop would never finish.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) chosen.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Without a child there is nothing to wait for.
  if (err != 0) return std::nullopt;
  int status = 0;
  // Reaps the child so that it does not stay a zombie; a wait broken off by a signal is tried
  // again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace

std::function<std::optional<std::string>(const File::DialogRequest&)> File::dialogResponder;

File::File(const std::optional<std::string>& path) : path_(normalise(path.value_or(""))) {}

FilePtr File::get_applicationStorageDirectory() {
  // The override is taken whole, without APP_DIR_NAME appended.
  if (auto dir = absoluteEnv("QN_STORAGE_DIR")) return madeDirectory(*dir);
  std::string config = absoluteEnv("XDG_CONFIG_HOME").value_or(homeDirectory() + "/.config");
  return madeDirectory(config + "/" + APP_DIR_NAME);
}

FilePtr File::get_documentsDirectory() {
  if (auto dir = absoluteEnv("QN_DOCUMENTS_DIR")) return madeDirectory(*dir);
  if (auto dir = absoluteEnv("XDG_DOCUMENTS_DIR")) return madeDirectory(*dir);
  return madeDirectory(homeDirectory() + "/Documents");
}

FilePtr File::get_applicationDirectory() {
  std::string exe = sys::Sys::programPath();
  // "/usr/bin/app" has its last slash at 8 and gives "/usr/bin"; for "/app" the slash is at 0, and
  // the minimum length of 1 keeps "/".
  return std::make_shared<File>(exe.substr(0, std::max<std::size_t>(exe.rfind('/'), 1)));
}

// Returns the path as stored, which may be shorter than the argument.
std::string File::set_nativePath(const std::string& path) {
  path_ = normalise(path);
  return path_;
}

bool File::get_exists() const { return !path_.empty() && sys::FileSystem::exists(path_); }

bool File::get_isDirectory() const { return get_exists() && sys::FileSystem::isDirectory(path_); }

std::string File::get_name() const {
  if (path_ == "/") return "";
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

// Looks at the name alone, so a dot in a directory does not count: "/a.b/c" gives null. "x.tar.gz"
// gives "gz", ".rc" gives "rc" and "x." an empty string rather than null.
std::optional<std::string> File::get_extension() const {
  std::string name = get_name();
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return name.substr(dot + 1);
}

// "/a/b" gives "/a" and "/a" gives "/". A relative path of one component has no parent either.
FilePtr File::get_parent() const {
  if (path_.empty() || path_ == "/") return nullptr;
  auto slash = path_.rfind('/');
  if (slash == std::string::npos) return nullptr;
  return std::make_shared<File>(slash == 0 ? "/" : path_.substr(0, slash));
}

// Joins text without resolving it: "/a" with "../b" gives "/a/../b". An empty argument gives a new
// File for this same path.
FilePtr File::resolvePath(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return std::make_shared<File>(path);
  if (path.empty()) return std::make_shared<File>(path_);
  return std::make_shared<File>(path_ == "/" ? "/" + path : path_ + "/" + path);
}

std::vector<FilePtr> File::getDirectoryListing() const {
  std::vector<std::string> names = sys::FileSystem::readDirectory(path_);
  // Compares bytes, so "Z" comes before "a".
  std::sort(names.begin(), names.end());
  std::vector<FilePtr> out;
  out.reserve(names.size());
  for (const std::string& n : names) out.push_back(resolvePath(n));
  return out;
}

void File::browseForOpen(const std::string& title, const rt::Dynamic&) { browse({false, title, path_}); }

void File::browseForSave(const std::string& title) { browse({true, title, path_}); }

void File::browse(DialogRequest request) {
  // The shared pointer keeps this File alive until the dialog has answered, so a File must be
  // owned by a shared_ptr before it can browse.
  auto self = std::static_pointer_cast<File>(shared_from_this());
  auto answer = [self](const std::optional<std::string>& chosen) {
    if (!chosen) return;
    // The answer may arrive on the dialog's thread; posting it keeps path_ and the listeners on
    // the main loop. The path is set first so that a SELECT listener reads the new one.
    app::MainLoop::post([self, path = *chosen] {
      self->set_nativePath(path);
      self->dispatchEvent(std::make_shared<events::Event>(events::Event::SELECT));
    });
  };
  if (dialogResponder) {
    // Takes the same posted route as a real dialog's answer.
    answer(dialogResponder(request));
    return;
  }
  // The dialog waits for the user; the loop goes on drawing meanwhile.
  std::thread([request = std::move(request), answer] { answer(runDesktopDialog(request)); }).detach();
}

// nativePath is bound through its accessors, so a path written from the binding is normalised too.
QN_REGISTER_CLASS(File, "nme.filesystem.File", nme::events::EventDispatcher) {
  c.ctor<std::optional<std::string>>();
  c.prop("nativePath", &File::get_nativePath, &File::set_nativePath);
  c.prop("exists", &File::get_exists);
  c.prop("isDirectory", &File::get_isDirectory);
  c.prop("name", &File::get_name);
  c.prop("extension", &File::get_extension);
  c.prop("parent", &File::get_parent);
  c.field("preventBackup", &File::preventBackup);
  c.method("resolvePath", &File::resolvePath);
  c.method("getDirectoryListing", &File::getDirectoryListing);
  c.method("browseForOpen", &File::browseForOpen);
  c.method("browseForSave", &File::browseForSave);
  c.staticProp("applicationStorageDirectory", &File::get_applicationStorageDirectory);
  c.staticProp("documentsDirectory", &File::get_documentsDirectory);
  c.staticProp("applicationDirectory", &File::get_applicationDirectory);
}

}  // namespace nme::filesystem
