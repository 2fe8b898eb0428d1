#pragma once

// The model of one USART of the simulated board: its configuration, the
// receive register, the DMA ring, the transmitter's line time, and the host
// thread (the port's "engine") that moves bytes between the line's wire and
// the port and raises the port's interrupts.
//
// Lock order: the interrupt lock (HostIsrScope, masked sections) before the
// port's lock. The engine never holds the port's lock while it enters
// interrupt context, and callbacks are read inside it, so that a port taken
// down with interrupts masked never sees a late callback.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_clock.h"
#include "serial_wire.h"
#include "tovi_hal_serial.h"

struct ToviHalSerialHandle {
    ToviHalSerialId id;
};

namespace host {

using SerialClock = RealClock;

// Line time of characters, each a start bit, data, parity and stop bits,
// at the kernel clock's speed when it was taken. Never rounded down: nothing
// crosses the line faster than it could.
class SerialLineTime {
public:
    // A line without line time (pacing off).
    SerialLineTime() = default;
    explicit SerialLineTime(double character_ns) : character_ns_(character_ns) {}

    SerialClock::duration of(size_t characters) const;
    // Whole characters that cross within `span`.
    size_t within(SerialClock::duration span) const;

private:
    double character_ns_ = 0;
};

struct SerialLineConfig {
    uint32_t baud = 115200;
    ToviHalSerialConfigDataBits data_bits = ToviHalSerialConfigDataBits8;
    ToviHalSerialConfigParity parity = ToviHalSerialConfigParityNone;
    ToviHalSerialConfigStopBits stop_bits = ToviHalSerialConfigStopBits1;
    // Off: bytes cross the line without line time (for benchmarks); kept
    // across init.
    bool paced = true;

    SerialLineTime line_time() const;
};

class SerialPort {
public:
    explicit SerialPort(ToviHalSerialId id);
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    ToviHalSerialHandle* handle() { return &handle_; }

    // The firmware's side (tovi_hal_serial.h).
    void init(uint32_t baud);
    void deinit();
    void set_config(ToviHalSerialConfigDataBits data_bits,
                    ToviHalSerialConfigParity parity,
                    ToviHalSerialConfigStopBits stop_bits);
    void set_baud_rate(uint32_t baud);
    void set_paced(bool paced);
    uint32_t baud_rate();
    bool auto_baud_rate(uint32_t timeout_us);
    void set_flow_control(ToviHalSerialHwFlowControl mode);
    void set_callbacks(ToviHalSerialTxCallback tx, ToviHalSerialRxCallback rx, void* context);
    size_t tx(std::span<const uint8_t> data, uint32_t timeout_ms);
    bool tx_wait_complete(uint32_t timeout_ms);
    bool rx_available();
    uint8_t rx();
    void async_rx_start(bool report_errors);
    void async_rx_stop();
    void dma_tx(std::span<const uint8_t> data);
    void dma_rx_start(std::span<uint8_t> ring);
    void dma_rx_stop();
    size_t dma_rx_position();
    size_t dma_rx_available();
    void dma_rx_consume(size_t count);
    void clear(ToviHalSerialDirection direction);
    void suspend();
    void resume();

    // The world's side (host_serial.h). Attachments stack: the newest is the
    // line's wire, the ones before it wait under it, and under them all lies
    // the board's own wire (standard output for the log port, nothing for the
    // others). The token names the attachment for its detach.
    uint64_t attach(std::unique_ptr<SerialWire> wire);
    // Ends the attachment `token` wherever it is in the stack, or the newest
    // with 0; nothing if it has ended already. When the newest ends, the one
    // before it is the line's wire again if its far end is still there; the
    // ones whose far end is gone end too.
    void detach(uint64_t token);

    struct Status {
        bool initialized;
        uint32_t baud;
        std::string attachment;
    };
    Status status();

private:
    enum class RxMode { Register, Interrupt, Dma };

