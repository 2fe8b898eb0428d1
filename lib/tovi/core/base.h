#pragma once

// Types shared by every module of the core runtime: the status of waiting
// operations, the timeout convention and the flag options and error values.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviStatusOk = 0,
    ToviStatusError = -1,
    ToviStatusErrorTimeout = -2,
    ToviStatusErrorResource = -3,
    ToviStatusErrorParameter = -4,
    ToviStatusErrorNoMemory = -5,
    ToviStatusErrorISR = -6,
    ToviStatusReserved = 0x7FFFFFFF,
} ToviStatus;

// Timeouts are kernel ticks of one millisecond; 0 never waits.
typedef uint32_t ToviWait;
#define ToviWaitForever ((ToviWait)0xFFFFFFFFU)

// Options of thread-flag and event-flag waits.
typedef enum {
    ToviFlagWaitAny = 0x0,
    ToviFlagWaitAll = 0x1,
    ToviFlagNoClear = 0x2,
} ToviFlag;

// Flag results with bit 31 set are errors: the ToviStatus values read as unsigned.
#define ToviFlagError 0x80000000U
#define ToviFlagErrorUnknown 0xFFFFFFFFU
#define ToviFlagErrorTimeout 0xFFFFFFFEU
#define ToviFlagErrorResource 0xFFFFFFFDU
#define ToviFlagErrorParameter 0xFFFFFFFCU
#define ToviFlagErrorISR 0xFFFFFFFAU

#ifdef __cplusplus
}
#endif
