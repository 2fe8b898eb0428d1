// The Power Delivery engine against a scripted far end of the cable, where a
// case needs a precise message: unsupported messages, revisions, receive
// errors, both lines at once, hard resets from the source, misuse.

#include <condition_variable>
#include <mutex>
#include <string>

#include "host_ucpd.h"
#include "usb_pd_test_support.h"
#include "usb_source_messages.h"

namespace {

namespace pd = sim::pd;
using test::kPdWait;
using test::Updates;

// Records what the board sends; sends what the test says.
class ScriptedSource : public host::UcpdFarEnd {
public:
    // Bytes that pd::decode does not turn into a message are not recorded, yet waiters are still
    // woken; the ordered set is ignored, so every decoded message lands in one list.
    void on_message(ToviHalUcpdOrderedSet, std::span<const uint8_t> bytes) override {
        std::lock_guard guard(lock_);
        if(auto message = pd::decode(bytes)) messages_.push_back(*message);
        changed_.notify_all();
    }
    // Hard resets are counted apart from messages, so waiting for one never counts the other.
    void on_hard_reset() override {
        std::lock_guard guard(lock_);
        hard_resets_++;
        changed_.notify_all();
    }

    // Sends a message from the source's port with `id`.
    static void send(uint8_t type,
                     uint8_t id,
                     uint8_t revision = pd::Revision30,
                     std::vector<uint32_t> objects = {},
                     bool extended = false) {
        // The object count is taken from `objects` before the move below, so the header always
        // matches the payload; moving first would leave the count at zero.
        pd::Message message;
        message.header = {type,    true, revision, true, id, static_cast<uint8_t>(objects.size()),
                          extended};
        message.objects = std::move(objects);
        // Static: the message goes in through the host layer on the SOP ordered set, not through
        // any ScriptedSource instance, which only sees what the board sends back.
        host::ucpd_send(ToviHalUcpdOrderedSetSop, pd::encode(message));
    }

    // Counts are totals since construction, so callers pass running sums (seen + 2); the result is
    // false when kPdWait runs out, and callers turn that into an assertion failure.
    bool wait_for_messages(size_t count) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, kPdWait, [&] { return messages_.size() >= count; });
    }
    bool wait_for_hard_resets(size_t count) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, kPdWait, [&] { return hard_resets_ >= count; });
    }
    // Returns a copy taken under the lock, so the caller can index it while the receive side keeps
    // appending.
    std::vector<pd::Message> messages() {
        std::lock_guard guard(lock_);
        return messages_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<pd::Message> messages_;
    size_t hard_resets_ = 0;
};

class UsbPdScripted : public test::UsbPdTest {
protected:
    // A 3 A source on CC1, with the engine started and its hard reset seen.
    void attach_and_start() {
        // CC1 reports 3 A and CC2 nothing; the first update is the Type-C attach. Waiting for the
        // enabled receiver and for idle keeps the test's first send from reaching the engine
        // before it listens.
        host::ucpd_attach(source_, ToviHalUcpdCcLine1);
        host::ucpd_set_cc_levels(ToviHalUcpdCcLevel3000ma, ToviHalUcpdCcLevelNone);
        start_engine();
        ASSERT_TRUE(wait_for_updates(1));
        ASSERT_TRUE(source_->wait_for_hard_resets(1)) << "the start asks for a new negotiation";
        ASSERT_TRUE(host::ucpd_wait_receiver(true, kPdWait));
        host::ucpd_wait_idle();
    }

    // Shared because host::ucpd_attach takes it as the far end, while the test keeps calling it.
    std::shared_ptr<ScriptedSource> source_ = std::make_shared<ScriptedSource>();
};

// `warning` is a substring the log must contain after the case; `answer` is what the sink must
// reply after its GoodCRC.
struct AnswerCase {
    const char* name;
    uint8_t type;
    uint8_t revision;
    std::vector<uint32_t> objects;
    bool extended;
    uint8_t answer;  // control message type
    const char* warning;
};

