#pragma once

// Records: the process-wide registry in which services publish their objects
// by name. An open waits until the record is created; records are counted
// and can only be destroyed when nobody holds them. Names are constant
// texts: the pointer is kept, compared by content.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Once, at core start-up.
void tovi_record_init(void);

// True when the name has an entry: created, or awaited by an opener.
bool tovi_record_exists(const char* name);
// Publishes `data` (may be null: a readiness marker). A second create of the
// same name stops the system.
void tovi_record_create(const char* name, void* data);
// Waits without limit until the record is created; counts one holder.
void* tovi_record_open(const char* name);
// Drops one holder; a name without entry stops the system.
void tovi_record_close(const char* name);
// Removes the record when nobody holds it (true); otherwise changes nothing
// (false). A name without entry stops the system.
bool tovi_record_destroy(const char* name);

#ifdef __cplusplus
}
#endif
