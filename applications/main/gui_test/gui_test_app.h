#pragma once

// The GUI test: pages turned with Up and Down showing the themes' widgets,
// the fonts of both themes and a marker on every layer's root.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t gui_test_app(void* args);

#ifdef __cplusplus
}
#endif
