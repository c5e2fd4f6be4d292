// The collection tables access layer: the operations the collection tools
// call, each over one collection SQL operation. Every one returns -1 on
// failure, else the SQL operation's result (0; a fetch 100 at the end).
// It refuses to run before zrInitDb (error 15), checks the length of every
// string of the record it is given (error 28), and lets a fetch run only
// over rows of its own kind (error 25, which also marks the handle closed).
#pragma once

#include "snmpcolapi.h"

int zrInsertVarInfo(zrDbHandle* h, VarInfoRec rec);
int zrInsertExpInfo(zrDbHandle* h, ExpInfoRec rec);
int zrInsertColData(zrDbHandle* h, ColDataRec rec);
int zrPreSelVarInfo(zrDbHandle* h, VarInfoViewRec rec);
int zrPreSelExpInfo(zrDbHandle* h, ExpInfoViewRec rec);
int zrPreSelColData(zrDbHandle* h, ColDataSel sel);
int zrFetchVarInfo(zrDbHandle* h, VarInfoViewRec* rec, FetchOptions* options);
int zrFetchExpInfo(zrDbHandle* h, ExpInfoViewRec* rec, FetchOptions* options);
int zrFetchColData(zrDbHandle* h, ColDataRec* rec, FetchOptions* options);
int zrCreateColTables(zrDbHandle* h);
int zrClearColTables(zrDbHandle* h);
int zrDropColTables(zrDbHandle* h);
int zrDeleteColData(zrDbHandle* h, ColDataSel sel);
int zrCheckVarInfoTbl(zrDbHandle* h);
int zrCheckExpInfoTbl(zrDbHandle* h);
int zrCheckColDataTbl(zrDbHandle* h);

// The summaries' groups counted by the database (the summary tools' way to
// the same output without holding every row).
int zrSumVarInfo(zrDbHandle* h);
int zrSumExpInfo(zrDbHandle* h);
int zrSumColData(zrDbHandle* h);
int zrFetchVarInfoSum(zrDbHandle* h, VarInfoSumRec* rec);
int zrFetchExpInfoSum(zrDbHandle* h, ExpInfoSumRec* rec);
int zrFetchColDataSum(zrDbHandle* h, ColDataSumRec* rec);
// The same groups streamed to `each` (see zrEachVarInfoSumSQL): what the
// summary tools print, without holding the groups.
int zrEachVarInfoSum(zrDbHandle* h, int (*each)(void* context, const VarInfoSumRec* rec), void* context);
int zrEachExpInfoSum(zrDbHandle* h, int (*each)(void* context, const ExpInfoSumRec* rec), void* context);
int zrEachColDataSum(zrDbHandle* h, int which, int (*each)(void* context, const ColDataSumRec* rec), void* context);
int zrAnyColData(zrDbHandle* h, int* any);
