// The start-up thread: the application context is built on a thread with an 8 MiB stack while
// the main thread waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestrow {

inline constexpr std::size_t kStartupStackSize = std::size_t{8} * 1024 * 1024;
inline constexpr int kPanicExitStatus = 101;

inline constexpr const char* kContextPanicMessage = "building the application context panicked";
inline constexpr const char* kThreadSpawnMessage =
    "failed to spawn the start-up thread with an 8 MiB stack";

/// Runs `work` on a new thread with an 8 MiB stack and waits for it. When the thread cannot be
/// created, or `work` throws, writes the fatal message to standard error and exits with
/// status 101 (the message is "fatal: building the application context panicked: <what>").
void runOnStartupThread(const std::function<void()>& work);

}  // namespace kestrow
