/*
 * Brings up the firmware core and adds the log handler, starts the Init thread at Init priority,
 * then starts the host kernel and makes the calling thread a Normal-priority kernel task.
 */
#include "runtime_start.h"

#include "host_kernel.h"
#include "tovi/core/thread.h"
#include "tovi/tovi.h"

namespace test {
namespace {

int32_t init_body(void*) {
    tovi_background();
}

}  // namespace

void start_firmware_runtime(const char* main_task_name, ToviLogHandler log_output) {
    tovi_init();
    tovi_log_add_handler(log_output);

    ToviThread* init = tovi_thread_alloc_ex("Init", 4096, init_body, nullptr);
    tovi_thread_set_priority(init, ToviThreadPriorityInit);
    tovi_thread_start(init);

    host_kernel_start();
    host_kernel_adopt_current_thread(main_task_name, ToviThreadPriorityNormal);
}

}  // namespace test
