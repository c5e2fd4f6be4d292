// The relational store's configuration (dbconf.dat) and its two files of its
// own: the error log ("dblog") and the trace ("dbtrace"). Every module of the
// store writes records to them with its source line and source tag.
//
// Process-wide and unlocked: the store runs on the one thread that works the
// topology handle.
#pragma once

#include <cstdio>

#define QDL_DEFAULT_DBLOG "/usr/QZ/log/dblog"
#define QDL_DEFAULT_DBTRACE "/usr/QZ/log/dbtrace"
#define QDL_LOG_STRING_SIZE 1000

struct DbUserDataRec {
    char dbtype[30];      // line 1, upper case
    char userid[30];      // never filled: the store takes no credentials from the file
    char server[30];      // never filled
    char instance[100];   // line 4: the relational interface instance
    char logpath[100];    // line 5, or the default
    char tracepath[100];  // line 6, or the default
    int tracemask;        // line 7
};

extern "C" {

extern DbUserDataRec DbUserData;
extern FILE* fplog;
extern FILE* fptrace;
extern int usr_dblog;
extern int sql_dblog;
extern char qdl_log_string[QDL_LOG_STRING_SIZE];

// 0, or the error number (never 0) when dbconf.dat cannot be opened.
int readDbConfFile(DbUserDataRec* record);
// Reads the file, opens and switches on both files, writes the summary line.
int initDbConfig(void);
void activateDbLogs(void);
void closeDbLogs(void);

void writeDbLog(int line, const char* tag, const char* message);
void writeDbTrace(int line, const char* tag, const char* message);
const char* dbLogTimeStamp(void);
}

// Formats into qdl_log_string (cut to fit) and writes the result.
void dbLogf(int line, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void dbTracef(int line, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The truncation notice "><VALUE TRUNCATED: %s" in the trace.
void traceTruncated(int line, const char* tag, const char* whole);

// Copies at most limit characters of source (null: empty) into dest, which
// holds limit + 1 bytes; a longer source gets the truncation notice.
void cutCopy(char* dest, const char* source, size_t limit, int line, const char* tag);
