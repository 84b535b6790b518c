/*
 * Drains an inotify queue on one directory: the constructor starts the watch, and each call of
 * Opened takes the events queued so far.
 */
#include "OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

TOpenWatch::TOpenWatch(const std::string& Directory)
    : FWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  EXPECT_GE(FWatch, 0);
  EXPECT_GE(::inotify_add_watch(FWatch, Directory.c_str(), IN_OPEN), 0);
}

TOpenWatch::~TOpenWatch() {
  if (FWatch >= 0) ::close(FWatch);
}

std::vector<std::string> TOpenWatch::Opened() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  // The descriptor does not block, so an empty queue makes read fail and ends the loop.
  for (ssize_t got; (got = ::read(FWatch, buffer, sizeof buffer)) > 0;) {
    for (const char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Once set, this stays set.
      FOverflowed = FOverflowed || (event->mask & IN_Q_OVERFLOW) != 0;
      if (event->len > 0 && (event->mask & IN_ISDIR) == 0) names.emplace_back(event->name);
      // Events vary in size: len counts the name with its padding.
      at += sizeof(inotify_event) + event->len;
    }
  }
  return names;
}

}  // namespace testing_support
