#pragma once

// Stop-the-system checks. A broken invariant is never returned to the caller:
// the system writes a crash report to the log outputs and halts.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Small codes accepted in place of a message text.
#define TOVI_CHECK_MESSAGE_FATAL ((const char*)0)   // "Fatal Error"
#define TOVI_CHECK_MESSAGE_ASSERT ((const char*)1)  // "tovi_assert failed"
#define TOVI_CHECK_MESSAGE_CHECK ((const char*)2)   // "tovi_check failed"

// Text and registers of the last crash, kept for a debugger.
extern const char* __tovi_check_message;
extern uintptr_t __tovi_check_registers[13];

// Writes the crash report and halts. Any context, including interrupts and a
// thread that holds the log lock. Never returns.
__attribute__((noreturn)) void tovi_crash(const char* message);

// Called in the middle of the crash report. Replaceable: the built-in one
// prints "No additional crash handler defined.".
void tovi_crash_handler(void);

#define tovi_check(condition)                     \
    do {                                          \
        if(__builtin_expect(!(condition), 0)) {   \
            tovi_crash(TOVI_CHECK_MESSAGE_CHECK); \
        }                                         \
    } while(0)

#define tovi_assert(condition)                     \
    do {                                           \
        if(__builtin_expect(!(condition), 0)) {    \
            tovi_crash(TOVI_CHECK_MESSAGE_ASSERT); \
        }                                          \
    } while(0)

#ifdef __cplusplus
}
#endif
