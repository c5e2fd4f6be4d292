// The configuration tool's calls: keyword list, current values, validity
// rules and the rewrite of the engine's configuration file (the file named by
// ZELTA, else /etc/gxqcfg).
#pragma once

#include "zrgss/zelta_types.h"

enum {
    GXQ_CFG_TABLE = 40,            // room of the two tables; 35 are used
    GXQ_E_CFGTOOL_KEYWORD = 778,   // unknown keyword, or no memory
    GXQ_E_CFGTOOL_FILE = 780,      // the file cannot be read or written
};

// names[0..34]: the keywords of this platform (null for the others).
// 0, or nonzero when the message file cannot be opened.
int gxq_get_parm_list(char** names, int* count);
// Keywords and current values (path null: the configuration file). 0 or 780;
// the process ends with status 8 when the keyword list cannot be read.
int gxq_get_cfg(char** names, char** values, int* count, const char* path);
// 0 when the value suits keyword `index`, 1 when not. May rewrite the value
// in place (room for 255 characters).
int gxq_validity_check(int index, char* value);
// Sets one keyword: 0, 2 (value rejected), 778 or 780. The file is unchanged
// unless 0 is returned.
int gxq_config(const char* keyword, const char* value);
// Rewrites the file from the tables and releases their strings: 0, 601 or 780.
int gxq_config_all(char** names, char** values, int count);
