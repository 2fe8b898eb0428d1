#pragma once

// The USB Power Delivery sink (revision 3.0) of the USB-C port: attach
// detection on the CC lines, Source_Capabilities, requests for fixed and
// programmable supplies, Sink_Capabilities, keep-alive of programmable
// contracts, and the fall-back to the passive USB-C current after repeated
// hard resets. Every change of the input contract goes to the power service
// (power_on_usb_pd_update on the record "power").
//
// The engine has no thread: its events arrive on its message queue, which
// the owner's event loop subscribes with power_usb_pd_msg_handler, so every
// event is handled in that loop's thread. Its interrupt handler and timers
// only queue events, but for the GoodCRC the handler sends itself.

#include <stdbool.h>
#include <stdint.h>

#include "tovi/core/message_queue.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    PdEventIdCCState = 0,
    PdEventIdRxDone = 1,
    PdEventIdRxError = 2,
    PdEventIdHrst = 3,
    PdEventIdCCPoll = 4,
    PdEventIdStart = 5,
    PdEventIdRequest = 6,
    PdEventIdPpsKeepAlive = 7,
    PdEventIdCount = 8,
} PdEventId;

// The Type-C voltage state of a CC line.
typedef enum {
    PdCClineLevelNC = 0,
    PdCClineLevelUsb500ma = 1,
    PdCClineLevel1500ma = 2,
    PdCClineLevel3000ma = 3,
} PdCClineLevel;

typedef enum {
    PdOrdSetSOP0 = 0,
    PdOrdSetSOP1 = 1,
    PdOrdSetSOP2 = 2,
    PdOrdSetSOP1Debug = 3,
    PdOrdSetSOP2Debug = 4,
    PdOrdSetCableReset = 5,
    PdOrdSetSOPext1 = 6,
    PdOrdSetSOPext2 = 7,
} PdOrdSet;

typedef enum {
    PdRevision10 = 0,
    PdRevision20 = 1,
    PdRevision30 = 2,
} PdRevision;

// Control messages (no data objects).
typedef enum {
    PdMsgGoodCrc = 1,
    PdMsgGotoMin = 2,
    PdMsgAccept = 3,
    PdMsgReject = 4,
    PdMsgPing = 5,
    PdMsgPsRdy = 6,
    PdMsgGetSourceCaps = 7,
    PdMsgGetSinkCaps = 8,
    PdMsgDrSwap = 9,
    PdMsgPrSwap = 10,
    PdMsgVconnSwap = 11,
    PdMsgWait = 12,
    PdMsgSoftReset = 13,
    PdMsgDataReset = 14,
    PdMsgDataResetComplete = 15,
    PdMsgNotSupported = 16,
    PdMsgGetSourceCapsExtended = 17,
    PdMsgGetStatus = 18,
    PdMsgFrSwap = 19,
    PdMsgGetPpsStatus = 20,
    PdMsgGetCountryCodes = 21,
    PdMsgGetSinkCapsExtended = 22,
    PdMsgGetSourceInfo = 23,
    PdMsgGetRevision = 24,
} PdControlMsg;

// Data messages (one or more data objects).
typedef enum {
    PdMsgSourceCaps = 1,
    PdMsgRequest = 2,
    PdMsgBist = 3,
    PdMsgSinkCaps = 4,
    PdMsgBatteryStatus = 5,
    PdMsgAlert = 6,
    PdMsgGetCountryInfo = 7,
    PdMsgEnterUsb = 8,
    PdMsgEprRequest = 9,
    PdMsgEprMode = 10,
    PdMsgSourceInfo = 11,
    PdMsgRevision = 12,
    PdMsgVendor = 15,
} PdDataMsg;

// One event on the engine's queue.
typedef struct {
    PdEventId event;
    union {
        struct {
            PdCClineLevel cc1;
            PdCClineLevel cc2;
        } cc_state;
        struct {
            PdOrdSet ord_set_type;
            uint8_t data[32];  // header (little-endian), then the data objects
        } rx_done;
        struct {
            uint32_t voltage_mv;
            uint32_t current_ma;
        } request_power;
    };
} PdMessage;

#define POWER_USB_PD_CAP_MAX 7

// One offer of the source, as the engine understood it.
typedef struct {
    uint32_t voltage_min;  // mV
    uint32_t voltage_max;  // mV (the same as the minimum for a fixed supply)
    uint32_t current_max;  // mA
    uint8_t pdo_id;        // 1-based position in the source's message
    bool is_fixed;         // otherwise a programmable supply
} PowerUsbPdCap;

typedef struct {
    uint32_t passive_mode_current;  // mA the Type-C advertisement allows
    uint8_t cap_number;
    uint8_t cc_line;         // 0 none, 1 CC1, 2 CC2
    uint8_t cap_id_current;  // position of the accepted offer, 0 for none
    PowerUsbPdCap cap[POWER_USB_PD_CAP_MAX];
} PowerUsbPdCapability;

typedef struct PowerUsbPd PowerUsbPd;

// Creates the engine, not started, and stores its queue in `queue` for the
// owner's event loop to subscribe. Not from interrupts.
PowerUsbPd* power_usb_pd_alloc(ToviMessageQueue** queue);
// Stops the engine and frees it. Its queue must no longer be watched by an
// event loop (else the system stops). Not from interrupts.
void power_usb_pd_free(PowerUsbPd* usb_pd);

// Queues the start: the controller is set up and the attached line, if any,
// is told to negotiate anew. A second start stops the system.
void power_usb_pd_start(PowerUsbPd* usb_pd);

// Queues a request for `voltage_mv` with at least `current_ma` (0: the
// largest current of the chosen offer). The last fixed offer of that voltage
// is chosen, else the last programmable one that spans it; without one
// nothing is sent and the contract in force stays. Any thread.
void power_usb_pd_request_power(PowerUsbPd* usb_pd, uint32_t voltage_mv, uint32_t current_ma);

// Copies the source's offers and the state of the contract. Any thread.
void power_usb_pd_get_capabilities(PowerUsbPd* usb_pd, PowerUsbPdCapability* capability);

// The queue's event-loop callback (`object` the queue, `context` the
// engine): handles one event.
void power_usb_pd_msg_handler(void* object, void* context);

#ifdef __cplusplus
}
#endif
