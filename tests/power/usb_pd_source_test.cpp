// The Power Delivery engine against the simulated board's USB-C source
// model, through the host hardware layer: attach, negotiation, keep-alive,
// sink capabilities and the faulty source.

#include <string>

#include "host_kernel.h"
#include "host_ucpd.h"
#include "usb_pd_test_support.h"
#include "usb_source.h"

namespace {

using test::kPdWait;
using test::Updates;

// The line defaults to CC1 and the offer list to empty.
sim::UsbSourcePlug source(sim::UsbSourceKind kind,
                          ToviHalUcpdCcLine line = ToviHalUcpdCcLine1,
                          std::vector<sim::pd::Offer> offers = {}) {
    sim::UsbSourcePlug plug;
    plug.kind = kind;
    plug.line = line;
    plug.offers = std::move(offers);
    return plug;
}

// Polls the source model's state until `condition` holds; false when kPdWait runs out.
bool source_reaches(const std::function<bool(const sim::UsbSourceState&)>& condition) {
    return sim::usb_source_wait_for(condition, kPdWait);
}

// The search restarts one character after each hit, so overlapping hits count: "aa" occurs twice
// in "aaa". An empty `what` is found at every position, giving text.size() + 1.
size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        count++;
    return count;
}

class UsbPdWithSource : public test::UsbPdTest {};

struct PassiveCase {
    sim::UsbSourceKind kind;
    ToviHalUcpdCcLine line;
    uint32_t current_ma;
};

TEST_F(UsbPdWithSource, AttachReportsThePassiveCurrentOfTheLineAndDetachReports500) {
    const PassiveCase cases[] = {
        {sim::UsbSourceKind::Usb, ToviHalUcpdCcLine1, 500},
        {sim::UsbSourceKind::TypeC1500, ToviHalUcpdCcLine1, 1500},
        {sim::UsbSourceKind::TypeC3000, ToviHalUcpdCcLine2, 3000},
        {sim::UsbSourceKind::TypeC1500, ToviHalUcpdCcLine2, 1500},
    };
    // The engine reports 500 mA with nothing attached; each plug and each unplug adds one report,
    // so `expected` runs 2, 3, … up to 9 after four cases.
    host_clock_set_scale(20);
    start_engine();
    ASSERT_TRUE(wait_for_updates(1));
    EXPECT_EQ(updates(), (Updates{{5000, 500}})) << "nothing attached at start";
    size_t expected = 1;
    for(const PassiveCase& c : cases) {
        SCOPED_TRACE(sim::usb_source_kind_name(c.kind));
        sim::usb_source_plug(source(c.kind, c.line));
        ASSERT_TRUE(wait_for_updates(++expected));
        EXPECT_EQ(updates().back(), (test::Update{5000, c.current_ma}));
        EXPECT_EQ(capabilities().cc_line, c.line);
        EXPECT_EQ(capabilities().passive_mode_current, c.current_ma);
        EXPECT_EQ(capabilities().cap_number, 0);
        sim::usb_source_plug({});
        ASSERT_TRUE(wait_for_updates(++expected));
        EXPECT_EQ(updates().back(), (test::Update{5000, 500}));
        EXPECT_EQ(capabilities().cc_line, 0);
    }
    // Only the CC2 cases can produce this log line.
    EXPECT_NE(log_.text().find("CC change line:2 level:3"), std::string::npos);
}

// `requests` and `position` are as counted by the source model, not by the engine.
struct NegotiationCase {
    const char* name;
    std::vector<sim::pd::Offer> offers;
    Updates updates;   // after the one at start
    uint8_t position;  // the offer in force at the end
    uint32_t requests;
};

TEST_F(UsbPdWithSource, NegotiationEndsAtTheOfferTheServiceWants) {
    using sim::pd::fixed_offer;
    // Two 5 V offers end in a single contract update (5000, 2000) for offer 2 after one request;
    // the 5 A offer is reported and recorded as 3000 mA.
    const NegotiationCase cases[] = {
        {"5 V only: one request", {fixed_offer(5000, 3000)}, {{5000, 3000}}, 1, 1},
        {"5 V and 9 V: 9 V with its current",
         {fixed_offer(5000, 3000), fixed_offer(9000, 2000)},
         {{5000, 3000}, {9000, 2000}},
         2,
         2},
        {"two 5 V offers: the later",
         {fixed_offer(5000, 3000), fixed_offer(5000, 2000)},
         {{5000, 2000}},
         2,
         1},
        {"a 5 A offer counts as 3 A", {fixed_offer(5000, 5000)}, {{5000, 3000}}, 1, 1},
    };
    host_clock_set_scale(20);
    start_engine();
    ASSERT_TRUE(wait_for_updates(1));
    for(const NegotiationCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = updates().size();
        sim::usb_source_plug(source(sim::UsbSourceKind::Pd, ToviHalUcpdCcLine1, c.offers));
        // The attach itself (5 V, 3 A advertised), then the contracts.
        ASSERT_TRUE(wait_for_updates(before + 1 + c.updates.size()));
        Updates seen = updates();
        // The report right after `before` is the attach; only the ones after it are contracts.
        Updates contracts(seen.begin() + static_cast<long>(before) + 1, seen.end());
        EXPECT_EQ(seen[before], (test::Update{5000, 3000}));
        EXPECT_EQ(contracts, c.updates);
        ASSERT_TRUE(source_reaches([&](const sim::UsbSourceState& s) {
            return s.contract_position == c.position && s.requests == c.requests;
        }));
        EXPECT_EQ(capabilities().cap_id_current, c.position);
        EXPECT_EQ(capabilities().cap_number, c.offers.size());
        sim::UsbSourceState state = sim::usb_source_state();
        EXPECT_EQ(state.voltage_mv, c.updates.back().first);
        EXPECT_EQ(state.current_ma, c.updates.back().second);
        EXPECT_EQ(state.rejects, 0u);
        EXPECT_EQ(state.hard_resets_sent, 0u);
        sim::usb_source_plug({});
        // Waiting for the detach report keeps the next case's `before` aligned with the list.
        ASSERT_TRUE(wait_for_updates(before + 2 + c.updates.size()));
    }
    // After the last case, cap[0] holds the 5 A offer.
    EXPECT_EQ(capabilities().cap[0].current_max, 3000u) << "the 5 A offer, recorded as 3 A";
}

