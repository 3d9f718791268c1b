/*
 * Runs one piece of start-up work on a helper thread with a chosen stack size while the caller
 * waits. An exception from the work is caught on that thread and carried back in a shared job
 * record; it, or a failure to start the thread, ends the process with a message.
 */
#include "kestrow/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace kestrow {
namespace {

struct StartupJob {
  const std::function<void()>* work;
  bool failed = false;
  std::string what;
};

void* startupMain(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    (*job->work)();
  } catch (const std::exception& e) {
    job->failed = true;
    job->what = e.what();
  } catch (...) {
    job->failed = true;
    job->what = "unknown error";
  }
  return nullptr;
}

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "fatal: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kPanicExitStatus);
}

}  // namespace

void runOnStartupThread(const std::function<void()>& work) {
  StartupJob job{&work};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kStartupStackSize);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, startupMain, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) die(std::string(kThreadSpawnMessage) + ": " + std::strerror(rc));
  // The join must come before job is read: job lives in this stack frame, and the helper writes to
  // it until it ends.
  pthread_join(thread, nullptr);
  if (job.failed) die(std::string(kContextPanicMessage) + ": " + job.what);
}

}  // namespace kestrow
