// The engine's side of the UCPD controller: set-up, the interrupt handler
// (which queues events and acknowledges messages with GoodCRC at once, as
// the source expects within a millisecond), and transmission.

#include <cstring>

#include "power_usb_pd_i.h"
#include "power_usb_pd_protocol.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_ucpd.h"

namespace usb_pd {
namespace {

// The interrupt handler turns controller events into PdMessage records on message_queue and
// re-arms the receive DMA into rx_msg after every received message. tx_idle_sem guards tx_buf:
// send_data takes it and waits, the handler takes it for a GoodCRC without waiting, and the
// TxMessageSent event gives it back. link_init registers the handler and takes the two DMA
// channels that link_deinit frees. The casts between the engine's and the HAL's level and
// ordered-set enums rely on matching numbering, checked here at the top value of each.
static_assert(static_cast<int>(PdCClineLevel3000ma) == ToviHalUcpdCcLevel3000ma);
static_assert(static_cast<int>(PdOrdSetSOPext2) == ToviHalUcpdOrderedSetSopExt2);

// A timeout of 0 lets this run in the interrupt handler.
void put_from_isr(PowerUsbPd* pd, const PdMessage& message) {
    // Dropped when the queue is full: the source retries.
    (void)tovi_message_queue_put(pd->message_queue, &message, 0);
}

// Builds and starts a message; the caller holds tx_idle_sem.
void transmit(PowerUsbPd* pd, const Header& header, const uint32_t* objects, size_t count) {
    // The header goes out low byte first, the order header_read expects on receive.
    uint16_t raw = header_pack(header);
    pd->tx_buf[0] = static_cast<uint8_t>(raw);
    pd->tx_buf[1] = static_cast<uint8_t>(raw >> 8);
    for(size_t i = 0; i < count; i++) {
        // Object i starts after the 2-byte header, at byte 2 + 4·i (object 1 at byte 6), least
        // significant byte first.
        uint8_t* at = pd->tx_buf + kHeaderBytes + i * kObjectBytes;
        for(size_t byte = 0; byte < kObjectBytes; byte++)
            at[byte] = static_cast<uint8_t>(objects[i] >> (8 * byte));
    }
    // For example, a request with one object is 6 bytes and a control message is 2.
    pd->tx_len = kHeaderBytes + count * kObjectBytes;
    pd->tx_ord_set = PdOrdSetSOP0;
    tovi_hal_ucpd_tx_start(ToviHalUcpdOrderedSetSop, pd->tx_buf, pd->tx_len);
}

// Header of a message this sink sends: data role UFP, power role sink.
Header sink_header(PowerUsbPd* pd, uint8_t type, uint8_t message_id, size_t count) {
    Header header;
    header.type = type;
    // The source's revision is echoed back: on_message_end stores it, and link_attach resets it to
    // 3.0. The data and power role bits keep Header's false defaults, meaning UFP and sink.
    header.revision = static_cast<PdRevision>(pd->src_rev_id.load());
    header.message_id = message_id;
    header.object_count = static_cast<uint8_t>(count);
    return header;
}

void arm_receiver(PowerUsbPd* pd) {
    // Zeroing keeps a short message from carrying bytes left over from the previous one.
    memset(pd->rx_msg.rx_done.data, 0, sizeof(pd->rx_msg.rx_done.data));
    tovi_hal_ucpd_rx_dma_start(pd->rx_msg.rx_done.data, sizeof(pd->rx_msg.rx_done.data));
}

void on_typec(PowerUsbPd* pd) {
    ToviHalUcpdCcLevel cc1;
    ToviHalUcpdCcLevel cc2;
    tovi_hal_ucpd_get_cc_levels(&cc1, &cc2);
    // Sampled again at the next poll, so a bouncing plug costs at most two
    // events a second.
    tovi_hal_ucpd_typec_disable();
    // Packs both levels into one byte. For example, CC1 at 3000 mA (3) and CC2 open (0) give
    // 0b1100 = 12. An unchanged pair queues nothing, so only changes reach the engine.
    auto combined = static_cast<uint8_t>((cc1 << 2) | cc2);
    if(combined == pd->cc_irq_last) return;
    pd->cc_irq_last = combined;
    PdMessage message{};
    message.event = PdEventIdCCState;
    message.cc_state.cc1 = static_cast<PdCClineLevel>(cc1);
    message.cc_state.cc2 = static_cast<PdCClineLevel>(cc2);
    put_from_isr(pd, message);
}

void on_message_end(PowerUsbPd* pd, bool error) {
    (void)tovi_hal_ucpd_rx_dma_stop();
    if(error) {
        PdMessage message{};
        message.event = PdEventIdRxError;
        put_from_isr(pd, message);
    } else {
        // rx_msg is both the DMA target and the record handed to the queue, so its event and
        // ordered set are filled in place.
        pd->rx_msg.event = PdEventIdRxDone;
        pd->rx_msg.rx_done.ord_set_type = pd->rx_irq_ord_set;
        Header header = header_read(pd->rx_msg.rx_done.data);
        bool queued = tovi_message_queue_put(pd->message_queue, &pd->rx_msg, 0) == ToviStatusOk;
        // Only a message that made it onto the queue is acknowledged. A dropped one gets no
        // GoodCRC, so the source sends it again.
        if(queued && needs_good_crc(pd->rx_irq_ord_set, header)) {
            // Stored before the GoodCRC is built, so the acknowledgement carries the source's
            // revision.
            pd->src_rev_id = header.revision;
            // Without the transmitter free the acknowledgement is not sent;
            // the source retries and the retry is recognised by its id.
            if(tovi_semaphore_acquire(pd->tx_idle_sem, 0) == ToviStatusOk) {
                // The GoodCRC repeats the received message's id and has no data objects.
                transmit(pd, sink_header(pd, PdMsgGoodCrc, header.message_id, 0), nullptr, 0);
            }
        }
    }
    // Re-armed only after the record was put on the queue, because arm_receiver clears the same
    // buffer.
    arm_receiver(pd);
}

void on_interrupt(uint32_t events, void* context) {
    auto* pd = static_cast<PowerUsbPd*>(context);
    // The controller can report several events in one call, so each bit is tested on its own.
    if(events & (ToviHalUcpdEventTypeCCc1 | ToviHalUcpdEventTypeCCc2)) on_typec(pd);
    // Before a new message: its GoodCRC needs the transmitter.
    if(events & ToviHalUcpdEventTxMessageSent) (void)tovi_semaphore_release(pd->tx_idle_sem);
    if(events & ToviHalUcpdEventRxOrderedSet) {
        // Latched here because the message end that reads it can come in a later interrupt.
        pd->rx_irq_ord_set = static_cast<PdOrdSet>(tovi_hal_ucpd_get_rx_ordered_set());
    }
    if(events & ToviHalUcpdEventRxMessageEnd) {
        on_message_end(pd, (events & ToviHalUcpdEventRxError) != 0);
    }
    if(events & ToviHalUcpdEventRxHardReset) {
        PdMessage message{};
        message.event = PdEventIdHrst;
        put_from_isr(pd, message);
    }
}

}  // namespace

void link_init(PowerUsbPd* pd) {
    // A failed channel allocation stops the system through tovi_check.
    tovi_check(tovi_hal_dma_allocate_gpdma_channel(&pd->rx_dma_ch));
    tovi_check(tovi_hal_dma_allocate_gpdma_channel(&pd->tx_dma_ch));
    tovi_hal_ucpd_init(pd->rx_dma_ch, pd->tx_dma_ch);
    // The engine record becomes the handler's context.
    tovi_hal_ucpd_set_callback(on_interrupt, pd);
}

void link_deinit(PowerUsbPd* pd) {
    tovi_hal_ucpd_deinit();
    tovi_hal_dma_free_gpdma_channel(pd->rx_dma_ch);
    tovi_hal_dma_free_gpdma_channel(pd->tx_dma_ch);
}

void link_attach(PowerUsbPd* pd) {
    tovi_hal_ucpd_set_cc_line(static_cast<ToviHalUcpdCcLine>(pd->cc_line));
    // A new attach starts message ids afresh and forgets the last received id, so the first
    // message from the source is not taken for a retry.
    pd->tx_msg_id = 0;
    pd->rx_last_msg_id.reset();
    // src_rev_id and rx_msg are also written by the interrupt handler, so they are reset with
    // interrupts masked.
    TOVI_CRITICAL_ENTER();
    pd->src_rev_id = PdRevision30;
    arm_receiver(pd);
    TOVI_CRITICAL_EXIT();
    tovi_hal_ucpd_message_interrupts_enable();
}

void link_detach(PowerUsbPd*) {
    tovi_hal_ucpd_rx_disable();
    (void)tovi_hal_ucpd_rx_dma_stop();
    tovi_hal_ucpd_message_interrupts_disable();
}

void link_send_hard_reset() {
    tovi_hal_ucpd_tx_hard_reset();
}

void link_rx_enable() {
    tovi_hal_ucpd_rx_enable();
}

void link_typec_enable() {
    tovi_hal_ucpd_typec_enable();
}

void link_typec_disable() {
    tovi_hal_ucpd_typec_disable();
}

void link_read_levels(PdCClineLevel& cc1, PdCClineLevel& cc2) {
    ToviHalUcpdCcLevel level1;
    ToviHalUcpdCcLevel level2;
    tovi_hal_ucpd_get_cc_levels(&level1, &level2);
    cc1 = static_cast<PdCClineLevel>(level1);
    cc2 = static_cast<PdCClineLevel>(level2);
}

void send_control(PowerUsbPd* pd, uint8_t type) {
    send_data(pd, type, nullptr, 0);
}

void send_data(PowerUsbPd* pd, uint8_t type, const uint32_t* objects, size_t count) {
    // At most 7 objects fit the 3-bit object_count and tx_buf: 2 + 7·4 = 30 of its 32 bytes.
    tovi_check(count <= POWER_USB_PD_CAP_MAX);
    // The id is not advanced here; only a received GoodCRC advances tx_msg_id.
    tovi_check(tovi_semaphore_acquire(pd->tx_idle_sem, ToviWaitForever) == ToviStatusOk);
    transmit(pd, sink_header(pd, type, pd->tx_msg_id, count), objects, count);
}

}  // namespace usb_pd
