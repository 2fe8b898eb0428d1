#pragma once

// The status-lights service object, for the service body and for tests,
// which run the loop in a thread of their own and free it afterwards.

#include "services/intercom/intercom.h"
#include "status_lights.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

#ifdef __cplusplus
extern "C" {
#endif

struct StatusLights {
    ToviEventLoop* event_loop;
    ToviMessageQueue* command_queue;  // 8 commands
    Intercom* intercom;
};

// The calling thread owns the loop; run it with tovi_event_loop_run.
StatusLights* status_lights_alloc(Intercom* intercom);
// After the loop has stopped, in the owning thread.
void status_lights_free(StatusLights* status_lights);

#ifdef __cplusplus
}
#endif
