#pragma once

// The applications of the loader and desktop tests, in tables of the test's
// own (test_apps.cpp defines every QUINTOR_* table of this binary):
//
// - "Orvo" (orvo), the real placeholder, the Orvo position's default;
// - "Message" (message), the real message application, its argument kept;
// - "Quick" (quick): ends at once with 5;
// - "Looper" (looper): an event loop until the exit signal;
// - "Stubborn" (stubborn): refuses every signal, ends when released;
// - "Recorder" (recorder): waits to be released, then keeps its argument.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "tovi/core/semaphore.h"

namespace test_apps {

constexpr int32_t kQuickReturnCode = 5;

// Lets one Stubborn or Recorder end; made once per process.
ToviSemaphore* release();

// A thread's signal handling is in place only once the thread has set it:
// Looper counts itself ready inside its loop, Stubborn once it refuses.
// True once one more than `ready_before` has.
int ready_count();
bool wait_ready(int ready_before);

struct Recorded {
    std::optional<std::string> text;  // nothing: no argument
    const void* context = nullptr;    // the pointer the body got
    bool seen = false;
};
// What Recorder or Message last got.
Recorded recorded();
void clear_recorded();

}  // namespace test_apps
