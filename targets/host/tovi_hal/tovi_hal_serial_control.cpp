// The serial control: one thread owns the lending state and the log's port,
// so requests need no lock; callers wait on their request's ApiLock.

#include "tovi_hal_serial_control.h"

#include <array>
#include <atomic>

#include "host_serial.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/thread.h"

namespace {

// Serialises ownership of the serial ports through one highest-priority service thread. Callers
// post a Request to a message queue and block on that request's ApiLock until the thread has
// served it. The thread alone changes which ports are lent and which port carries the log: it
// detaches the log handler when its port is acquired and reattaches it on release. After every
// request it publishes each port's owner into atomics read through serial_owner.
// tovi_hal_serial_control_init must run before any acquire, release or logging call, because call
// checks that the queue exists.
constexpr const char* kThreadName = "SerialControlDriver";
constexpr uint32_t kStackSize = 512;
constexpr uint32_t kQueueLength = 8;

enum class RequestType { Acquire, Release, SetLoggingConfig };

struct Request {
    RequestType type;
    ToviHalSerialId id;
    uint32_t baud;                 // SetLoggingConfig
    // Where an Acquire writes its result. It points into the caller's stack frame, which stays
    // alive because the caller waits on lock until the service thread has finished.
    ToviHalSerialHandle** answer;  // Acquire
    // Allocated locked by call and unlocked by the service thread after serve, which releases the
    // waiting caller.
    ToviApiLock lock;
};

// Touched by the service thread only, but the owners, which host threads
// read for the simulator's controls.
struct Control {
    // Null until init; call checks it, so a request made before init stops the system.
    std::atomic<ToviMessageQueue*> queue{nullptr};
    std::array<bool, ToviHalSerialIdMax> lent{};
    // ToviHalSerialIdMax means no log port, and it is also the id set_logging_config accepts to
    // turn logging off.
    ToviHalSerialId log_port = ToviHalSerialIdMax;
    uint32_t log_baud = 0;
    // True only while the handler is installed and the port is initialised for it, so repeated
    // attach or detach calls do nothing.
    bool log_attached = false;
    std::array<std::atomic<host::SerialOwner>, ToviHalSerialIdMax> owners{};
};

Control& control() {
    static Control instance;
    return instance;
}

// The log's bytes leave with an unlimited wait: a slow line slows the
// logging thread, it never drops a line.
void send_log(const uint8_t* data, size_t size, void* context) {
    tovi_hal_serial_tx(static_cast<ToviHalSerialHandle*>(context), data, size, 0xFFFFFFFFU);
}

ToviLogHandler log_handler(ToviHalSerialId id) {
    return ToviLogHandler{send_log, tovi_hal_serial_get_handle(id)};
}

void attach_log(Control& c) {
    // Attaches only when a log port is set, that port is not lent and the log is not already
    // attached. Releasing a lent log port comes through here and reattaches it at the stored baud.
    if(c.log_port == ToviHalSerialIdMax || c.lent[c.log_port] || c.log_attached) return;
    tovi_hal_serial_init(tovi_hal_serial_get_handle(c.log_port), c.log_baud);
    tovi_log_add_handler(log_handler(c.log_port));
    c.log_attached = true;
}

void detach_log(Control& c) {
    if(!c.log_attached) return;
    // Removing the handler waits for the line being written.
    tovi_log_remove_handler(log_handler(c.log_port));
    // The port is deinitialised only after the handler is gone, so no log bytes go to a port being
    // shut down.
    tovi_hal_serial_deinit(tovi_hal_serial_get_handle(c.log_port));
    c.log_attached = false;
}

void publish_owners(Control& c) {
    for(size_t id = 0; id < ToviHalSerialIdMax; id++) {
        // Lent takes precedence over Log, so an acquired log port is published as Lent. With no
        // log port, log_port is ToviHalSerialIdMax and matches no id.
        host::SerialOwner owner = c.lent[id]         ? host::SerialOwner::Lent
                                  : id == c.log_port ? host::SerialOwner::Log
                                                     : host::SerialOwner::Free;
        c.owners[id] = owner;
    }
}

void serve(Control& c, const Request& request) {
    switch(request.type) {
    case RequestType::Acquire:
        // Acquiring an already lent port answers null at once; the port stays with its first
        // holder.
        if(c.lent[request.id]) {
            *request.answer = nullptr;
            break;
        }
        // The log gives up its port before lending it, so the borrower gets a port the logger no
        // longer writes to.
        if(request.id == c.log_port) detach_log(c);
        c.lent[request.id] = true;
        *request.answer = tovi_hal_serial_get_handle(request.id);
        break;
    case RequestType::Release:
        // Releasing a port that is not lent stops the system.
        tovi_check(c.lent[request.id]);
        // The port is deinitialised before it is marked free; attach_log then reinitialises it at
        // the log baud if it is the log port.
        tovi_hal_serial_deinit(tovi_hal_serial_get_handle(request.id));
        c.lent[request.id] = false;
        if(request.id == c.log_port) attach_log(c);
        break;
    case RequestType::SetLoggingConfig:
        // Detaching must come before log_port changes, because detach_log finds the handler and
        // port to remove through log_port.
        detach_log(c);
        c.log_port = request.id;
        c.log_baud = request.baud;
        attach_log(c);
        break;
    }
    // Runs after every request, including a refused acquire.
    publish_owners(c);
}

int32_t service_body(void* context) {
    auto& c = *static_cast<Control*>(context);
    for(;;) {
        Request request;
        // Unlocking only after serve means the waiting caller sees the full effect of its request,
        // including the published owners.
        tovi_check(tovi_message_queue_get(c.queue, &request, ToviWaitForever) == ToviStatusOk);
        serve(c, request);
        tovi_api_lock_unlock(request.lock);
    }
}

void call(Request request) {
    ToviMessageQueue* queue = control().queue;
    tovi_check(queue);
    // The lock is stored into this copy before it is copied into the queue, so the service thread
    // unlocks the same lock this thread waits on.
    request.lock = tovi_api_lock_alloc_locked();
    tovi_check(tovi_message_queue_put(queue, &request, ToviWaitForever) == ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(request.lock);
}

// Ids up to and including last pass, so each caller decides whether ToviHalSerialIdMax itself is
// accepted.
void check_id(ToviHalSerialId id, uint32_t last) {
    if(static_cast<uint32_t>(id) > last) tovi_crash("Invalid serial id");
}

}  // namespace

extern "C" {

void tovi_hal_serial_control_init(void) {
    Control& c = control();
    // A second init stops the system.
    tovi_check(!c.queue);
    c.queue = tovi_message_queue_alloc(kQueueLength, sizeof(Request));
    ToviThread* thread = tovi_thread_alloc_ex(kThreadName, kStackSize, service_body, &c);
    tovi_thread_set_priority(thread, ToviThreadPriorityHighest);
    tovi_thread_start(thread);
}

ToviHalSerialHandle* tovi_hal_serial_control_acquire(ToviHalSerialId id) {
    // Only real ports can be acquired: the last accepted id is ToviHalSerialIdMax - 1.
    check_id(id, ToviHalSerialIdMax - 1);
    ToviHalSerialHandle* handle = nullptr;
    call(Request{RequestType::Acquire, id, 0, &handle, nullptr});
    // Null when the port was already lent.
    return handle;
}

void tovi_hal_serial_control_release(ToviHalSerialHandle* handle) {
    // tovi_hal_serial_get_id checks the handle, so a null or bad handle stops the system before
    // any request is posted.
    ToviHalSerialId id = tovi_hal_serial_get_id(handle);
    call(Request{RequestType::Release, id, 0, nullptr, nullptr});
}

void tovi_hal_serial_control_set_logging_config(ToviHalSerialId id, uint32_t baud) {
    // ToviHalSerialIdMax passes here and turns logging off. The log baud limits still apply, but
    // the port's own support check is skipped for it.
    check_id(id, ToviHalSerialIdMax);
    tovi_check(baud >= TOVI_HAL_SERIAL_LOG_BAUD_MIN && baud <= TOVI_HAL_SERIAL_LOG_BAUD_MAX);
    if(id != ToviHalSerialIdMax) {
        tovi_check(tovi_hal_serial_is_baud_rate_supported(tovi_hal_serial_get_handle(id), baud));
    }
    call(Request{RequestType::SetLoggingConfig, id, baud, nullptr, nullptr});
}

}  // extern "C"

namespace host {

SerialOwner serial_owner(ToviHalSerialId id) {
    // Out-of-range ids read as Free instead of stopping the system.
    if(static_cast<uint32_t>(id) >= ToviHalSerialIdMax) return SerialOwner::Free;
    return control().owners[id];
}

}  // namespace host
