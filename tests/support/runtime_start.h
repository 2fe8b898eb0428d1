#pragma once

// Starts the firmware runtime inside a test or benchmark process: the core,
// the Init thread scrubbing finished threads, the kernel, and the calling
// (main) thread as a kernel task named `main_task_name`. Log output goes to
// `log_output`.

#include "tovi/core/log.h"

namespace test {

void start_firmware_runtime(const char* main_task_name, ToviLogHandler log_output);

}  // namespace test
