// The scene manager: handler order across forward, back and jump-back
// moves, state blocks that outlive visits, event routing and misuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/gui/scene_manager.h"
#include "test_runtime.h"

namespace {

// The ids index kScenes and are the numbers the manager reports back; kSceneCount is both the
// count given to the manager and the first id past the last scene, which the death test uses as an
// out-of-range id.
enum SceneId : uint32_t { kA, kB, kC, kD, kSceneCount };

// The context the manager hands to every handler: calls is the journal the tests compare, and
// consume_back is the answer every scene gives to a Back event.
struct App {
    SceneManager* manager = nullptr;
    std::vector<std::string> calls;
    bool consume_back = false;
};

// The state block of scenes A to C, sized by kScene; exit adds one visit to it, so its value shows
// what earlier visits left behind.
struct Counter {
    int visits;
};

// One handler set for every scene: the journal names the scene from the
// manager's current id, which must be the handler's own scene.
template <SceneId Id>
struct Handlers {
    // Turns the id into a letter, so kA gives "A" and kC gives "C".
    static std::string name() { return std::string(1, static_cast<char>('A' + Id)); }
    static void check_current(App* app) {
        // Fails if a handler runs while the manager still reports another scene, for example B's
        // enter running before the current id has moved to B.
        EXPECT_EQ(scene_manager_get_current_scene_id(app->manager), Id);
    }
    static void enter(void* context) {
        auto* app = static_cast<App*>(context);
        check_current(app);
        app->calls.push_back("enter " + name());
    }
    static void exit(void* context) {
        auto* app = static_cast<App*>(context);
        check_current(app);
        app->calls.push_back("exit " + name());
        // State blocks live on: count the visits in them.
        if(auto* counter =
               static_cast<Counter*>(scene_manager_get_current_scene_data(app->manager)))
            counter->visits++;
    }
    static bool event(const SceneManagerEvent* event, void* context) {
        auto* app = static_cast<App*>(context);
        // Journals entries such as "back B 0" or "custom C 7", with the event's value after the
        // scene letter.
        app->calls.push_back((event->type == SceneManagerEventTypeBack ? "back " : "custom ") +
                             name() + " " + std::to_string(event->event));
        // A Back event is handled only when consume_back is set; a custom event is handled only
        // when its value is 7, so 8 is answered false.
        return event->type == SceneManagerEventTypeBack ? app->consume_back : event->event == 7;
    }
    // Scene D asks for zero bytes of state, and the state test expects a null data pointer for it.
    static constexpr Scene kScene = {enter, exit, event, Id == kD ? 0 : sizeof(Counter)};
};

// The order must follow SceneId, because a scene's handlers are looked up by its id.
const Scene* const kScenes[] = {&Handlers<kA>::kScene, &Handlers<kB>::kScene, &Handlers<kC>::kScene,
                                &Handlers<kD>::kScene};

using Calls = std::vector<std::string>;

class SceneManagerTest : public testing::Test {
protected:
    void SetUp() override { app.manager = scene_manager_alloc(&kScenes, kSceneCount, &app); }
    void TearDown() override {
        // The free test frees the manager itself and clears the pointer, so it must not be freed
        // twice.
        if(app.manager) scene_manager_free(app.manager);
    }
    // Builds a stack by forward moves, then clears the journal so that each test sees only the
    // calls made after its setup.
    void go(std::initializer_list<SceneId> ids) {
        for(SceneId id : ids)
            scene_manager_next_scene(app.manager, id);
        app.calls.clear();
    }
    App app;
};

TEST_F(SceneManagerTest, ForwardExitsTheOldSceneBeforeEnteringTheNew) {
    // With the stack empty, only A's enter runs; the move to B then exits A before entering B.
    scene_manager_next_scene(app.manager, kA);
    scene_manager_next_scene(app.manager, kB);
    EXPECT_EQ(app.calls, (Calls{"enter A", "exit A", "enter B"}));
    EXPECT_EQ(scene_manager_get_current_scene_id(app.manager), kB);
}

TEST_F(SceneManagerTest, UnconsumedBackEventsWalkDownAndEmptyTheStack) {
    go({kA, kB, kC});
    EXPECT_TRUE(scene_manager_handle_back_event(app.manager));
    EXPECT_TRUE(scene_manager_handle_back_event(app.manager));
    // With only A left, the unconsumed Back still exits A but answers false, because no scene
    // remains below.
    EXPECT_FALSE(scene_manager_handle_back_event(app.manager));
    EXPECT_EQ(app.calls, (Calls{"back C 0", "exit C", "enter B", "back B 0", "exit B", "enter A",
                                "back A 0", "exit A"}));
    // Empty: nothing more to exit, and nothing handles events.
    EXPECT_FALSE(scene_manager_previous_scene(app.manager));
    EXPECT_FALSE(scene_manager_handle_custom_event(app.manager, 7));
    EXPECT_FALSE(scene_manager_handle_back_event(app.manager));
}

TEST_F(SceneManagerTest, AConsumedBackEventStaysInTheScene) {
    go({kA, kB});
    app.consume_back = true;
    // A consumed Back is answered true without any exit or enter.
    EXPECT_TRUE(scene_manager_handle_back_event(app.manager));
    EXPECT_EQ(app.calls, (Calls{"back B 0"}));
    EXPECT_EQ(scene_manager_get_current_scene_id(app.manager), kB);
}

TEST_F(SceneManagerTest, CustomEventsGoToTheCurrentSceneWithTheirAnswer) {
    // With no scene entered, no handler receives the event.
    EXPECT_FALSE(scene_manager_handle_custom_event(app.manager, 7));
    go({kA, kC});
    EXPECT_TRUE(scene_manager_handle_custom_event(app.manager, 7));
    EXPECT_FALSE(scene_manager_handle_custom_event(app.manager, 8));
    EXPECT_EQ(app.calls, (Calls{"custom C 7", "custom C 8"}));
}

TEST_F(SceneManagerTest, SearchAndSwitchExitsOnlyTheCurrentSceneAndCutsAboveTheTarget) {
    go({kA, kB, kC, kD});
    // Only D, the current scene, is exited; C is dropped without its exit running, and B is
    // entered again.
    EXPECT_TRUE(scene_manager_search_and_switch_to_previous_scene(app.manager, kB));
    EXPECT_EQ(app.calls, (Calls{"exit D", "enter B"}));
    // A and B remain: one back event reaches A.
    app.calls.clear();
    EXPECT_TRUE(scene_manager_handle_back_event(app.manager));
    EXPECT_EQ(app.calls, (Calls{"back B 0", "exit B", "enter A"}));
}

TEST_F(SceneManagerTest, SearchAndSwitchFindsTheTopmostEntryOfARepeatedId) {
    // The stack is A B A C D: the search stops at the upper A, so the next move back lands on B
    // and not on an empty stack.
    go({kA, kB, kA, kC, kD});
    EXPECT_TRUE(scene_manager_search_and_switch_to_previous_scene(app.manager, kA));
    EXPECT_EQ(app.calls, (Calls{"exit D", "enter A"}));
    app.calls.clear();
    EXPECT_TRUE(scene_manager_previous_scene(app.manager));
    EXPECT_EQ(app.calls, (Calls{"exit A", "enter B"}));
}

TEST_F(SceneManagerTest, SearchAndSwitchToAnAbsentSceneComesBackToTheOneBelow) {
    go({kA, kB});
    // D is not on the stack, so the answer is false; B has still been exited and A entered.
    EXPECT_FALSE(scene_manager_search_and_switch_to_previous_scene(app.manager, kD));
    EXPECT_EQ(app.calls, (Calls{"exit B", "enter A"}));
    EXPECT_EQ(scene_manager_get_current_scene_id(app.manager), kA);
}

TEST_F(SceneManagerTest, StateBlocksKeepWhatTheLastVisitLeft) {
    go({kA, kB});
    // Leaving B runs its exit, which raises B's counter to 1; entering B again finds that same
    // block with the count kept.
    scene_manager_previous_scene(app.manager);
    scene_manager_next_scene(app.manager, kB);
    EXPECT_EQ(static_cast<Counter*>(scene_manager_get_current_scene_data(app.manager))->visits, 1);
    scene_manager_next_scene(app.manager, kD);
    EXPECT_EQ(scene_manager_get_current_scene_data(app.manager), nullptr);
}

TEST_F(SceneManagerTest, TheStackGrowsBeyondItsFirstSixteenEntries) {
    // Forty entries alternating C and B: thirty-nine Back events each move down one entry, and the
    // fortieth empties the stack and answers false.
    for(int i = 0; i < 40; i++)
        scene_manager_next_scene(app.manager, i % 2 ? kB : kC);
    int back = 0;
    while(scene_manager_handle_back_event(app.manager))
        back++;
    EXPECT_EQ(back, 39);
}

TEST_F(SceneManagerTest, FreeingExitsOnlyTheCurrentScene) {
    go({kA, kB});
    // With A and B on the stack, only B's exit is journalled.
    scene_manager_free(app.manager);
    app.manager = nullptr;
    EXPECT_EQ(app.calls, (Calls{"exit B"}));
}

using SceneManagerDeathTest = SceneManagerTest;

TEST_F(SceneManagerDeathTest, MisuseStopsTheSystem) {
    // Each call breaks a precondition: a null scene table, zero scenes, an out-of-range id, a
    // query of the current scene while none has been entered, and an out-of-range search target.
    EXPECT_CRASH(scene_manager_alloc(nullptr, 1, nullptr), "tovi_check failed");
    EXPECT_CRASH(scene_manager_alloc(&kScenes, 0, nullptr), "tovi_check failed");
    EXPECT_CRASH(scene_manager_next_scene(app.manager, kSceneCount), "tovi_check failed");
    EXPECT_CRASH(scene_manager_get_current_scene_id(app.manager), "tovi_check failed");
    EXPECT_CRASH(scene_manager_get_current_scene_data(app.manager), "tovi_check failed");
    EXPECT_CRASH(scene_manager_search_and_switch_to_previous_scene(app.manager, kSceneCount),
                 "tovi_check failed");
}

}  // namespace
