// A synchronous service request (message queue, event loop, ToviApiLock)
// against a bare mutex and condition-variable ping-pong between two threads;
// and the throughput of one event loop serving four busy sources.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench_ratio.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"

namespace {

// Each timed iteration is one full round trip: this thread raises asked and sleeps until the
// server thread copies it into answered, with both threads sharing one mutex and one condition
// variable.
void BM_CondvarPingPong(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t asked = 0;
    uint64_t answered = 0;
    bool quit = false;
    std::thread server([&] {
        std::unique_lock guard(lock);
        for(;;) {
            // The predicate also covers a request made before the server first waits, and any
            // spurious wake-up, so no request is missed or answered twice.
            changed.wait(guard, [&] { return asked != answered || quit; });
            if(quit) return;
            answered = asked;
            changed.notify_all();
        }
    });
    for(auto _ : state) {
        std::unique_lock guard(lock);
        asked++;
        changed.notify_all();
        changed.wait(guard, [&] { return answered == asked; });
    }
    {
        // quit is stored under the lock so the server cannot test its predicate between the store
        // and the notify and then sleep forever.
        std::lock_guard guard(lock);
        quit = true;
    }
    changed.notify_all();
    server.join();
}
BENCHMARK(BM_CondvarPingPong)->UseRealTime();

// A service in the usual shape: a thread with an event loop over its
// request queue, answering through the requester's frame.
struct Request {
    // Allocated locked by the requester and unlocked by serve once the answer is written; the
    // requester blocks on it, which keeps answer, a pointer into the requester's frame, valid
    // while serve uses it.
    ToviApiLock lock;
    uint64_t* answer;
    bool quit;
};

struct Service {
    ToviMessageQueue* queue;
    // Assigned by the service thread before its loop runs; serve reads it only from inside that
    // loop, to stop it.
    ToviEventLoop* loop = nullptr;
};

// Runs on the service thread when the loop reports the queue readable; the zero timeout turns an
// empty queue into a plain return. A quit request still unlocks, so the thread that sent it is
// released.
void serve(void* object, void* context) {
    auto* service = static_cast<Service*>(context);
    Request request;
    if(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &request, 0) !=
       ToviStatusOk) {
        return;
    }
    if(request.quit) {
        tovi_event_loop_stop(service->loop);
    } else {
        *request.answer += 1;
    }
    tovi_api_lock_unlock(request.lock);
}

// The queue is unsubscribed before the loop is freed; tovi_event_loop_run returns only after serve
// stops it.
int32_t service_body(void* context) {
    auto* service = static_cast<Service*>(context);
    service->loop = tovi_event_loop_alloc();
    tovi_event_loop_subscribe_message_queue(service->loop, service->queue, ToviEventLoopEventIn,
                                            serve, service);
    tovi_event_loop_run(service->loop);
    tovi_event_loop_unsubscribe(service->loop, service->queue);
    tovi_event_loop_free(service->loop);
    return 0;
}

// Blocks until serve unlocks; the wait call also frees the lock, so each request allocates a fresh
// one.
void request(Service& service, uint64_t* answer, bool quit) {
    Request message{tovi_api_lock_alloc_locked(), answer, quit};
    tovi_message_queue_put(service.queue, &message, ToviWaitForever);
    tovi_api_lock_wait_unlock_and_free(message.lock);
}

void BM_ApiLockRequest(benchmark::State& state) {
    Service service;
    // Four slots are enough, since each requester waits for its answer before putting again.
    service.queue = tovi_message_queue_alloc(4, sizeof(Request));
    ToviThread* thread = tovi_thread_alloc_ex("BenchSrv", 4096, service_body, &service);
    tovi_thread_start(thread);
    uint64_t answer = 0;
    for(auto _ : state)
        request(service, &answer, false);
    // The quit request takes the same path, so the join returns once service_body leaves its loop
    // and frees it.
    request(service, &answer, true);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    tovi_message_queue_free(service.queue);
    benchmark::DoNotOptimize(answer);
}
BENCHMARK(BM_ApiLockRequest)->UseRealTime();

