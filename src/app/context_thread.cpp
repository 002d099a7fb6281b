/*
 * Builds the application context on a pthread whose stack is kContextThreadStack bytes, and blocks
 * until that thread ends. A Job on the caller's stack carries the asset table in and the
 * ContextBuild out. build sets either the context or an error line, turning every exception into
 * that line. The caller reads the result only after pthread_join.
 */
#include "src/app/context_thread.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tp {

namespace {

struct Job {
  const AssetTable* assets;
  ContextBuild result;
};

#ifdef TESSAPLAN_TEST_HOOKS
// Test builds can make the build fail, to check the fatal path of start-up.
bool failure_forced() {
  const char* value = std::getenv("TESSAPLAN_TEST_FAIL_CONFIG");
  return value && std::strcmp(value, "1") == 0;
}
#endif

void* build(void* data) {
  auto& job = *static_cast<Job*>(data);
  try {
#ifdef TESSAPLAN_TEST_HOOKS
    if (failure_forced()) throw std::runtime_error("forced by TESSAPLAN_TEST_FAIL_CONFIG");
#endif
    job.result.context = build_app_context(*job.assets);
  } catch (const std::exception& e) {
    job.result.error = std::string("the generated application context failed during creation: ") + e.what();
  } catch (...) {
    job.result.error = "the generated application context failed during creation";
  }
  return nullptr;
}

}  // namespace

ContextBuild build_context_on_thread(const AssetTable& assets) {
  Job job{&assets, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  // If the stack size cannot be set, pthread_create is skipped, so rc holds the error of whichever
  // step failed first.
  if (rc == 0) rc = pthread_create(&thread, &attr, build, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return {std::nullopt, std::string("creating a thread with an 8 MiB stack failed: ") + std::strerror(rc)};
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace tp
