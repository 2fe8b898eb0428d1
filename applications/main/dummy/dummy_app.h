#pragma once

// A placeholder application: shows its argument text ("Dummy" without one)
// on both displays until Back. The Status position of the mode switch starts
// it with "Status".

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Dummy" row); `context` is the text or null.
int32_t dummy_app(void* context);

#ifdef __cplusplus
}
#endif
