#pragma once

// The applications menu: every row of the applications table, in table
// order, as a list on each display. Choosing one asks the desktop to switch
// to it.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "AppsMenu" row).
int32_t apps_menu_app(void* context);

#ifdef __cplusplus
}
#endif
