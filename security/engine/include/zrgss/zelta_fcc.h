// The file credential cache: one file per principal holding its master
// credential, the previous master credential and the credentials obtained
// since, and the lookup and naming of those files.
//
// Layout on disk. The ticket root (configuration "cacheroot") is a directory
// owned by root with mode 1777, made by the installation. Under it every user
// keeps their caches in a directory of their own, "u<uid>", which the user's
// first process creates with mode 0700; root's caches (the keys of the
// service principals that the root daemons hold) are in "service", which only
// root may enter. A directory is used only when it is owned by its user and
// has mode 0700; a cache file only when it is a regular file owned by the
// calling user, private to them, in such a directory. Files are created with
// O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600 and replaced by rename, never
// rewritten in place; writers serialise on flock.
//
// File format (host byte order, little-endian): magic 7511 (2 bytes), clock
// skew (4), owner principal (count, then counted items), then credential
// records back to back: key type (2), key length K (4), K key bytes, reader
// principal, ticket flag (1) and, with a ticket, its third party, reader
// nonce, issuer nonce, end time (4) and token.
#pragma once

#include <stdio.h>
#include <sys/types.h>

#include "zrgss/zelta_records.h"

enum {
    GXQ_E_FCC_MASTER_OUTDATED = 275,   // master credential outdated; cache destroyed
    GXQ_E_FCC_NO_CREDS = 321,          // no usable credential for the reader
    GXQ_E_FCC_EOF = 322,               // end of the records
    GXQ_E_FCC_SYSTEM = 323,
    GXQ_E_FCC_PERMISSION = 324,        // permission, file type, or an untrusted file or directory
    GXQ_E_FCC_NOT_FOUND = 325,
    GXQ_E_FCC_BAD_USE = 326,
    GXQ_E_FCC_PRINCIPAL_NOMEM = 327,
    GXQ_E_FCC_MAGIC = 330,
};

enum { ZELTA_FCC_MAGIC = 7511 };

// usFlag bits of zelta_fcc_resolve and zelta_fcc_default_name.
enum { ZELTA_FCC_CREATE = 1, ZELTA_FCC_USER_DEFAULT = 2 };

typedef struct zelta_ccache {
    char* filename;
    FILE* fd;                 // open stream, or null between operations
    zelta_flags flags;
    int32_t cache_updated;    // 1 after any successful write
    uint32_t ulCursor;        // offset of the next read or write
} zelta_ccache;

typedef struct zelta_fcc_cursor {
    uint32_t pos;
} zelta_fcc_cursor;

// ---- operations --------------------------------------------------------------------

zelta_error_code zelta_fcc_resolve(uint16_t usFlag, zelta_ccache** handle, const char* cache_name,
                                   const char* principal_name);
zelta_error_code zelta_fcc_open(zelta_ccache* handle);
void zelta_fcc_close(zelta_ccache* handle);
void zelta_fcc_free(zelta_ccache* handle);
zelta_error_code zelta_fcc_initialize(zelta_ccache* handle, zelta_principal owner,
                                      const zelta_creds* master_creds,
                                      const zelta_creds* old_master_creds);
zelta_error_code zelta_fcc_store_creds(zelta_ccache* handle, const zelta_creds* creds);
zelta_error_code zelta_fcc_get_principal(zelta_ccache* handle, zelta_principal* principal);
zelta_error_code zelta_fcc_get_skew(zelta_ccache* handle, int32_t* skew);
zelta_error_code zelta_fcc_start_seq_get(zelta_ccache* handle, zelta_fcc_cursor* cursor);
zelta_error_code zelta_fcc_next_cred(zelta_ccache* handle, zelta_fcc_cursor* cursor,
                                     zelta_creds* creds);
void zelta_fcc_end_seq_get(zelta_ccache* handle, zelta_fcc_cursor* cursor);
zelta_error_code zelta_fcc_retrieve_mcreds(zelta_ccache* handle, zelta_creds* master,
                                           zelta_creds* old_master);
zelta_error_code zelta_fcc_retrieve_simple(zelta_ccache* handle, zelta_principal reader,
                                           zelta_principal third_party, zelta_keyblock* key,
                                           zelta_ticket** ticket, zelta_timestamp* endtime);
