// What the desktops' drivers share besides the Desktop and Compositor
// classes: files and buses.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/compositor.h"
#include "harness/desktop.h"

// A row's start, for a driver whose class is started on the server alone.
template <class Driver>
std::unique_ptr<Desktop> startDesktop(const XServer& server) {
  return std::make_unique<Driver>(server);
}

// Makes a folder; throws if it cannot.
std::string makeFolder(const std::string& path, mode_t mode = 0700);
// The path of an entry of `folder` whose name starts with `prefix`, or empty
// if there is none: the files a compositor names for itself.
std::string entryStartingWith(const std::string& folder, const std::string& prefix);
// A connection to a bus of the desktop's own, for calls into a compositor's
// interfaces; it ends with the object.
class Bus {
 public:
  // Throws, with the reason, if it cannot connect.
  explicit Bus(const std::string& address);
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Calls a method; the reply, which the caller unrefs, or null with the
  // reason in `reason`.
  GVariant* call(const char* destination, const char* path, const char* interface,
                 const char* method, GVariant* arguments, std::string* reason) const;

 private:
  GDBusConnection* connection_ = nullptr;
};
