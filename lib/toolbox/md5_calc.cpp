/*
 * Hashes a file's bytes with mbedTLS MD5, reading them through the caller's File handle in
 * 512-byte blocks; the string form calls the binary one and prints the 16 digest bytes as hex.
 */
#include "md5_calc.h"

#include <mbedtls/md5.h>

#include "tovi/core/check.h"

namespace {

constexpr size_t kBlock = 512;

}  // namespace

extern "C" {

bool md5_calc_file(File* file, const char* path, uint8_t output[16], FS_Error* error) {
    tovi_check(file);
    tovi_check(output);
    bool result = storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING);
    mbedtls_md5_context md5;
    mbedtls_md5_init(&md5);
    // Started before the open result is checked, so output gets the digest of no data when opening
    // fails.
    mbedtls_md5_starts_ret(&md5);
    if(result) {
        uint8_t buffer[kBlock];
        while(true) {
            size_t read = storage_file_read(file, buffer, kBlock);
            // Checked before the zero count so that a failing read returns false instead of
            // passing for end of file.
            if(storage_file_get_error(file) != FSE_OK) {
                result = false;
                break;
            }
            if(read == 0) break;
            mbedtls_md5_update_ret(&md5, buffer, read);
        }
    }
    mbedtls_md5_finish_ret(&md5, output);
    mbedtls_md5_free(&md5);
    if(error) *error = storage_file_get_error(file);
    storage_file_close(file);
    return result;
}

bool md5_string_calc_file(File* file, const char* path, ToviString* output, FS_Error* error) {
    tovi_check(output);
    uint8_t digest[16];
    bool result = md5_calc_file(file, path, digest, error);
    tovi_string_reset(output);
    for(uint8_t byte : digest)
        tovi_string_cat_printf(output, "%02x", byte);
    return result;
}

}  // extern "C"