    // What the engine needs from the port for one round.
    struct EngineView {
        std::shared_ptr<SerialWire> wire;
        uint64_t wire_token;
        SerialLineTime time;
        bool rts;
        size_t room;  // bytes the receiver takes now
    };
    // How much earlier than a moment the engine asks to be woken for it. A
    // host's timed wake-up comes late: on a virtual machine by tens of
    // microseconds, the time to get an idle processor going again. A frame
    // of the intercom lasts 0.9 ms, and every microsecond late is line time
    // lost, so the engine learns a low quantile of its lateness and asks for
    // that much earlier. Most wake-ups still come after the moment; one that
    // comes before it sleeps the rest, asking for the moment itself, so
    // nothing happens before it is due.
    class WakeLead {
    public:
        SerialClock::time_point ask(SerialClock::time_point due, SerialClock::time_point now) const;
        // A timed wake-up asked for `asked` came at `woke`.
        void learn(SerialClock::time_point asked, SerialClock::time_point woke);

    private:
        SerialClock::duration lead_{};
    };
    // The engine's own bookkeeping of the line towards the port.
    struct Incoming {
        SerialClock::time_point lands_at;
        uint8_t byte;
    };
    struct EngineState {
        std::deque<Incoming> in_flight;
        SerialClock::time_point line_free_at{};
        SerialClock::time_point last_landed{};
        bool idle_pending = false;
        uint64_t wire_token = 0;
        bool wire_ended = false;
        WakeLead lead;
    };
    struct DmaTx {
        std::span<const uint8_t> data;
        uint64_t serial;  // tells a transfer from the one started after it
        size_t sent;
        SerialClock::time_point line_at;  // where the next slice starts on the line
        bool held;                        // by the peer (CTS)
    };

    static void check_baud(uint32_t baud);
    void require_running();
    bool receiving_locked() const;
    size_t room_locked() const;
    void reset_port_locked(bool initialized);
    void reset_reception_locked();
    void wake_engine();
    void ensure_engine();
    std::shared_ptr<SerialWire> board_wire() const;
    void select_wire_locked();
    bool wait_writable(SerialWire& wire, std::optional<SerialClock::time_point> deadline);

    void run_engine();
    EngineView view();
    static bool reads_wire(const EngineState& state, const EngineView& line);
    void take_from_wire(EngineState& state, const EngineView& line);
    void land_due(EngineState& state);
    void land(std::span<const uint8_t> bytes);
    void raise_idle();
    // The next moment the transmission needs the engine, if any;
    // `wants_writable` when it waits for the peer instead.
    std::optional<SerialClock::time_point> pump_dma_tx(bool& wants_writable);
    void complete_dma_tx();
    void wait(EngineState& state,
              const EngineView& line,
              std::optional<SerialClock::time_point> dma_at,
              bool dma_wants_writable);

    const ToviHalSerialId id_;
    const int32_t interrupt_;  // the exception number its handlers run under
    ToviHalSerialHandle handle_;
    int wake_fd_ = -1;     // the engine's doorbell
    int tx_wake_fd_ = -1;  // a transmitter waiting for the peer, on a new wire

    std::once_flag engine_started_;

    std::mutex lock_;
    std::condition_variable tx_done_;
    std::condition_variable tx_turn_;
    bool transmitting_ = false;  // a polled transmission runs
    bool initialized_ = false;
    bool suspended_ = false;
    SerialLineConfig config_;
    bool rts_ = false;
    bool cts_ = false;
    ToviHalSerialTxCallback tx_callback_ = nullptr;
    ToviHalSerialRxCallback rx_callback_ = nullptr;
    void* context_ = nullptr;
    RxMode rx_mode_ = RxMode::Register;
    bool report_errors_ = false;
    std::deque<uint8_t> register_;
    std::span<uint8_t> ring_;
    size_t ring_position_ = 0;
    size_t ring_unread_ = 0;
    std::optional<DmaTx> dma_tx_;
    uint64_t dma_tx_serial_ = 0;
    SerialClock::time_point tx_line_free_at_{};
    struct Attachment {
        uint64_t token;
        std::shared_ptr<SerialWire> wire;
    };
    std::vector<Attachment> attachments_;  // the oldest first
    uint64_t last_token_ = 0;
    // The line's wire: the newest attachment's, or the board's own (token 0).
    std::shared_ptr<SerialWire> wire_;
    uint64_t wire_token_ = 0;
    bool engine_wants_room_ = false;
};

// The six ports, made on first use and never destroyed (their engines run
// until the process ends).
SerialPort& serial_port(ToviHalSerialId id);

}  // namespace host
