/*
 * Runs the status-lights service. Senders put copies of commands on a queue of eight. The service
 * loop, subscribed to that queue, calls forward_command once per queued command, which passes the
 * command unchanged over the intercom. The queue is the only state that the sending threads and
 * the loop thread share.
 */
#include "status_lights.h"

#include <stdlib.h>

#include <new>

#include "services/intercom/intercom.h"
#include "status_lights_i.h"
#include "tovi/core/check.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/record.h"

namespace {

constexpr uint32_t kQueueLength = 8;

// Service thread: one command per callback, in queue order.
void forward_command(void* object, void* context) {
    auto* status_lights = static_cast<StatusLights*>(context);
    StatusLightsCommand command;
    // The loop calls this only when the queue holds data, so a zero wait is enough; an empty queue
    // here stops the system.
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &command, 0) ==
               ToviStatusOk);
    // Without a time-out the whole command goes; a dead link is the
    // intercom's to report.
    size_t sent = intercom_tx(status_lights->intercom, IntercomChannelStatusLights, &command,
                              sizeof(command), ToviWaitForever);
    // Anything short of the full 4-byte command stops the system.
    tovi_check(sent == sizeof(command));
}

}  // namespace

extern "C" {

StatusLights* status_lights_alloc(Intercom* intercom) {
    tovi_check(intercom);
    auto* status_lights = new(malloc(sizeof(StatusLights))) StatusLights{};
    status_lights->event_loop = tovi_event_loop_alloc();
    status_lights->command_queue =
        tovi_message_queue_alloc(kQueueLength, sizeof(StatusLightsCommand));
    status_lights->intercom = intercom;
    tovi_event_loop_subscribe_message_queue(status_lights->event_loop, status_lights->command_queue,
                                            ToviEventLoopEventIn, forward_command, status_lights);
    return status_lights;
}

void status_lights_free(StatusLights* status_lights) {
    tovi_check(status_lights);
    // Unsubscribing comes before freeing the queue, so the loop keeps no reference to it; the loop
    // itself is freed last.
    tovi_event_loop_unsubscribe(status_lights->event_loop, status_lights->command_queue);
    tovi_message_queue_free(status_lights->command_queue);
    tovi_event_loop_free(status_lights->event_loop);
    free(status_lights);
}

void status_lights_send_command(StatusLights* status_lights, const StatusLightsCommand* command) {
    tovi_check(status_lights && command);
    // With eight commands already pending, the caller waits until forward_command takes one.
    tovi_check(tovi_message_queue_put(status_lights->command_queue, command, ToviWaitForever) ==
               ToviStatusOk);
}

int32_t status_lights_srv(void*) {
    auto* intercom = static_cast<Intercom*>(tovi_record_open(RECORD_INTERCOM));
    StatusLights* status_lights = status_lights_alloc(intercom);
    // Commands sent after this point and before the loop starts wait in the queue.
    tovi_record_create(RECORD_STATUS_LIGHTS, status_lights);
    tovi_event_loop_run(status_lights->event_loop);
    return 0;
}

}  // extern "C"
