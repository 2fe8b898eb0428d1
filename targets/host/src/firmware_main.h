#pragma once

// The firmware's reset entry on the host, called by the simulator's process
// entry once the board is set up (data folder, clock scale).

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((noreturn)) void firmware_main(void);

#ifdef __cplusplus
}
#endif
