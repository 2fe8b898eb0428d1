/*
 * Runs the Lottie service as one event loop that owns every task and serves requests from other
 * threads. Each public call fills a LottieServiceMessage on its own stack, queues it and blocks on
 * an API lock. on_message takes the message off the queue, dispatches it through a table indexed
 * by request type, then unlocks the caller. Results travel back through pointers in the message to
 * the caller's locals, which stay valid because the caller is still waiting. A task records its
 * owning service, so calls that take only a task find the queue through it.
 */
#include <array>
#include <new>

#include "lottie_i.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

using Handler = void (*)(LottieService*, LottieServiceMessage*);

// Indexed by message.type, so each handler's position must equal the value of the request type it
// serves. Reordering either the table or the request types sends requests to the wrong handler.
constexpr std::array<Handler, LottieServiceRequestTypeMax> kHandlers = {
    lottie_service_handle_alloc,      lottie_service_handle_free,
    lottie_service_handle_set_source, lottie_service_handle_override_slot,
    lottie_service_handle_get_info,   lottie_service_handle_start,
};
static_assert(kHandlers.size() == LottieServiceRequestTypeMax, "one handler per request type");

// Runs on the service loop when the queue reports input, so a zero-wait get is enough to take the
// message.
void on_message(void* object, void* context) {
    auto* service = static_cast<LottieService*>(context);
    LottieServiceMessage message;
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &message, 0) ==
               ToviStatusOk);
    // An out-of-range type stops at a check instead of indexing past the table.
    tovi_check(message.type < LottieServiceRequestTypeMax);
    kHandlers[message.type](service, &message);
    // Unlocking comes last, so the waiting caller resumes only after the handler has written its
    // result.
    tovi_api_lock_unlock(message.lock);
}

// Puts `message` into the service's queue and waits until it is handled.
void call(LottieService* service, LottieServiceMessage& message) {
    // The lock is created already held, so the wait below blocks until on_message unlocks it. The
    // put waits forever while the queue is full, so a call is never dropped for lack of room.
    message.lock = tovi_api_lock_alloc_locked();
    tovi_check(tovi_message_queue_put(service->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(message.lock);
}

// The handler's boolean result points at a local that starts false. The handler writes its answer
// there before the lock is released.
bool call_for_bool(LottieService* service, LottieServiceMessage& message) {
    bool result = false;
    message.result.boolean = &result;
    call(service, message);
    return result;
}

// Every task call reaches the service through the task's owner. A null task, or one without an
// owner, stops at a check.
LottieService* owner_of(const LottieServiceTask* task) {
    tovi_check(task);
    tovi_check(task->owner);
    return task->owner;
}

}  // namespace

// Placement new on malloc'd memory; lottie_service_free undoes it with the destructor and free.
// The storage record stays open for the service's whole life.
LottieService* lottie_service_alloc(void) {
    auto* service = new(malloc(sizeof(LottieService))) LottieService{};
    service->event_loop = tovi_event_loop_alloc();
    service->message_queue =
        tovi_message_queue_alloc(LOTTIE_MESSAGE_QUEUE_LENGTH, sizeof(LottieServiceMessage));
    service->storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    tovi_event_loop_subscribe_message_queue(service->event_loop, service->message_queue,
                                            ToviEventLoopEventIn, on_message, service);
    return service;
}

// Freeing is refused while tasks still wait for their first frame, because the pending on_starting
// pass holds this service as its context. The queue is unsubscribed before it is freed, so the
// loop no longer refers to it.
void lottie_service_free(LottieService* service) {
    tovi_check(service);
    tovi_check(service->starting.empty());
    tovi_event_loop_unsubscribe(service->event_loop, service->message_queue);
    tovi_record_close(RECORD_STORAGE);
    tovi_message_queue_free(service->message_queue);
    tovi_event_loop_free(service->event_loop);
    service->~LottieService();
    free(service);
}

extern "C" {

LottieServiceTask* lottie_service_task_alloc(LottieService* service,
                                             LottieServiceTaskCallback callback,
                                             void* context) {
    tovi_check(service);
    LottieServiceTask* task = nullptr;
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeAlloc;
    message.request.alloc = {callback, context};
    message.result.task = &task;
    call(service, message);
    return task;
}

void lottie_service_task_free(LottieServiceTask* task) {
    LottieService* service = owner_of(task);
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeFree;
    message.request.task = task;
    call(service, message);
}

bool lottie_service_task_set_source(LottieServiceTask* task, const char* file_path) {
    // Identical to set_source_fit with a zero-by-zero box; picture_canvas_size decides what a zero
    // box yields.
    return lottie_service_task_set_source_fit(task, file_path, 0, 0);
}

bool lottie_service_task_set_source_fit(LottieServiceTask* task,
                                        const char* file_path,
                                        uint16_t box_width,
                                        uint16_t box_height) {
    LottieService* service = owner_of(task);
    tovi_check(file_path);
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeSetSource;
    message.request.set_source = {task, file_path, box_width, box_height};
    return call_for_bool(service, message);
}

bool lottie_service_task_override_slot(LottieServiceTask* task, const char* slot_str) {
    LottieService* service = owner_of(task);
    tovi_check(slot_str);
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeOverrideSlot;
    message.request.override_slot = {task, slot_str};
    return call_for_bool(service, message);
}

bool lottie_service_task_get_info(const LottieServiceTask* task, LottieServiceTaskInfo* task_info) {
    LottieService* service = owner_of(task);
    tovi_check(task_info);
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeGetInfo;
    message.request.get_info = {task, task_info};
    return call_for_bool(service, message);
}

bool lottie_service_task_start(LottieServiceTask* task) {
    LottieService* service = owner_of(task);
    LottieServiceMessage message{};
    message.type = LottieServiceRequestTypeStart;
    message.request.task = task;
    return call_for_bool(service, message);
}

// The service thread's entry point. The record makes the service reachable by name. Reaching the
// crash means the event loop returned.
int32_t lottie_srv(void* context) {
    (void)context;
    LottieService* service = lottie_service_alloc();
    tovi_record_create(RECORD_LOTTIE, service);
    tovi_event_loop_run(service->event_loop);
    tovi_crash("Lottie service loop ended");
}

}  // extern "C"
