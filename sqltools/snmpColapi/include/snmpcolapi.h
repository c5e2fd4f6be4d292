// The collection SQL operations over the tables varInfo, expInfo and colData
// and the views varInfo_view and expInfo_view: the row records that pass
// between the collection tools, the access layer and these operations, and
// the operations themselves (0 success, 1 failure; fetches 0, 100 at the end
// of the rows, or 1).
//
// Every operation reaches the store through libqdl with the handle of the
// relational-database client layer. Selection and deletion values are bound
// behind "?" marks, never written into the SQL text; the trace shows them as
// quoted literals only. In the automatic commit mode each operation commits
// its own statement; with it off the rows stay in the caller's transaction.
#pragma once

#include <cstdint>

#include "zrdbapi.h"

// ---------------------------------------------------------------- records
// Fixed-width fields: a string field holds one character less than its width.

struct VarInfoRec {
    char varID[256];
    char varName[256];
    char varType[20];
    char varUnits[20];
};

struct VarInfoViewRec {
    char varID[256];
    char varName[256];
    char varType[20];
    char varUnits[20];
    char instance[16];
    char hostName[256];
};

struct ExpInfoRec {
    char expLabel[256];
    char expression[256];
    char expName[256];
    char expDesc[256];
    char expUnits[20];
};

struct ExpInfoViewRec {
    char expLabel[256];
    char expression[256];
    char expName[256];
    char expDesc[256];
    char expUnits[20];
    char instance[16];
    char hostName[256];
};

struct ColDataRec {
    char varID[256];
    char expName[256];
    char collectTime[27];
    int32_t startTicks;
    int32_t stopTicks;
    char hostName[256];
    char ipAddr[16];
    char instance[251];
    char stringValue[253];
    double floatValue;
};

// Times are DDMMYYYYhhmm texts; an empty field is no bound. ipAddr is read
// by no selection.
struct ColDataSel {
    char fromTime[26];
    char toTime[26];
    char varID[256];
    char expName[256];
    char hostName[256];
    char ipAddr[16];
    char instance[16];
};

// Handed to the fetches and not read.
struct FetchOptions {
    int32_t option1;
    int32_t option2;
};

// Copies text into a fixed field, cut to its width less one.
template <size_t N>
inline void zrColSet(char (&field)[N], const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i) field[i] = text[i];
    field[i] = '\0';
}

// A summary's group: the row as the fetch of its view gives it (for colData
// hostName, instance, varID and expName only) and the number of values it
// stands for.
struct VarInfoSumRec {
    int32_t count;
    VarInfoViewRec row;
};
struct ExpInfoSumRec {
    int32_t count;
    ExpInfoViewRec row;
};
struct ColDataSumRec {
    int32_t count;
    ColDataRec row;
};

// The row buffer's kinds of the summaries (beside the layer's 0 to 14).
enum : int {
    ZR_SEL_VARINFO_SUM = 15,
    ZR_SEL_EXPINFO_SUM = 16,
    ZR_SEL_COLDATA_SUM = 17,
};

// ---------------------------------------------------------------- tables

int zrCreateColTablesSQL(zrDbHandle* h);
int zrClearColTablesSQL(zrDbHandle* h);
int zrDropColTablesSQL(zrDbHandle* h);

// ---------------------------------------------------------------- inserts

int zrInsertVarInfoSQL(zrDbHandle* h, VarInfoRec rec);
int zrInsertExpInfoSQL(zrDbHandle* h, ExpInfoRec rec);
int zrInsertColDataSQL(zrDbHandle* h, ColDataRec rec);

// "%m/%d/%y %H:%M:%S" to the date-time text "%04d.%02d.%02d %02d:%02d:%02d"
// (two-digit years above 69 in the 1900s, the others in the 2000s); missing
// numbers count as 0.
void zrColCollectTimeText(const char* collectTime, char out[32]);

// ---------------------------------------------------------------- selections

int zrPreSelVarInfoSQL(zrDbHandle* h, VarInfoViewRec rec);
int zrPreSelExpInfoSQL(zrDbHandle* h, ExpInfoViewRec rec);
// A hostName of exactly "ORDER" asks for every host, ordered by host name.
int zrPreSelColDataSQL(zrDbHandle* h, ColDataSel sel);
int zrFetchVarInfoSQL(zrDbHandle* h, VarInfoViewRec* rec, FetchOptions* options);
int zrFetchExpInfoSQL(zrDbHandle* h, ExpInfoViewRec* rec, FetchOptions* options);
int zrFetchColDataSQL(zrDbHandle* h, ColDataRec* rec, FetchOptions* options);
// Deletes the colData rows the selection names; the handle's rowCount then
// holds the number of rows removed. An empty selection is refused (error 74).
int zrDeleteColDataSQL(zrDbHandle* h, ColDataSel sel);

// The summaries, grouped by the database: each distinct row of
// varInfo_view (expInfo_view) with its count, and each host's variable or
// expression with its instance and count, buffered in the order the
// summary tools print them (the reverse of each group's first value in the
// view's order, by host first for colData). rowCount: the values counted.
int zrSumVarInfoSQL(zrDbHandle* h);
int zrSumExpInfoSQL(zrDbHandle* h);
int zrSumColDataSQL(zrDbHandle* h);
int zrFetchVarInfoSumSQL(zrDbHandle* h, VarInfoSumRec* rec);
int zrFetchExpInfoSumSQL(zrDbHandle* h, ExpInfoSumRec* rec);
int zrFetchColDataSumSQL(zrDbHandle* h, ColDataSumRec* rec);

// The same groups streamed: `each` gets every group in the order the
// buffered summaries hold them, the record valid during the call, and ends
// the groups by returning non-zero; nothing is buffered. rowCount: the
// values counted. A host summary names the groups it wants: those with a
// variable, with an expression, or all (as zrSumColDataSQL holds them).
enum : int { ZR_SUM_ALL = 0, ZR_SUM_VARIABLES = 1, ZR_SUM_EXPRESSIONS = 2 };
int zrEachVarInfoSumSQL(zrDbHandle* h, int (*each)(void* context, const VarInfoSumRec* rec), void* context);
int zrEachExpInfoSumSQL(zrDbHandle* h, int (*each)(void* context, const ExpInfoSumRec* rec), void* context);
int zrEachColDataSumSQL(zrDbHandle* h, int which, int (*each)(void* context, const ColDataSumRec* rec),
                        void* context);
// *any: whether colData holds a row at all.
int zrAnyColDataSQL(zrDbHandle* h, int* any);

// Each reads its table with a condition that matches nothing: 1 when the
// table cannot be read (a missing table included), 0 otherwise.
int zrCheckVarInfoTblSQL(zrDbHandle* h);
int zrCheckExpInfoTblSQL(zrDbHandle* h);
int zrCheckColDataTblSQL(zrDbHandle* h);
