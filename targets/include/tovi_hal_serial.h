#pragma once

// The serial ports.

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviHalSerialIdUsart1 = 0,
    ToviHalSerialIdUsart2 = 1,
    ToviHalSerialIdUsart3 = 2,
    ToviHalSerialIdUart4 = 3,
    ToviHalSerialIdUart5 = 4,
    ToviHalSerialIdUsart6 = 5,  // the log and debug port
    ToviHalSerialIdMax = 6,     // also: no port
} ToviHalSerialId;

#ifdef __cplusplus
}
#endif
