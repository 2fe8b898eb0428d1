#pragma once

// The engine's record, shared by its event handling (power_usb_pd.cpp) and
// its link to the controller (power_usb_pd_link.cpp).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "power_usb_pd.h"
#include "tovi/core/mutex.h"
#include "tovi/core/thread.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/timer.h"
#include "tovi_hal_dma.h"

struct PowerUsbPd {
    ToviMessageQueue* message_queue = nullptr;
    // The thread that handles the events (the owner's loop): it must never
    // wait for room on the queue it drains.
    std::atomic<ToviThread*> handler_thread = nullptr;
    ToviTimer* cc_poll_timer = nullptr;
    ToviTimer* pps_keep_alive_timer = nullptr;
    ToviSemaphore* tx_idle_sem = nullptr;  // held while a message is being transmitted
    ToviMutex* cap_mutex = nullptr;
    PowerUsbPdCapability caps{};  // under cap_mutex

    uint8_t req_cap_id = 0;
    uint32_t req_voltage = 0;
    uint32_t req_current = 0;

    ToviHalDmaChannel rx_dma_ch = 0;
    ToviHalDmaChannel tx_dma_ch = 0;

    uint8_t cc_line = 0;
    PdCClineLevel cc_line_level = PdCClineLevelNC;

    // Interrupt side: written by the handler, or by the loop's thread with
    // interrupts masked.
    uint8_t cc_irq_last = 0;  // CC1 level in bits 3:2, CC2 in bits 1:0
    PdMessage rx_msg{};       // the receive DMA's target
    PdOrdSet rx_irq_ord_set = PdOrdSetSOP0;
    std::atomic<uint8_t> src_rev_id{PdRevision30};

    // The message being sent; owned by whoever holds tx_idle_sem.
    uint8_t tx_buf[32]{};
    size_t tx_len = 0;
    PdOrdSet tx_ord_set = PdOrdSetSOP0;

    uint8_t tx_msg_id = 0;  // 3-bit counter, advanced by each GoodCRC received
    // The id of the last message taken from the source, so that a retry of
    // it (our GoodCRC got lost or came late) is not handled twice.
    std::optional<uint8_t> rx_last_msg_id;

    uint8_t hrst_count = 0;
    bool started = false;
    bool pps_keep_alive = false;
    std::atomic<bool> start_queued{false};
};

namespace usb_pd {

// The controller: set-up, the attached line on or off, hard reset.
void link_init(PowerUsbPd* pd);
void link_deinit(PowerUsbPd* pd);
void link_attach(PowerUsbPd* pd);
void link_detach(PowerUsbPd* pd);
void link_send_hard_reset();
void link_rx_enable();
void link_typec_enable();
void link_typec_disable();
// Reads both lines' levels.
void link_read_levels(PdCClineLevel& cc1, PdCClineLevel& cc2);

// Sends a control message, or a data message with `count` objects, with the
// SOP ordered set; waits for the transmitter without limit.
void send_control(PowerUsbPd* pd, uint8_t type);
void send_data(PowerUsbPd* pd, uint8_t type, const uint32_t* objects, size_t count);

}  // namespace usb_pd
