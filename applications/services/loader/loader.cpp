/*
 * Runs the loader, one service thread that owns a one-slot message queue and serves start, stop,
 * lock and name requests for one application at a time. Each public call builds a LoaderMessage on
 * its own stack, queues it, and blocks on an API lock. on_message writes the answer through the
 * message's result pointer and then unlocks, so that stack storage stays valid until the answer is
 * in. An application's end arrives the same way: its state callback queues an AppClosed message,
 * and the loader joins and frees the thread in its own loop. At start-up all system start hooks
 * run in parallel, the autorun application may start, and then the loop runs.
 */
#include <stdarg.h>

#include <span>
#include <vector>

#include "applications.h"
#include "loader_i.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/record.h"
#include "tovi/quintor.h"
#include "tovi_hal_memory.h"
#include "tovi_hal_power.h"

namespace {

constexpr const char* kTag = "Loader";
constexpr uint32_t kHookStackSize = 2048;
// How long a stop waits for a just-started application to take signals.
constexpr uint32_t kSignalSetUpGraceMs = 1000;
// With the 1000 ms grace this allows about 100 signal attempts.
constexpr uint32_t kSignalSetUpPollMs = 10;

// ---- Requests: one message each, answered before the caller goes on ----

void send_and_wait(Loader* loader, LoaderMessage& message) {
    tovi_check(loader);
    // The loader would wait for itself.
    tovi_check(tovi_thread_get_current_id() != loader->event_loop_owner);
    message.api_lock = tovi_api_lock_alloc_locked();
    // The queue holds one message, so concurrent callers wait here for the slot.
    tovi_check(tovi_message_queue_put(loader->queue, &message, ToviWaitForever) == ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(message.api_lock);
}

// A request whose answer is a status.
LoaderStatus ask_status(Loader* loader, LoaderMessage& message) {
    // Zeroed, so a request whose result is never set reads as 0.
    LoaderMessageLoaderStatusResult result{};
    message.status_value = &result;
    send_and_wait(loader, message);
    return result.value;
}

// A request whose answer is a yes or no.
bool ask_bool(Loader* loader, LoaderMessage& message) {
    LoaderMessageBoolResult result{};
    message.bool_value = &result;
    send_and_wait(loader, message);
    return result.value;
}

// ---- The loader's thread ----

void publish(Loader* loader, LoaderEventType type) {
    const LoaderEvent event = {type};
    tovi_pubsub_publish(loader->pubsub, &event);
}

// Returns the status unchanged so callers can report and return in one statement; without an error
// string only the code is logged.
__attribute__((format(printf, 3, 4))) LoaderStatus answer_error(LoaderStatus status,
                                                                ToviString* error_message,
                                                                const char* format,
                                                                ...) {
    if(error_message) {
        va_list args;
        va_start(args, format);
        tovi_string_vprintf(error_message, format, args);
        va_end(args);
        TOVI_LOG_E(kTag, "Status [%d]: %s", status, tovi_string_get_cstr(error_message));
    } else {
        TOVI_LOG_E(kTag, "Status [%d]", status);
    }
    return status;
}

// In the Init thread (the scrubber): the loader learns of the end through
// its own queue, so that the thread is released in the loader's thread.
void on_app_state(ToviThread* thread, ToviThreadState state, void* context) {
    (void)thread;
    // Only the final state matters; every other transition is ignored.
    if(state != ToviThreadStateStopped) return;
    auto* loader = static_cast<Loader*>(context);
    LoaderMessage message{};
    message.type = LoaderMessageTypeAppClosed;
    tovi_check(tovi_message_queue_put(loader->queue, &message, ToviWaitForever) == ToviStatusOk);
}

LoaderStatus start_application(Loader* loader, const LoaderMessageStartByName& request) {
    // Checked before the lock so the message can name the running application.
    if(loader->app.thread) {
        return answer_error(LoaderStatusErrorAppStarted, request.error_message,
                            "Loader is locked, please close the \"%s\" first",
                            loader->app.name.c_str());
    }
    if(loader->locked) {
        // A lock without an application has no name to show.
        return answer_error(LoaderStatusErrorAppStarted, request.error_message,
                            "Loader is locked, please unlock it first");
    }
    const QuintorInternalApplication* row = quintor_find_application(request.name);
    if(!row) {
        return answer_error(LoaderStatusErrorUnknownApp, request.error_message,
                            "Application \"%s\" not found", request.name);
    }

    TOVI_LOG_I(kTag, "Starting %s", row->name);
    publish(loader, LoaderEventTypeApplicationBeforeLoad);

    LoaderAppData& app = loader->app;
    if(app.args) tovi_crash("Loader: arguments of an ended application still held");
    // An empty argument string hands the thread a null pointer; otherwise the thread gets
    // app.args' data, which stays held until release_application resets it.
    if(request.args && request.args[0] != '\0') app.args.emplace(request.args);
    app.name = row->name;
    app.thread = tovi_thread_alloc_ex(row->name, row->stack_size, row->app,
                                      app.args ? app.args->data() : nullptr);
    tovi_thread_set_appid(app.thread, row->appid);
    if(tovi_hal_memory_get_heap_track_mode() != ToviHalMemoryHeapTrackModeNone) {
        tovi_thread_enable_heap_trace(app.thread);
    }
    // Applications not flagged insomnia-safe keep the device awake for their whole run; insomniac
    // makes release_application undo exactly one enter.
    if(!(row->flags & QuintorInternalApplicationFlagInsomniaSafe)) {
        tovi_hal_power_insomnia_enter();
        app.insomniac = true;
    }
    // Callback and context are set before the start, so even a thread that ends at once is
    // reported.
    tovi_thread_set_state_callback(app.thread, on_app_state);
    tovi_thread_set_state_context(app.thread, loader);
    tovi_thread_start(app.thread);

    if(request.error_message) tovi_string_set_str(request.error_message, "App started");
    return LoaderStatusOk;
}

LoaderStatus stop_application(Loader* loader) {
    ToviThread* thread = loader->app.thread;
    if(!thread) return LoaderStatusErrorAppNotRunning;
    // Already on its way out (its loop has let go of the signal): its end is
    // queued or about to be, which is what a stop asks for.
    ToviThreadState state = tovi_thread_get_state(thread);
    if(state == ToviThreadStateStopping || state == ToviThreadStateStopped) return LoaderStatusOk;
    // Just started, it may not have reached its loop (or set its own
    // handler) yet: a stop then must not read as a refusal. Waiting here
    // holds up the loader's other requests for at most the grace time.
    for(uint32_t waited = 0;; waited += kSignalSetUpPollMs) {
        // True means the thread took the exit signal.
        if(tovi_thread_signal(thread, ToviSignalExit, nullptr)) return LoaderStatusOk;
        // Once the thread has a handler, a refused signal is a real refusal; without one, the loop
        // gives up after the grace time.
        if(tovi_thread_get_signal_callback(thread) || waited >= kSignalSetUpGraceMs)
            return LoaderStatusErrorInternal;
        state = tovi_thread_get_state(thread);
        if(state == ToviThreadStateStopping || state == ToviThreadStateStopped)
            return LoaderStatusOk;
        // This sleeps in the loader's thread, so queued requests wait meanwhile.
        tovi_delay_ms(kSignalSetUpPollMs);
    }
}

void release_application(Loader* loader) {
    LoaderAppData& app = loader->app;
    if(!app.thread) tovi_crash("Loader: no application to release");
    // Joined before the arguments are dropped and the insomnia is left, so nothing is released
    // while the thread could still run.
    tovi_thread_join(app.thread);
    TOVI_LOG_I(kTag, "App returned: %li",
               static_cast<long>(tovi_thread_get_return_code(app.thread)));
    app.args.reset();
    if(app.insomniac) {
        tovi_hal_power_insomnia_exit();
        app.insomniac = false;
    }
    tovi_thread_free(app.thread);
    app.thread = nullptr;
    app.name.clear();
    TOVI_LOG_I(kTag, "Application stopped. Free heap: %zu", memmgr_get_free_heap());
    // Published after cleanup, so subscribers already see no application running.
    publish(loader, LoaderEventTypeApplicationStopped);
}

void on_message(void* object, void* context) {
    auto* loader = static_cast<Loader*>(context);
    LoaderMessage message;
    // A zero timeout: an empty queue makes this call a no-op.
    if(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &message, 0) != ToviStatusOk)
        return;
    if(message.type >= LoaderMessageTypeMax) tovi_crash("Loader: unknown message");

    switch(message.type) {
    case LoaderMessageTypeStart:
        message.status_value->value = start_application(loader, message.start);
        break;
    case LoaderMessageTypeStop:
        message.status_value->value = stop_application(loader);
        break;
    case LoaderMessageTypeAppClosed:
        release_application(loader);
        break;
    case LoaderMessageTypeLock:
        // A lock is granted only with no application running and no lock held; a second lock
        // returns false.
        message.bool_value->value = !loader->app.thread && !loader->locked;
        if(message.bool_value->value) loader->locked = true;
        break;
    case LoaderMessageTypeUnlock:
        if(!loader->locked) tovi_crash("Loader: unlock without a lock");
        loader->locked = false;
        break;
    case LoaderMessageTypeIsLocked:
        // A running application counts as locked.
        message.bool_value->value = loader->app.thread || loader->locked;
        break;
    case LoaderMessageTypeGetApplicationName:
        message.bool_value->value = loader->app.thread != nullptr;
        if(loader->app.thread) {
            tovi_string_set_str(message.application_name, loader->app.name.c_str());
        }
        break;
    case LoaderMessageTypeMax:
        break;
    }
    // AppClosed messages from on_app_state are zeroed and carry no lock, so nothing is unlocked
    // for them.
    if(message.api_lock) tovi_api_lock_unlock(message.api_lock);
}

// ---- Start-up hooks ----

int32_t run_hook(void* context) {
    (*static_cast<const QuintorInternalOnStartHook*>(context))();
    return 0;
}

// All hooks run at once, each in its own thread; they are joined in table
// order.
void run_start_hooks() {
    TOVI_LOG_I(kTag, "Executing system start hooks");
    std::vector<ToviThread*> threads;
    for(const QuintorInternalOnStartHook& hook :
        std::span(QUINTOR_ON_SYSTEM_START, QUINTOR_ON_SYSTEM_START_COUNT)) {
        ToviThread* thread = tovi_thread_alloc_ex("Hook thread", kHookStackSize, run_hook,
                                                  const_cast<QuintorInternalOnStartHook*>(&hook));
        tovi_thread_start(thread);
        threads.push_back(thread);
    }
    for(ToviThread* thread : threads) {
        tovi_thread_join(thread);
        tovi_thread_free(thread);
    }
    TOVI_LOG_I(kTag, "All start hooks returned");
}

}  // namespace

