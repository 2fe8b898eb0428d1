/*
 * Keeps a task monitor's table of kernel tasks current by sampling. tovi_thread_enumerate suspends
 * the scheduler and copies every task's status. Each status then updates the item already held for
 * that task, or a new item is appended. Items of tasks missing from the sample are dropped. Each
 * sample also moves the current total runtime and interrupt time into the previous slots, so CPU
 * and ISR shares cover only the interval between the last two samples.
 */
#include "tovi/core/thread_list.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/memmgr_heap.h"
#include "tovi_hal_interrupt.h"

// Items are held through unique_ptr, so their addresses do not move when the vector grows; by_task
// and pointers from tovi_thread_list_get_at stay valid until the item is erased. Both containers
// must gain and lose the same items together.
struct ToviThreadList {
    std::vector<std::unique_ptr<ToviThreadListItem>> items;  // in order of first sight
    std::unordered_map<ToviThreadId, ToviThreadListItem*> by_task;
    uint64_t runtime_previous = 0;
    uint64_t runtime_current = 0;
    uint64_t isr_previous = 0;
    uint64_t isr_current = 0;
};

namespace {

// A first sample or a wrapped counter gives nonsense; report 0 instead.
constexpr float kCpuPlausibleMax = 200.0f;

const char* state_name(PortTaskState state) {
    switch(state) {
    case PortTaskStateRunning:
        return "Running";
    case PortTaskStateReady:
        return "Ready";
    case PortTaskStateBlocked:
        return "Blocked";
    case PortTaskStateSuspended:
        return "Suspended";
    case PortTaskStateDeleted:
        return "Deleted";
    case PortTaskStateInvalid:
        return "Invalid";
    }
    return "?";
}

// Finds the item for a task handle, or appends a value-initialized one, whose counters start at 0,
// and indexes it.
ToviThreadListItem* item_for(ToviThreadList* list, ToviThreadId task) {
    auto found = list->by_task.find(task);
    if(found != list->by_task.end()) return found->second;
    auto item = std::make_unique<ToviThreadListItem>();
    ToviThreadListItem* raw = item.get();
    list->items.push_back(std::move(item));
    list->by_task.emplace(task, raw);
    return raw;
}

// Shifts the runtime counter before storing the new one; for a new item counter_previous becomes
// 0.
void fill(ToviThreadListItem* item, const PortTaskStatus& status, uint32_t tick) {
    auto* task = const_cast<PortTask*>(status.task);
    item->thread = task;
    std::snprintf(item->app_id, sizeof(item->app_id), "%s", tovi_thread_get_appid(task));
    std::snprintf(item->name, sizeof(item->name), "%s", status.name);
    item->priority = status.priority;
    item->stack_address = status.stack_base;
    size_t heap = memmgr_heap_get_thread_memory(task);
    // memmgr_heap_get_thread_memory's all-ones result is stored as 0, which the item documents as
    // "not traced".
    item->heap = heap == static_cast<size_t>(-1) ? 0 : heap;
    item->stack_size = status.stack_size;
    item->stack_min_free = status.stack_free_min;
    item->state = state_name(status.state);
    item->counter_previous = item->counter_current;
    item->counter_current = status.runtime;
    item->tick = tick;
}

// Share of the last interval, in percent: a task counter that grew by 500 while total runtime grew
// by 10000 gives 5.0.
float cpu_percent(const ToviThreadList* list, const ToviThreadListItem* item) {
    uint64_t counter = item->counter_current - item->counter_previous;
    uint64_t runtime = list->runtime_current - list->runtime_previous;
    // A task on its first sample still has counter_previous 0, so it reports 0 until a second
    // sample is taken.
    if(counter == 0 || item->counter_previous == 0 || item->counter_current == 0 || runtime == 0) {
        return 0;
    }
    float cpu = static_cast<float>(counter) / static_cast<float>(runtime) * 100.0f;
    return cpu > kCpuPlausibleMax ? 0 : cpu;
}

}  // namespace

extern "C" {

ToviThreadList* tovi_thread_list_alloc(void) {
    return new ToviThreadList;
}

void tovi_thread_list_free(ToviThreadList* list) {
    tovi_check(list);
    delete list;
}

size_t tovi_thread_list_size(const ToviThreadList* list) {
    tovi_check(list);
    return list->items.size();
}

ToviThreadListItem* tovi_thread_list_get_at(ToviThreadList* list, size_t index) {
    tovi_check(list);
    tovi_check(index < list->items.size());
    return list->items[index].get();
}

float tovi_thread_list_get_isr_time(const ToviThreadList* list) {
    tovi_check(list);
    uint64_t runtime = list->runtime_current - list->runtime_previous;
    if(runtime == 0) return 0;
    // A fraction, not a percent: interrupt time that grew by 250 over a runtime of 10000 gives
    // 0.025.
    return static_cast<float>(list->isr_current - list->isr_previous) / static_cast<float>(runtime);
}

bool tovi_thread_enumerate(ToviThreadList* list) {
    tovi_check(list);
    tovi_check(!tovi_kernel_is_irq_or_masked());

    // Room for tasks created while the sample is being taken.
    std::vector<PortTaskStatus> sample(port_task_count() + 8);
    port_scheduler_suspend();
    uint32_t tick = tovi_get_tick();
    uint64_t runtime = 0;
    // Shrinks the vector to the number of statuses actually written, so the unused spare entries
    // are not read as tasks.
    sample.resize(port_task_snapshot(sample.data(), sample.size(), &runtime));

    // Seen by this sample: two samples may fall into the same tick.
    std::unordered_set<const ToviThreadListItem*> seen;
    for(const PortTaskStatus& status : sample) {
        ToviThreadListItem* item = item_for(list, const_cast<PortTask*>(status.task));
        fill(item, status, tick);
        seen.insert(item);
    }

    // The totals are shifted before the loop below, so cpu_percent divides by this sample's
    // interval.
    list->runtime_previous = list->runtime_current;
    list->runtime_current = runtime;
    list->isr_previous = list->isr_current;
    list->isr_current = tovi_hal_interrupt_get_time_in_isr_total();

    for(auto it = list->items.begin(); it != list->items.end();) {
        ToviThreadListItem* item = it->get();
        if(!seen.contains(item)) {
            // The map entry is erased through item->thread before erasing from the vector destroys
            // the item.
            list->by_task.erase(item->thread);
            it = list->items.erase(it);
            continue;
        }
        item->cpu = cpu_percent(list, item);
        ++it;
    }
    // The scheduler stays suspended until the list is consistent. This function has no path that
    // returns false.
    port_scheduler_resume();
    return true;
}

}  // extern "C"
