#pragma once

// The message application: shows its argument text (the desktop passes the
// reason a start failed) on the front display until Back is pressed.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Message" row); `context` is the text or null.
int32_t message_app(void* context);

#ifdef __cplusplus
}
#endif