Loader* loader_alloc(ToviPubSub* pubsub) {
    tovi_check(pubsub);
    auto* loader = new Loader{};
    loader->event_loop = tovi_event_loop_alloc();
    // Records the thread that owns the loop; send_and_wait refuses requests from it.
    loader->event_loop_owner = tovi_thread_get_current_id();
    loader->queue = tovi_message_queue_alloc(1, sizeof(LoaderMessage));
    loader->pubsub = pubsub;
    tovi_event_loop_subscribe_message_queue(loader->event_loop, loader->queue, ToviEventLoopEventIn,
                                            on_message, loader);
    return loader;
}

void loader_free(Loader* loader) {
    tovi_check(loader);
    // Freeing is allowed only with no application running.
    tovi_check(!loader->app.thread);
    tovi_event_loop_unsubscribe(loader->event_loop, loader->queue);
    tovi_message_queue_free(loader->queue);
    tovi_event_loop_free(loader->event_loop);
    delete loader;
}

extern "C" {

LoaderStatus loader_start(Loader* loader,
                          const char* name,
                          const char* args,
                          ToviString* error_message) {
    tovi_check(name);
    LoaderMessage message{};
    message.type = LoaderMessageTypeStart;
    message.start = {name, args, error_message};
    return ask_status(loader, message);
}

LoaderStatus loader_stop(Loader* loader) {
    LoaderMessage message{};
    message.type = LoaderMessageTypeStop;
    return ask_status(loader, message);
}

bool loader_lock(Loader* loader) {
    LoaderMessage message{};
    message.type = LoaderMessageTypeLock;
    return ask_bool(loader, message);
}

void loader_unlock(Loader* loader) {
    LoaderMessage message{};
    message.type = LoaderMessageTypeUnlock;
    send_and_wait(loader, message);
}

bool loader_is_locked(Loader* loader) {
    LoaderMessage message{};
    message.type = LoaderMessageTypeIsLocked;
    return ask_bool(loader, message);
}

bool loader_get_application_name(Loader* loader, ToviString* name) {
    tovi_check(name);
    LoaderMessage message{};
    message.type = LoaderMessageTypeGetApplicationName;
    message.application_name = name;
    return ask_bool(loader, message);
}

ToviPubSub* loader_get_pubsub(Loader* loader) {
    tovi_check(loader);
    return loader->pubsub;
}

int32_t loader_srv(void* context) {
    (void)context;
    Loader* loader = loader_alloc(tovi_pubsub_alloc());
    tovi_record_create(RECORD_LOADER, loader);
    run_start_hooks();
    // Started directly, not through the queue, because this thread owns the loop and send_and_wait
    // would refuse it. The status is ignored, since answer_error has already logged any failure.
    if(QUINTOR_AUTORUN_APP_NAME[0] != '\0') {
        TOVI_LOG_I(kTag, "Starting autorun app: %s", QUINTOR_AUTORUN_APP_NAME);
        LoaderMessageStartByName request = {QUINTOR_AUTORUN_APP_NAME, nullptr, nullptr};
        (void)start_application(loader, request);
    }
    tovi_event_loop_run(loader->event_loop);
    return 0;
}

}  // extern "C"
