// The run of the four record tools (sqlnetquery, sqlsegquery, sqlnodequery,
// sqlifquery) after the connection and the output file: the selection, the
// fetch loop printing one block a row, the totals and the close. Each tool
// gives its texts and its three calls.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "toolframe.h"
#include "zrdbapi.h"

namespace sqltool {

struct RecordTexts {
    const char* preparing;
    const char* usageError;        // criteria with -C; null for a tool without -C
    const char* prepareFailure;
    const char* reading;
    const char* fetchFailure;
    const char* verboseTotal;      // %1$d
    const char* fileTotal;         // %d or %1$d
    const char* logTotal;          // %d
    const char* errorLine;
    const char* closeServerLine;   // the close failure's report
    const char* closeTextLine;
    bool closeFailureEndsAtOnce;   // status 1 without the end text
    const char* endText;
};

// The criteria options every record tool takes alike (-F, -T, -s, -f), into
// the filter's fields of those names; *criteria is set for each (the tools
// that refuse criteria beside a parent look at it). False for another option.
template <class Filter>
bool takeWindowAndStatus(int option, const char* argument, Filter* filter, const char* flagsText, bool* criteria) {
    switch (option) {
    case 'F': filter->mtime_from = digitsArgument(argument, "%s is not a valid value of the fromtime.\n"); break;
    case 'T': filter->mtime_to = digitsArgument(argument, "%s is not a valid value of the totime.\n"); break;
    case 's': filter->ip_status = numberArgument(argument, "%s is not a valid value of the ip status.\n"); break;
    case 'f': filter->flags = numberArgument(argument, flagsText); break;
    default: return false;
    }
    *criteria = true;
    return true;
}

// The parent of a selection by parent, named by its object id or its name.
inline zrNetFilter networkNamed(const std::string& objid, const std::string& name) {
    zrNetFilter f;
    f.objid = objid;
    f.ip_network_name = name;
    return f;
}
inline zrSegFilter segmentNamed(const std::string& objid, const std::string& name) {
    zrSegFilter f;
    f.objid = objid;
    f.selection_name = name;
    return f;
}
inline zrNodeFilter nodeNamed(const std::string& objid, const std::string& name) {
    zrNodeFilter f;
    f.objid = objid;
    f.ip_hostname = name;
    return f;
}

// Between the steps: a recorded signal ends the run through the tool's
// clean-up (null: the tool has none and the signal's default applies).
using SignalCheck = void (*)();

template <class Row>
[[noreturn]] void runRecordTool(zrDbHandle* h, const RecordTexts& t, FILE* out, bool criteriaWithParent,
                                const std::function<int()>& select, const std::function<int(Row*)>& fetch,
                                const std::function<void(FILE*, const Row&)>& print, SignalCheck check = nullptr) {
    auto checkpoint = [&] {
        if (check) check();
    };
    trace("%s", t.preparing);
    if (t.usageError && criteriaWithParent) {
        // Tested after the connection and the output file, as the tools
        // always have: a file named with -O is left empty.
        zrLog(h, t.usageError);
        fputs(t.usageError, stderr);
        zrCloseDb(h);
        exit(1);
    }
    checkpoint();
    if (select() != 0) {
        // A selection the signal cancelled (one that waited for another's
        // lock) is no fault of the server's: the clean-up comes first.
        checkpoint();
        if (h->errorNumber == 51) fputs(kLongServerText, stderr);
        reportError(h, t.errorLine, t.errorLine);
        trace("%s", t.prepareFailure);
        zrCloseDb(h);
        exit(1);
    }
    trace("%s", t.reading);
    int fetched = 0;
    while (fetched < h->rowCount) {
        checkpoint();
        Row row{};
        if (fetch(&row) != 0) {
            checkpoint();
            reportError(h, t.errorLine, t.errorLine);
            trace("%s", t.fetchFailure);
            zrCloseDb(h);
            exit(1);
        }
        print(out, row);
        ++fetched;
    }
    checkpoint();
    trace(t.verboseTotal, fetched);
    if (out != stdout) fprintf(out, t.fileTotal, fetched);
    char total[128];
    snprintf(total, sizeof total, t.logTotal, fetched);
    zrLog(h, total);

    zrCancelSelect(h);
    if (out != stdout) fclose(out);
    int closed = zrCloseDb(h);
    if (closed != 0) {
        reportError(h, t.closeServerLine, t.closeTextLine);
        trace("Could not close database.\n");
        if (t.closeFailureEndsAtOnce) exit(1);
    }
    trace("%s", t.endText);
    exit(closed != 0 ? 255 : 0);
}

}  // namespace sqltool