zelta_error_code zelta_fcc_destroy(zelta_ccache* handle);
zelta_error_code zelta_fcc_cleanup(zelta_ccache* handle);
zelta_error_code zelta_fcc_renew_mkey(zelta_ccache* handle, const zelta_creds* new_master);
zelta_error_code zelta_fcc_set_flags(zelta_ccache* handle, zelta_flags flags);
zelta_error_code zelta_fcc_interpret(int error_number);
zelta_boolean creds_outdated(const zelta_creds* creds, zelta_timestamp now);

// ---- read and write primitives (open handle, at ulCursor) ------------------------------

zelta_error_code zelta_fcc_read(zelta_ccache* handle, void* buffer, uint32_t count);
zelta_error_code zelta_fcc_write(zelta_ccache* handle, const void* buffer, uint32_t count);
zelta_error_code zelta_fcc_read_int32(zelta_ccache* handle, int32_t* value);
zelta_error_code zelta_fcc_read_int(zelta_ccache* handle, int32_t* value);
zelta_error_code zelta_fcc_read_time(zelta_ccache* handle, zelta_timestamp* value);
zelta_error_code zelta_fcc_read_times(zelta_ccache* handle, zelta_ticket_times* value);
zelta_error_code zelta_fcc_read_ui_2(zelta_ccache* handle, uint16_t* value);
zelta_error_code zelta_fcc_read_keytype(zelta_ccache* handle, zelta_keytype* value);
zelta_error_code zelta_fcc_read_bool(zelta_ccache* handle, zelta_octet* value);
zelta_error_code zelta_fcc_read_data(zelta_ccache* handle, zelta_data* data);
zelta_error_code zelta_fcc_read_principal(zelta_ccache* handle, zelta_principal* principal);
zelta_error_code zelta_fcc_read_keyblock(zelta_ccache* handle, zelta_keyblock* key);
zelta_error_code zelta_fcc_read_magic_number(zelta_ccache* handle);
zelta_error_code zelta_fcc_store_int32(zelta_ccache* handle, int32_t value);
zelta_error_code zelta_fcc_store_int(zelta_ccache* handle, int32_t value);
zelta_error_code zelta_fcc_store_time(zelta_ccache* handle, zelta_timestamp value);
zelta_error_code zelta_fcc_store_times(zelta_ccache* handle, const zelta_ticket_times* value);
zelta_error_code zelta_fcc_store_ui_2(zelta_ccache* handle, uint16_t value);
zelta_error_code zelta_fcc_store_keytype(zelta_ccache* handle, zelta_keytype value);
zelta_error_code zelta_fcc_store_bool(zelta_ccache* handle, zelta_octet value);
zelta_error_code zelta_fcc_store_data(zelta_ccache* handle, const zelta_data* data);
zelta_error_code zelta_fcc_store_principal(zelta_ccache* handle, zelta_principal principal);
zelta_error_code zelta_fcc_store_keyblock(zelta_ccache* handle, const zelta_keyblock* key);
zelta_error_code zelta_fcc_store_magic_number(zelta_ccache* handle);
// Puts the rewritten copy (old name) in place of the cache (new name): 0 or -1.
int fcc_update_cache(const char* old_name, const char* new_name);

// ---- lookup and naming --------------------------------------------------------------

// The full path of the principal's cache (or of the user's default cache).
zelta_error_code zelta_fcc_default_name(uint16_t usFlag, const char* principal_name, char* buffer,
                                        int size);
// Searches a cache directory for the principal's cache: 0 with the file name, 325, 601.
zelta_error_code zelta_find_cache(const char* directory, const char* principal_name, char* name,
                                  int size);
zelta_boolean zelta_verify_cache_file(const char* principal_name, const char* path);
zelta_error_code zelta_get_new_cache_name(const char* directory, char* name, int size);
// 0 when the ticket root is usable: a real directory owned by root that
// nobody else may write to except under the sticky bit. Only root creates a
// missing root (mode 1777). Otherwise 324.
zelta_error_code check_ticket_root_dir(const char* directory);
// The calling user's cache directory under the ticket root, created with mode
// 0700 when missing: 0, or 324 when it is not owned by the user with that mode.
zelta_error_code zelta_fcc_user_dir(const char* root, char* buffer, int size);
// A fresh temporary name in the calling user's cache directory.
void zelta_fcc_tmp_name(char* buffer, int size);
uint32_t get_tmp_file_count(void);