ORVO_BENCH_RATIO("A service request against a condition-variable ping-pong (goal: 3.00 or less):",
                 "ToviApiLock request through an event loop",
                 BM_ApiLockRequest,
                 BM_CondvarPingPong);

// Four producers keep their queues full; one loop takes a message from each
// ready source per pass.
constexpr int kSources = 4;

// Shared by the benchmark thread, the consumer and the producers: producing stops the producers,
// handled counts messages taken, and ready reports that every queue is subscribed.
struct BusyLoop {
    ToviMessageQueue* queues[kSources];
    std::atomic<bool> producing{true};
    std::atomic<uint64_t> handled{0};
    ToviEventLoop* loop = nullptr;
    std::atomic<bool> ready{false};
};

// Takes at most one message per readiness call and discards its value; only successful gets are
// counted.
void take(void* object, void* context) {
    uint32_t value;
    if(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &value, 0) == ToviStatusOk) {
        static_cast<BusyLoop*>(context)->handled++;
    }
}

int32_t busy_loop_body(void* context) {
    auto* busy = static_cast<BusyLoop*>(context);
    busy->loop = tovi_event_loop_alloc();
    for(auto* queue : busy->queues) {
        tovi_event_loop_subscribe_message_queue(busy->loop, queue, ToviEventLoopEventIn, take,
                                                busy);
    }
    // Stored after every subscription and after loop is assigned, so the benchmark thread may
    // start producers and later stop busy->loop.
    busy->ready = true;
    tovi_event_loop_run(busy->loop);
    for(auto* queue : busy->queues)
        tovi_event_loop_unsubscribe(busy->loop, queue);
    tovi_event_loop_free(busy->loop);
    return 0;
}

void BM_EventLoopFourBusySources(benchmark::State& state) {
    BusyLoop busy;
    for(auto*& queue : busy.queues)
        queue = tovi_message_queue_alloc(16, sizeof(uint32_t));
    ToviThread* consumer = tovi_thread_alloc_ex("BusyLoop", 4096, busy_loop_body, &busy);
    tovi_thread_start(consumer);
    // Polls one tick at a time until the consumer has subscribed all queues.
    while(!busy.ready)
        tovi_delay_tick(1);

    ToviThread* producers[kSources];
    for(int i = 0; i < kSources; i++) {
        producers[i] = tovi_thread_alloc_ex(
            "Producer", 2048,
            [](void* context) -> int32_t {
                // The benchmark thread allocates one pair per producer; the producer deletes its
                // own pair on exit.
                auto* pair = static_cast<std::pair<BusyLoop*, ToviMessageQueue*>*>(context);
                uint32_t value = 0;
                while(pair->first->producing) {
                    // The one-tick timeout lets a producer blocked on a full queue return and see
                    // producing cleared, so the join below cannot hang.
                    tovi_message_queue_put(pair->second, &value, 1);
                    value++;
                }
                delete pair;
                return 0;
            },
            new std::pair<BusyLoop*, ToviMessageQueue*>(&busy, busy.queues[i]));
        tovi_thread_start(producers[i]);
    }

    // Only messages handled between the two reads count; the rate counter divides them by the
    // timed real time of 20 fixed iterations of 100 ticks each.
    uint64_t before = busy.handled;
    for(auto _ : state)
        tovi_delay_tick(100);
    uint64_t events = busy.handled - before;
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);

    // Producers stop first, then the loop; only after the consumer has joined are the queues
    // drained with zero-timeout gets and freed.
    busy.producing = false;
    for(ToviThread* producer : producers) {
        tovi_thread_join(producer);
        tovi_thread_free(producer);
    }
    tovi_event_loop_stop(busy.loop);
    tovi_thread_join(consumer);
    tovi_thread_free(consumer);
    for(auto* queue : busy.queues) {
        uint32_t value;
        while(tovi_message_queue_get(queue, &value, 0) == ToviStatusOk) {
        }
        tovi_message_queue_free(queue);
    }
}
BENCHMARK(BM_EventLoopFourBusySources)->UseRealTime()->Iterations(20);

}  // namespace
