/*
 * Tests the named-record registry and the publish/subscribe hub. A record maps a name to a data
 * pointer. Opening a name that has not been created blocks until it is created; each open must be
 * matched by a close, and destroy succeeds only once no open remains. The Opener helper runs a
 * blocking open on its own thread, so the test thread can create the record later and then join.
 * The hub calls its subscribers newest first with the published pointer.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace {

// Opens `name` in a thread of its own and keeps what it got.
struct Opener {
    const char* name;
    // Atomic because the opener thread writes these and the test thread reads them.
    std::atomic<void*> got{nullptr};
    std::atomic<bool> returned{false};
    // Started in the constructor; finish must run before the Opener is destroyed, since the thread
    // reads this object.
    ToviThread* thread = nullptr;

    explicit Opener(const char* record_name) : name(record_name) {
        thread = tovi_thread_alloc_ex(
            "Opener", 2048,
            [](void* context) -> int32_t {
                auto* self = static_cast<Opener*>(context);
                // Blocks here until the name is created, then returns its data pointer.
                self->got = tovi_record_open(self->name);
                self->returned = true;
                return 0;
            },
            this);
        tovi_thread_start(thread);
    }

    void finish() {
        tovi_thread_join(thread);
        tovi_thread_free(thread);
    }
};

}  // namespace

TEST(Record, OpenBeforeCreateWaitsAndEveryWaiterWakes) {
    int object = 0;
    Opener first("waited");
    Opener second("waited");
    // 10 ticks give both openers time to reach the blocking open; returned still being false shows
    // they are waiting.
    tovi_delay_tick(10);
    EXPECT_FALSE(first.returned);
    EXPECT_TRUE(tovi_record_exists("waited")) << "an awaited name has an entry";

    // A single create wakes both waiting openers with the same pointer.
    tovi_record_create("waited", &object);
    first.finish();
    second.finish();
    EXPECT_EQ(first.got, &object);
    EXPECT_EQ(second.got, &object);
    // Later opens return at once.
    EXPECT_EQ(tovi_record_open("waited"), &object);

    // Two openers plus the direct open above make three holders, so three closes are needed before
    // destroy succeeds.
    for(int i = 0; i < 3; i++)
        tovi_record_close("waited");
    EXPECT_TRUE(tovi_record_destroy("waited"));
    EXPECT_FALSE(tovi_record_exists("waited"));
}

TEST(Record, DestroyWaitsForTheLastHolderAndALaterOpenWaitsAgain) {
    int object = 0;
    tovi_record_create("held", &object);
    EXPECT_EQ(tovi_record_open("held"), &object);
    // With one holder left, destroy returns false and the record stays in place.
    EXPECT_FALSE(tovi_record_destroy("held"));
    EXPECT_TRUE(tovi_record_exists("held"));
    tovi_record_close("held");
    EXPECT_TRUE(tovi_record_destroy("held"));

    // After a successful destroy the name is gone, so a new open waits for the next create and
    // gets the new pointer.
    Opener late("held");
    tovi_delay_tick(10);
    EXPECT_FALSE(late.returned);
    int again = 0;
    tovi_record_create("held", &again);
    late.finish();
    EXPECT_EQ(late.got, &again);
    tovi_record_close("held");
    EXPECT_TRUE(tovi_record_destroy("held"));
}

TEST(Record, NullDataRecordIsAReadinessMarker) {
    Opener opener("ready_marker");
    tovi_delay_tick(5);
    // Creating with null data still wakes the waiter, which gets nullptr back; the open still
    // needs its close.
    tovi_record_create("ready_marker", nullptr);
    opener.finish();
    EXPECT_TRUE(opener.returned);
    EXPECT_EQ(opener.got, nullptr);
    tovi_record_close("ready_marker");
    EXPECT_TRUE(tovi_record_destroy("ready_marker"));
}

TEST(Record, NamesCompareByContent) {
    int object = 0;
    // A separate stack copy of the name has a different address, so a match proves names are
    // compared by content.
    char name[] = "by_content";
    tovi_record_create("by_content", &object);
    EXPECT_EQ(tovi_record_open(name), &object);
    tovi_record_close(name);
    EXPECT_TRUE(tovi_record_destroy("by_content"));
}

TEST(RecordDeathTest, MisuseStopsTheSystem) {
    EXPECT_CRASH(
        {
            int object = 0;
            tovi_record_create("twice", &object);
            tovi_record_create("twice", &object);
        },
        "tovi_check failed");
    // Closing or destroying a name that does not exist fails the check.
    EXPECT_CRASH(tovi_record_close("absent"), "tovi_check failed");
    EXPECT_CRASH(tovi_record_destroy("absent"), "tovi_check failed");
    EXPECT_CRASH(tovi_record_open(nullptr), "tovi_check failed");
}

// Hubs are never freed: one for the whole suite, made before the tests'
// heap accounting starts.
class PubSub : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The guard allocates the hub only once even if suite setup runs again.
        if(!hub) hub = tovi_pubsub_alloc();
    }
    static ToviPubSub* hub;
};

ToviPubSub* PubSub::hub = nullptr;

TEST_F(PubSub, NewestSubscriberIsCalledFirstWithTheMessage) {
    int message = 42;
    // Publishing with no subscribers must simply return.
    tovi_pubsub_publish(hub, &message);

    static std::string order;
    order.clear();
    // Captures nothing, so it writes to the static order. Each call appends the subscriber's tag
    // and then the published value.
    auto record = [](const void* m, void* context) {
        order += static_cast<const char*>(context);
        order += std::to_string(*static_cast<const int*>(m));
    };
    // The const_cast only satisfies the void* context parameter; the callback only reads the tag.
    ToviPubSubSubscription* a = tovi_pubsub_subscribe(hub, record, const_cast<char*>("A"));
    ToviPubSubSubscription* b = tovi_pubsub_subscribe(hub, record, const_cast<char*>("B"));
    tovi_pubsub_publish(hub, &message);
    // B was subscribed last and is called first.
    EXPECT_EQ(order, "B42A42");

    tovi_pubsub_unsubscribe(hub, b);
    order.clear();
    tovi_pubsub_publish(hub, &message);
    EXPECT_EQ(order, "A42");
    tovi_pubsub_unsubscribe(hub, a);
}

TEST_F(PubSub, UnsubscribingAHandleThatIsNotSubscribedStopsTheSystem) {
    EXPECT_CRASH(
        {
            ToviPubSubSubscription* a = tovi_pubsub_subscribe(hub, [](const void*, void*) {}, nullptr);
            tovi_pubsub_unsubscribe(hub, a);
            tovi_pubsub_unsubscribe(hub, a);
        },
        "tovi_check failed");
}
