#pragma once

// Settings files of one level of keys in JSON. A missing or malformed file
// reads as empty and each key as its default; changed or defaulted keys are
// written back when the configuration is freed.

#include <stdint.h>

#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct JsonConfig JsonConfig;

typedef enum {
    JsonConfigStatusOk = 0,
    // The file or key was not there (or not usable) and defaults stand in.
    JsonConfigStatusMissing = 1,
    JsonConfigStatusError = 2,
} JsonConfigStatus;

JsonConfig* json_config_alloc(void);
// Creates the file when it is missing. A second open stops the system.
JsonConfigStatus json_config_open(JsonConfig* cfg, const char* path);
// Writes pending changes, then frees.
JsonConfigStatus json_config_free(JsonConfig* cfg);

// A key of the wrong type counts as missing; a given default is then stored
// and returned.
JsonConfigStatus json_config_read_int(JsonConfig* cfg,
                                      const char* key,
                                      int32_t* value,
                                      const int32_t* default_value);
JsonConfigStatus json_config_read_number(JsonConfig* cfg,
                                         const char* key,
                                         float* value,
                                         const float* default_value);
JsonConfigStatus json_config_read_str(JsonConfig* cfg,
                                      const char* key,
                                      ToviString* value,
                                      const char* default_value);
JsonConfigStatus json_config_write_int(JsonConfig* cfg, const char* key, int32_t value);
JsonConfigStatus json_config_write_number(JsonConfig* cfg, const char* key, float value);
JsonConfigStatus json_config_write_str(JsonConfig* cfg, const char* key, const char* value);

// Open, read or write one key, free.
JsonConfigStatus json_config_read_single_int(const char* path,
                                             const char* key,
                                             int32_t* value,
                                             const int32_t* default_value);
JsonConfigStatus json_config_read_single_number(const char* path,
                                                const char* key,
                                                float* value,
                                                const float* default_value);
JsonConfigStatus json_config_write_single_int(const char* path, const char* key, int32_t value);
JsonConfigStatus json_config_write_single_number(const char* path, const char* key, float value);
JsonConfigStatus json_config_write_single_str(const char* path, const char* key, const char* value);

#ifdef __cplusplus
}
#endif
