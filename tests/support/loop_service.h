#pragma once

// A service object with its event loop in a firmware thread, for one test.

#include <functional>

#include "tovi/core/event_loop.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/thread.h"

namespace test {

// A service object with its event loop (field `event_loop`) in a firmware
// thread for one test: made by `alloc` in that thread, which owns the loop,
// run at once or when asked (so that work can queue up first), stopped and
// freed by `free` at the end.
template <typename Object>
class LoopService {
public:
    LoopService(std::function<Object*()> alloc, void (*free)(Object*), bool run_at_once = true)
        : alloc_(std::move(alloc)),
          free_(free),
          thread_(tovi_thread_alloc_ex("Service", 4096, body, this)),
          ready_(tovi_semaphore_alloc(1, 0)),
          go_(tovi_semaphore_alloc(1, 0)) {
        tovi_thread_start(thread_);
        tovi_semaphore_acquire(ready_, ToviWaitForever);
        if(run_at_once) run();
    }
    ~LoopService() {
        run();
        tovi_event_loop_stop(object_->event_loop);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_semaphore_free(ready_);
        tovi_semaphore_free(go_);
    }
    LoopService(const LoopService&) = delete;
    LoopService& operator=(const LoopService&) = delete;

    void run() {
        if(!running_) tovi_semaphore_release(go_);
        running_ = true;
    }
    Object* get() const { return object_; }

private:
    static int32_t body(void* context) {
        auto* self = static_cast<LoopService*>(context);
        self->object_ = self->alloc_();
        tovi_semaphore_release(self->ready_);
        tovi_semaphore_acquire(self->go_, ToviWaitForever);
        tovi_event_loop_run(self->object_->event_loop);
        self->free_(self->object_);
        return 0;
    }

    std::function<Object*()> alloc_;
    void (*free_)(Object*);
    ToviThread* thread_;
    ToviSemaphore* ready_;
    ToviSemaphore* go_;
    Object* object_ = nullptr;
    bool running_ = false;
};

}  // namespace test