TEST_F(UsbPdScripted, UnsupportedMessagesAreAcknowledgedThenAnsweredByRevision) {
    // The two Soft_Reset cases differ only in revision: at 3.0 the reply is Not_Supported, at 2.0
    // it is Reject.
    const AnswerCase cases[] = {
        {"Soft_Reset",
         pd::SoftReset,
         pd::Revision30,
         {},
         false,
         pd::NotSupported,
         "Unsupported control msg 13"},
        {"Get_Source_Cap",
         pd::GetSourceCap,
         pd::Revision30,
         {},
         false,
         pd::NotSupported,
         "Unsupported control msg 7"},
        {"Soft_Reset at 2.0",
         pd::SoftReset,
         pd::Revision20,
         {},
         false,
         pd::Reject,
         "Unsupported control msg 13"},
        {"Alert",
         6,
         pd::Revision30,
         {0x01000000},
         false,
         pd::NotSupported,
         "Unsupported data msg 6"},
        {"an extended message",
         2,
         pd::Revision30,
         {0x00000001},
         true,
         pd::NotSupported,
         "Unsupported ext msg 2"},
    };
    attach_and_start();
    uint8_t id = 0;
    size_t seen = 0;
    // Each case expects exactly two new messages: a GoodCRC echoing the id and revision with both
    // role flags cleared, then the answer at the same revision.
    for(const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource::send(c.type, id, c.revision, c.objects, c.extended);
        ASSERT_TRUE(source_->wait_for_messages(seen + 2));
        std::vector<pd::Message> messages = source_->messages();
        const pd::Message& good_crc = messages[seen];
        const pd::Message& answer = messages[seen + 1];
        EXPECT_EQ(good_crc.header.type, pd::GoodCrc);
        EXPECT_TRUE(good_crc.objects.empty());
        EXPECT_EQ(good_crc.header.message_id, id);
        EXPECT_EQ(good_crc.header.revision, c.revision);
        EXPECT_FALSE(good_crc.header.power_role_source);
        EXPECT_FALSE(good_crc.header.data_role_dfp);
        EXPECT_EQ(answer.header.type, c.answer);
        EXPECT_TRUE(answer.objects.empty());
        EXPECT_EQ(answer.header.revision, c.revision);
        EXPECT_NE(log_.text().find(c.warning), std::string::npos);
        seen += 2;
        // Acknowledge the answer, so that the next one has the next id.
        ScriptedSource::send(pd::GoodCrc, answer.header.message_id, c.revision);
        // Ids run from 0 to 7; five cases use ids 0 to 4, so the wrap is not reached here.
        id = (id + 1) % 8;
    }
    std::vector<pd::Message> messages = source_->messages();
    // Entries 1 and 3 are the first two answers; ids 0 then 1 show the sink's counter advanced on
    // the GoodCRC it received.
    EXPECT_EQ(messages[1].header.message_id, 0);
    EXPECT_EQ(messages[3].header.message_id, 1) << "the sink's id moves with each GoodCRC";
}

TEST_F(UsbPdScripted, ARetriedMessageIsAcknowledgedAgainButHandledOnce) {
    attach_and_start();
    // Id 3 gets a GoodCRC and Not_Supported: two messages. Repeating id 3 must add only a GoodCRC
    // (three), and Get_Sink_Cap with id 4 adds a GoodCRC and Sink_Capabilities (five).
    ScriptedSource::send(pd::GetSourceCap, 3);
    ASSERT_TRUE(source_->wait_for_messages(2));
    host::ucpd_wait_idle();
    // As if our GoodCRC had not arrived: the source sends it again.
    ScriptedSource::send(pd::GetSourceCap, 3);
    ASSERT_TRUE(source_->wait_for_messages(3));
    ScriptedSource::send(pd::GetSinkCap, 4);
    ASSERT_TRUE(source_->wait_for_messages(5));
    std::vector<uint8_t> types;
    for(const pd::Message& m : source_->messages())
        types.push_back(m.header.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{pd::GoodCrc, pd::NotSupported, pd::GoodCrc, pd::GoodCrc,
                                           pd::SinkCapabilities}));
}

