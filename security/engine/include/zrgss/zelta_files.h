// Files the authentication server hands out and the engine keeps on the local
// disk: LSF and signon (US) files, the user-information file, and the
// application and user tables of the host security product (RAPPS, RUSERS).
//
// They live in the installation's private directories (configuration
// "lsfroot" and "usroot"), which are made with mode 0700 when missing. A name
// that comes from the server is checked before it is joined to a directory;
// files are created with mode 0600 and never through a symbolic link.
#pragma once

#include "zrgss/zelta_nsm.h"

enum {
    GXQ_E_FILE_IO = 763,
    GXQ_E_LSF_NOT_FOUND = 767,
    GXQ_E_RAPPS_NOT_FOUND = 768,
    GXQ_E_FILE_ARG = 772,
    GXQ_R_US_DOWNLOAD_OK = 1076,
    GXQ_E_USINFO_WRITE = 1650,
    GXQ_E_NO_BUFFER = 1733,
    GXQ_E_DLOK_OPEN = 1735,
    GXQ_E_LSF_OPEN = 1737,
    GXQ_E_VERSION_LINE = 1738,
    GXQ_E_VERSION_RANGE = 1739,
    GXQ_E_FILE_NAME = 1740,
    GXQ_E_REALM_LINE = 1742,
    GXQ_E_USINFO_OPEN = 1743,
    GXQ_E_USINFO_LINE = 1745,
    GXQ_E_REALM_MISSING = 1747,
    GXQ_E_VERSION_MISSING = 1749,
    GXQ_E_RAPPS_NO_LSF = 1780,
};

enum { ZELTA_PATH_SIZE = 255, ZELTA_LSF_TABLE_SIZE = 100 };

// One LSF file of an account; a table ends with an entry of series -1.
typedef struct LSFTABLE {
    char name[13];
    int series;
} LSFTABLE;

const char* get_tktroot_path(void);
const char* get_lsfroot_path(void);
const char* get_usroot_path(void);
const char* zelta_rapps_path(void);
const char* zelta_rusers_path(void);
const char* zelta_uatabl_path(void);
const char* zelta_lsf_path(void);
const char* zelta_us_path(void);
// A new ZELTA_PATH_SIZE-byte text (the caller frees it): the US directory and
// the user-information file's name. 0, 601 or 646.
zelta_error_code zelta_usinfo_pathname(char** path);

// 0, or 1740 for a missing name, a leading ".", or a character outside the
// allowed set (which holds no "/").
zelta_error_code check_filename_string(const char* name);
// Normalises an LSF name in place (the buffer must hold 13 bytes): 0, 646, 1740.
zelta_error_code parse_lsf_file_name(char* name);
zelta_error_code parse_file_version(const char* line, int* version);
zelta_error_code parse_file_realm(const char* line, char** realm);

// 0, or 327 when the kind's directory cannot be had or made private.
zelta_error_code check_file_dir(int kind);
zelta_error_code zelta_file_backup(const char* path);
zelta_error_code create_signon_file(const char* name, const NSM_BUFFER_U* buffer, int kind);
zelta_error_code create_lsf_file(const char* name, const NSM_BUFFER_U* buffer);
zelta_error_code create_accounts(zelta_data** records);
zelta_error_code create_dlok_files(const NSM_BUFFER_U* buffer);
zelta_error_code format_accounts(zelta_data** records, NSM_BUFFER_U* buffer);
zelta_error_code format_lsf_entries(zelta_data** records, NSM_BUFFER_U* buffer);
zelta_error_code down_load_signon_file(void* reserved, const char* user, const char* name,
                                       int version, int kind);
zelta_error_code delete_US_file(const char* name);
void delete_Rx_files(void);

// Version and realm of an LSF (kind 1) or US (kind 3) file. A US file that
// does not exist gives 0 with *out_version 0. *realm (may be null) is new.
zelta_error_code get_file_version_realm(void* reserved, const char* name, int kind, int version,
                                        int* out_version, char** realm);
// A user-information line: the US file name (into a ZELTA_PATH_SIZE buffer)
// and its version (0 when absent). 0 or 1745.
zelta_error_code parse_USINFO_line(const char* line, char* name, int* version);
zelta_error_code get_us_file_name_version(char* name, int* version);
// One line per text of the null-terminated list. 0 or 1650.
zelta_error_code create_USINFO_file(char** records);
// Downloads the user's US file when the user-information file names a newer
// version; *name is a new ZELTA_PATH_SIZE-byte text with the file name.
zelta_error_code check_download_USfile(const char* user, char** name);

// The account's LSF files (at most 99, then the end entry): the next free
// series number, or an error code (601, 763), which is at least 100.
int create_lsf_table(LSFTABLE* table, const char* account);
// The table entry whose file's first line is "<first key>:<second key>";
// name receives at most 12 characters and the zero. 0 or 767.
zelta_error_code find_filename(const LSFTABLE* table, const char* account, const char* second_key,
                               const char* first_key, char* name);
zelta_error_code get_lsf_file(const char* account, const char* second_key, const char* first_key,
                              char* name);

zelta_error_code down_load_RAPPS_RUSERS(int reserved, const char* user);
// The first RAPPS line for the keys: its LSF name (13-byte buffer) and series.
// 0, 763 (with the RAPPS path in path, a ZELTA_PATH_SIZE buffer), 768 or 1780.
zelta_error_code get_RAPPS_LSF_info(int reserved, void* reserved2, const char* first_key,
                                    const char* second_key, char* lsf_name, int* series, char* path);
