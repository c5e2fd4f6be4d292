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
    GXQ_E_FILE_ARG = 772,
    GXQ_E_NO_BUFFER = 1733,
    GXQ_E_DLOK_OPEN = 1735,
    GXQ_E_VERSION_LINE = 1738,
    GXQ_E_VERSION_RANGE = 1739,
    GXQ_E_FILE_NAME = 1740,
    GXQ_E_REALM_LINE = 1742,
    GXQ_E_REALM_MISSING = 1747,
    GXQ_E_VERSION_MISSING = 1749,
};

const char* get_tktroot_path(void);
const char* get_lsfroot_path(void);
const char* get_usroot_path(void);
const char* zelta_rapps_path(void);
const char* zelta_rusers_path(void);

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
