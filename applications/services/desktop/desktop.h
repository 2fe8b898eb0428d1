#pragma once

// The desktop service keeps the device always running an application: the
// default one of the mode switch's position, another one when some part of
// the system asks for it, and the switch's default again whenever the
// running one ends. While a switch is in progress it dims the front
// display. Record "desktop"; thread "DesktopSrv".

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_DESKTOP "desktop"

typedef struct Desktop Desktop;

// Queues a request to replace the running application with `name`
// (required) and `args` (null or empty: none) and returns at once; false,
// dropping the request, when three requests already wait.
bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args);
// While pinned, movements of the mode switch are ignored.
void desktop_pin_current_app(Desktop* desktop, bool pin);

// Service thread body (the "DesktopSrv" row of the service table).
int32_t desktop_srv(void* context);

#ifdef __cplusplus
}
#endif
