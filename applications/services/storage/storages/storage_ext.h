#pragma once

// The driver of both card areas: the FS_Api table over FatFs.

#include "../storage_i.h"

// Links the driver to `storage` as volume `root` ("0:/" or "1:/").
void storage_ext_init(StorageData* storage, const char* root);
// Repartitions the card: 256 MiB backup area, the rest for the main area,
// exFAT on both.
FS_Error storage_ext_mk_partititons(void);
FS_Error storage_ext_parse_error(FRESULT error);