TEST_F(UsbPdScripted, BothLinesShowingASourceCountAsDetached) {
    attach_and_start();
    EXPECT_EQ(updates(), (Updates{{5000, 3000}}));
    // Both lines now show a source current, which the engine must treat as a detach: a 500 mA
    // report, no line and the receiver off.
    host::ucpd_set_cc_levels(ToviHalUcpdCcLevel3000ma, ToviHalUcpdCcLevel1500ma);
    ASSERT_TRUE(wait_for_updates(2));
    EXPECT_EQ(updates().back(), (test::Update{5000, 500}));
    EXPECT_EQ(capabilities().cc_line, 0);
    EXPECT_TRUE(host::ucpd_wait_receiver(false, kPdWait));
}

TEST_F(UsbPdScripted, ThreeHardResetsInARowFallBackToThePassiveCurrent) {
    attach_and_start();
    // One Source_Capabilities object; the engine acknowledges it and sends a request, giving two
    // messages.
    ScriptedSource::send(pd::SourceCapabilities, 0, pd::Revision30, {0x0001912C});
    ASSERT_TRUE(wait_for_updates(1));
    ASSERT_TRUE(source_->wait_for_messages(2)) << "GoodCRC and the request";
    // Each hard reset comes from the source while the receiver is still on; after the third, the
    // engine reports the CC1 passive 3 A again, drops its capabilities and turns the receiver off.
    for(int i = 0; i < 3; i++) {
        EXPECT_TRUE(host::ucpd_receiver_enabled());
        host::ucpd_send_hard_reset();
        host::ucpd_wait_idle();
    }
    ASSERT_TRUE(wait_for_updates(2));
    EXPECT_EQ(updates(), (Updates{{5000, 3000}, {5000, 3000}}));
    EXPECT_TRUE(host::ucpd_wait_receiver(false, kPdWait));
    EXPECT_EQ(capabilities().cap_number, 0);
    std::string log = log_.text();
    EXPECT_NE(log.find("Fallback to passive mode"), std::string::npos);
    // Deaf now: capabilities get no GoodCRC until the cable comes back.
    size_t before = source_->messages().size();
    ScriptedSource::send(pd::SourceCapabilities, 0, pd::Revision30, {0x0001912C});
    host::ucpd_wait_idle();
    EXPECT_EQ(source_->messages().size(), before);
}

TEST_F(UsbPdScripted, AReceiveErrorIsLoggedAndNotAcknowledged) {
    attach_and_start();
    pd::Message message;
    message.header = {pd::GetSourceCap, true, pd::Revision30, true, 0, 0, false};
    // The extra true makes the message arrive as a receive error: it must be logged and get no
    // GoodCRC, so the first message seen is the GoodCRC for id 1.
    host::ucpd_send(ToviHalUcpdOrderedSetSop, pd::encode(message), true);
    host::ucpd_wait_idle();
    ScriptedSource::send(pd::GetSinkCap, 1);
    ASSERT_TRUE(source_->wait_for_messages(2));
    EXPECT_EQ(source_->messages()[0].header.message_id, 1) << "only the good one acknowledged";
    EXPECT_EQ(source_->messages()[1].header.type, pd::SinkCapabilities);
    EXPECT_NE(log_.text().find("Rx error"), std::string::npos);
}

// Starting the same engine twice must stop the process with this message.
TEST(UsbPdDeathTest, ASecondStartStopsTheSystem) {
    EXPECT_CRASH(
        {
            ToviMessageQueue* queue = nullptr;
            PowerUsbPd* engine = power_usb_pd_alloc(&queue);
            power_usb_pd_start(engine);
            power_usb_pd_start(engine);
        },
        "USB PD started twice");
}

}  // namespace
