// The C library's assertion failures stop the firmware like a failed check,
// with the failed expression as the crash message.

#include "tovi/core/check.h"

extern "C" [[noreturn]] void __wrap___assert_fail(const char* expression,
                                                  const char* file,
                                                  unsigned int line,
                                                  const char* function) {
    (void)file;
    (void)line;
    (void)function;
    tovi_crash(expression);
}
