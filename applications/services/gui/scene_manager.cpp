/*
 * A stack of scene ids plus per-scene state. Each move between scenes calls the leaving scene's
 * exit callback, changes the stack, then calls the arriving scene's enter callback, all with the
 * context given at allocation. Custom and Back events go to the top scene's event callback; a Back
 * it does not handle pops the stack. State is allocated zeroed once for each scene with a nonzero
 * data_size and freed only with the manager, so it persists across visits.
 */
#include "scene_manager.h"

#include <stdlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "tovi/core/check.h"

// Built with malloc and placement new, so it must be torn down by an explicit destructor call
// followed by free.
struct SceneManager {
    const SceneArray* scenes;
    // Indexed by scene id, sized to scene_count.
    std::vector<SceneData*> scene_data;  // null for a scene without state
    uint32_t scene_count;
    std::vector<uint32_t> scene_id_stack;  // the last one is current
    void* context;
};

namespace {

// Checks of the stack's own consistency name the condition that failed.
#define STACK_CHECK(condition)                                    \
    do {                                                          \
        if(!(condition)) tovi_crash("SceneManager: " #condition); \
    } while(0)

// A null entry in the array stops the system.
const Scene& scene_of(const SceneManager* manager, uint32_t scene_id) {
    const Scene* scene = (*manager->scenes)[scene_id];
    tovi_check(scene);
    return *scene;
}

bool has_current(const SceneManager* manager) {
    return !manager->scene_id_stack.empty();
}

uint32_t current(const SceneManager* manager) {
    STACK_CHECK(!manager->scene_id_stack.empty());
    return manager->scene_id_stack.back();
}

// Capacity from 0 to 16, then doubling.
void push(SceneManager* manager, uint32_t scene_id) {
    std::vector<uint32_t>& stack = manager->scene_id_stack;
    // Capacity grows before the push: empty goes to 16, and a full stack of 16 goes to 32.
    if(stack.size() == stack.capacity()) stack.reserve(stack.empty() ? 16 : stack.capacity() * 2);
    stack.push_back(scene_id);
}

void pop(SceneManager* manager) {
    STACK_CHECK(!manager->scene_id_stack.empty());
    manager->scene_id_stack.pop_back();
}

void enter_current(SceneManager* manager) {
    scene_of(manager, current(manager)).enter_callback(manager->context);
}

void exit_current(SceneManager* manager) {
    scene_of(manager, current(manager)).exit_callback(manager->context);
}

}  // namespace

extern "C" {

SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context) {
    tovi_check(scenes);
    tovi_check(scene_count > 0);
    auto* manager =
        new(malloc(sizeof(SceneManager))) SceneManager{scenes, {}, scene_count, {}, context};
    manager->scene_data.resize(scene_count, nullptr);
    for(uint32_t id = 0; id < scene_count; id++) {
        const size_t size = scene_of(manager, id).data_size;
        // calloc gives zeroed state; a size of 0 leaves the entry null.
        if(size > 0) manager->scene_data[id] = calloc(1, size);
    }
    return manager;
}

void scene_manager_free(SceneManager* manager) {
    tovi_check(manager);
    // Only the top scene is exited; scenes lower on the stack were exited when they were covered.
    if(has_current(manager)) exit_current(manager);
    for(SceneData* data : manager->scene_data)
        free(data);
    manager->~SceneManager();
    free(manager);
}

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id) {
    tovi_check(manager);
    tovi_check(scene_id < manager->scene_count);
    // The same id may be pushed again, so a scene can stand on the stack more than once.
    if(has_current(manager)) exit_current(manager);
    push(manager, scene_id);
    enter_current(manager);
}

bool scene_manager_previous_scene(SceneManager* manager) {
    tovi_check(manager);
    if(!has_current(manager)) return false;
    exit_current(manager);
    pop(manager);
    // False here means the stack is now empty and no scene was entered.
    if(!has_current(manager)) return false;
    enter_current(manager);
    return true;
}

bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id) {
    tovi_check(manager);
    tovi_check(scene_id < manager->scene_count);
    if(!has_current(manager)) return false;
    exit_current(manager);
    pop(manager);
    std::vector<uint32_t>& stack = manager->scene_id_stack;
    // The search starts after the pop, from the top: with [0,2,1,3] and id 2, 3 is popped, 2 is
    // found at index 1, the stack is cut to [0], and 2 is pushed back, giving [0,2]. With [0,2]
    // and id 2, the pop leaves [0], 2 is not found, and 0 is re-entered.
    auto found = std::find(stack.rbegin(), stack.rend(), scene_id);
    if(found == stack.rend()) {
        // Not on the stack: the scene now on top comes back.
        if(!has_current(manager)) return false;
        enter_current(manager);
        return false;
    }
    // Cut just below the found entry and push the id again: the stack ends
    // where it stood. Scenes dropped from the middle get no exit call.
    stack.erase(std::prev(found.base()), stack.end());
    push(manager, scene_id);
    enter_current(manager);
    return true;
}

bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t custom_event) {
    tovi_check(manager);
    if(!has_current(manager)) return false;
    const SceneManagerEvent event = {SceneManagerEventTypeCustom, custom_event};
    return scene_of(manager, current(manager)).event_callback(&event, manager->context);
}

bool scene_manager_handle_back_event(SceneManager* manager) {
    tovi_check(manager);
    if(has_current(manager)) {
        const SceneManagerEvent event = {SceneManagerEventTypeBack, 0};
        // A handled Back stops here; otherwise the top scene is popped as in
        // scene_manager_previous_scene.
        if(scene_of(manager, current(manager)).event_callback(&event, manager->context))
            return true;
    }
    return scene_manager_previous_scene(manager);
}

uint32_t scene_manager_get_current_scene_id(SceneManager* manager) {
    tovi_check(manager);
    tovi_check(has_current(manager));
    return current(manager);
}

SceneData* scene_manager_get_current_scene_data(SceneManager* manager) {
    tovi_check(manager);
    tovi_check(has_current(manager));
    // Null for a scene whose data_size is 0.
    return manager->scene_data[current(manager)];
}

}  // extern "C"