TEST_F(UsbPdWithSource, NineVoltsAreNotRequestedFromAFiveVoltOnlySource) {
    // Set before start_engine, which copies it, so the support loop never asks for 9 V by itself
    // here.
    service_asks_9v_ = false;
    sim::usb_source_plug(
        source(sim::UsbSourceKind::Pd, ToviHalUcpdCcLine2, {sim::pd::fixed_offer(5000, 3000)}));
    host_clock_set_scale(20);
    start_engine();
    // The 5 V contract reported (its PS_RDY handled) before asking again.
    ASSERT_TRUE(wait_for_updates(2));
    // 9 V from a 5 V-only source sends nothing; the 5 V, 1 A call then becomes the source's second
    // request and accept, giving a third report (5000, 1000).
    power_usb_pd_request_power(pd_, 9000, 0);
    power_usb_pd_request_power(pd_, 5000, 1000);
    // The second request goes out, so the first was handled: without a sound.
    ASSERT_TRUE(source_reaches([](const sim::UsbSourceState& s) { return s.accepts == 2; }));
    EXPECT_EQ(sim::usb_source_state().requests, 2u);
    ASSERT_TRUE(wait_for_updates(3));
    EXPECT_EQ(updates(), (Updates{{5000, 3000}, {5000, 3000}, {5000, 1000}}));
    EXPECT_NE(log_.text().find("Request fixed cap 1"), std::string::npos);
}

TEST_F(UsbPdWithSource, AProgrammableContractIsRenewedEveryTenSecondsWithoutNewReports) {
    sim::usb_source_plug(
        source(sim::UsbSourceKind::PdPps, ToviHalUcpdCcLine1,
               {sim::pd::fixed_offer(5000, 3000), sim::pd::programmable_offer(3300, 11000, 3000)}));
    host_clock_set_scale(25);
    start_engine();
    // At scale 25, the 40 s of device time in four renewals take about 1.6 s of real time.
    ASSERT_TRUE(wait_for_updates(3));
    // Four renewals: 40 s of the device's time, longer than the source's
    // 15 s time-out would allow without them.
    ASSERT_TRUE(
        source_reaches([](const sim::UsbSourceState& s) { return s.contract_renewals >= 4; }));
    // The renewals add no reports: still the attach, the 5 V contract and the 9 V one.
    EXPECT_EQ(updates(), (Updates{{5000, 3000}, {5000, 3000}, {9000, 3000}}));
    sim::UsbSourceState state = sim::usb_source_state();
    EXPECT_TRUE(state.contract_programmable);
    EXPECT_EQ(state.contract_position, 2);
    EXPECT_EQ(state.voltage_mv, 9000u);
    EXPECT_EQ(state.hard_resets_sent, 0u);
    EXPECT_NE(log_.text().find("Request PPS cap 2"), std::string::npos);
    PowerUsbPdCapability caps = capabilities();
    ASSERT_EQ(caps.cap_number, 2);
    EXPECT_FALSE(caps.cap[1].is_fixed);
    EXPECT_EQ(caps.cap[1].voltage_min, 3300u);
    EXPECT_EQ(caps.cap[1].voltage_max, 11000u);
    EXPECT_EQ(caps.cap_id_current, 2);
}

TEST_F(UsbPdWithSource, GetSinkCapIsAnsweredWithTheTwoSinkObjects) {
    sim::usb_source_plug(source(sim::UsbSourceKind::Pd));
    host_clock_set_scale(20);
    start_engine();
    ASSERT_TRUE(source_reaches([](const sim::UsbSourceState& s) {
        return s.voltage_mv == 9000 && std::string(s.phase) == "ready";
    }));
    ASSERT_TRUE(sim::usb_source_ask_sink_capabilities());
    ASSERT_TRUE(source_reaches([](const sim::UsbSourceState& s) { return !s.sink_pdos.empty(); }));
    // The two sink objects are compared as raw words.
    EXPECT_EQ(sim::usb_source_state().sink_pdos, (std::vector<uint32_t>{0x0401912C, 0x0402D12C}));
}

TEST_F(UsbPdWithSource, ASourceThatNeverAnswersEndsInThePassiveFallBack) {
    // A source that never answers on CC2: the engine sends three hard resets, logs each as HRST,
    // then falls back once to the line's Type-C current.
    sim::usb_source_plug(source(sim::UsbSourceKind::PdMute, ToviHalUcpdCcLine2));
    host_clock_set_scale(20);
    start_engine();
    ASSERT_TRUE(
        source_reaches([](const sim::UsbSourceState& s) { return s.hard_resets_sent == 3; }));
    ASSERT_TRUE(host::ucpd_wait_receiver(false, kPdWait));
    std::string log = log_.text();
    EXPECT_EQ(count_of(log, "HRST"), 3u);
    EXPECT_EQ(count_of(log, "Fallback to passive mode"), 1u);
    ASSERT_TRUE(wait_for_updates(2));
    EXPECT_EQ(updates().back(), (test::Update{5000, 3000})) << "the Type-C current of the line";
    EXPECT_EQ(capabilities().cap_number, 0);
    EXPECT_EQ(sim::usb_source_state().contract_position, 0);
}

}  // namespace
