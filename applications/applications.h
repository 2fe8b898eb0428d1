#pragma once

// The tables of everything the firmware runs: services, applications,
// commands and start hooks. Nothing is discovered at run time; adding a
// service or an application means adding a row. Each table is a constant
// array with a companion count.

#include <stddef.h>

#include "tovi/quintor.h"

#ifdef __cplusplus
extern "C" {
#endif

// Started by the Init thread, in table order.
extern const QuintorInternalApplication* const QUINTOR_SERVICES;
extern const size_t QUINTOR_SERVICES_COUNT;

// Searched by the loader in this order.
extern const QuintorInternalApplication* const QUINTOR_SETTINGS_APPS;
extern const size_t QUINTOR_SETTINGS_APPS_COUNT;
extern const QuintorInternalApplication* const QUINTOR_SYSTEM_APPS;
extern const size_t QUINTOR_SYSTEM_APPS_COUNT;
extern const QuintorInternalApplication* const QUINTOR_DEBUG_APPS;
extern const size_t QUINTOR_DEBUG_APPS_COUNT;
// Also the applications menu, in menu order.
extern const QuintorInternalApplication* const QUINTOR_APPS;
extern const size_t QUINTOR_APPS_COUNT;

// Registered by the command registry at its start.
extern const QuintorInternalCommandApplication* const QUINTOR_CLI_COMMANDS;
extern const size_t QUINTOR_CLI_COMMANDS_COUNT;

// Run by the loader at its start.
extern const QuintorInternalOnStartHook* const QUINTOR_ON_SYSTEM_START;
extern const size_t QUINTOR_ON_SYSTEM_START_COUNT;

// Started by the loader after the hooks when not empty.
extern const char QUINTOR_AUTORUN_APP_NAME[];

#ifdef __cplusplus
}
#endif
