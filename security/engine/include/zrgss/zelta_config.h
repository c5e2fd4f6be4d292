// Configuration table, message files and the engine's message texts.
#pragma once

#include <stdio.h>

#include "zrgss/zelta_types.h"


// Parameters are named by their keyword message numbers.
enum {
    GXQ_CFG_FIRST = 785,
    GXQ_CFG_COUNT = 35,
    GXQ_CFG_COMDNAME = 785,
    GXQ_CFG_REALM = 786,
    GXQ_CFG_HOSTAS = 788,
    GXQ_CFG_CACHEROOT = 790,
    GXQ_CFG_TCPPORT = 791,
    GXQ_CFG_LOOSESKEW = 793,
    GXQ_CFG_DEFKEYLIFE = 794,
    GXQ_CFG_MAXKEYLIFE = 797,
    GXQ_CFG_ASFIRST = 799,
    GXQ_CFG_CONNTOAS = 800,
    GXQ_CFG_QXSMSG = 801,
    GXQ_CFG_LSFROOT = 818,
    GXQ_CFG_USROOT = 819,
    GXQ_MSG_PLATFORM = 873,
};

extern const char* non_nls_token_string[36];

char* scan_parm(int number);
long scan_long(int number);
zelta_error_code init_cfg_table(void);
zelta_error_code CheckZeltaSetup(void);
zelta_error_code free_cfg_table(void);
zelta_error_code scan_cfg_string(char** value, const char* keyword);
char* get_qxsmsg_file(void);
int token_string_version(const char* text, const char* token);
int token_version(const char* text);
int scan_passwd_from_stdin(void);
zelta_error_code query_disk_space(int number, void* pointer);
zelta_error_code get_default_realm(int size, char* buffer);

// A daemon calls this once at start: from then on the environment no longer
// chooses the configuration file or makes passwords come from standard input.
// Set-user-id processes ignore those variables without being told.
void zelta_set_daemon(int on);

// ---- message files ---------------------------------------------------------------

zelta_error_code DosGetMessage(const char* const* table, int count, char* buffer, int size,
                               int number, const char* path, int* length);
zelta_error_code DosInsertMessage(const char* const* table, int count, const char* text,
                                  int text_length, char* buffer, int size, int* length);
zelta_error_code DosPutMessage(FILE* stream, int length, const char* text);

// ---- message texts -----------------------------------------------------------------

char* gxqmsgstr(uint32_t number);
char* gxqmsgst1(uint32_t number, const char* parameter);
char* gxqmsgstn(uint32_t number, int count, const char* const* parameters);
void free_gxqmsgstr(char* text);
zelta_error_code gxqmsgf(uint32_t number);
zelta_error_code gxqmsgf1(uint32_t number, const char* parameter);
zelta_error_code gxqmsgfn(uint32_t number, int count, const char* const* parameters);
void gxqmsgwrap(int length, const char* text);

