#pragma once

// The intercom's life in pieces, for the service body and for tests, which
// run one link per test over a hub that outlives it (hubs are never freed).
// Firmware code outside the intercom uses intercom.h only.

#include "intercom.h"

#ifdef __cplusplus
extern "C" {
#endif

// Start-up up to the record: threads, port at 11,250,000 baud with RTS/CTS,
// callbacks, receive thread. The calling thread owns the event loop. A null
// hub makes the intercom its own.
Intercom* intercom_alloc(ToviPubSub* pubsub);

// Sync request and synchronisation until one succeeds, every 500 ms, at most
// `attempts` times (UINT32_MAX: no limit). True once synchronised.
bool intercom_initial_sync(Intercom* intercom, uint32_t attempts);

// Runs the event loop until intercom_stop. The owning thread only.
void intercom_run(Intercom* intercom);
void intercom_stop(Intercom* intercom);

// For tests: after the loop has returned, in the owning thread. Ends the
// receive thread, gives the port back and frees all but a borrowed hub.
void intercom_free(Intercom* intercom);

#ifdef __cplusplus
}
#endif
