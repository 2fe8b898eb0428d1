#include "tovi_hal_os.h"

#include "tovi/core/log.h"

extern "C" void tovi_hal_os_init(void) {
    // The host kernel keeps its own tick and idle: nothing to hook up.
    TOVI_LOG_I("ToviHalOs", "Init OK");
}
