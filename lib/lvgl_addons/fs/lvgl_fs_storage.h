#pragma once

// LVGL's file system over the storage service: a driver on drive 'C', also
// LVGL's default drive, so that "C:/ext/a.bin" and "/ext/a.bin" both reach
// the storage path "/ext/a.bin".

#ifdef __cplusplus
extern "C" {
#endif

// Opens the storage record (waiting for the service) and keeps it, then
// registers the driver, without a cache. Call it after lv_init, and again
// after each lv_deinit.
void lvgl_fs_storage_init(void);

#ifdef __cplusplus
}
#endif
