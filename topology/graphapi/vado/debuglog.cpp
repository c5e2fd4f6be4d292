// Log records about topology-manager and map-library failures.
#include <cstdlib>
#include <cstring>

#include "qztl.h"
#include "qzwdb.h"
#include "vadodebug.h"

namespace {
// Turns errors of the topology manager and the map library, and callers' own messages, into log
// records under one catalogue. The three error checks fetch the current error themselves and
// return a code, so a caller can log and branch in one step.
const char* const kCatalogue = "xxmap";
}

gtmReturnCode GtmDebugLog(const char* file, int line) {
    gtmReturnCode rc = GtmGetError();
    // With tracing on, a zero code is logged too, with "N/A" as its text.
    if (rc != 0 || GtmTraceFlag) {
        const char* text = GtmGetMsg(rc);
        QZuLogS(50, 4, kCatalogue, 1, 0, "GTM error code %1$x : %2$s  Line %3$u of file %4$s.",
                static_cast<unsigned int>(rc), text != nullptr && rc != 0 ? text : "N/A",
                static_cast<unsigned int>(line), GtmSourceName(file).c_str());
    }
    return rc;
}

void qzw_debug(const char* file, int line, int rc) {
    QZuLogS(50, 4, kCatalogue, 1, 0, "QZw error code %1$d : %2$s.  Line %3$u of file %4$s.", rc, QZwErrorMsg(rc),
            static_cast<unsigned int>(line), GtmSourceName(file).c_str());
    // The record is written first, so code 6 leaves a trace before the process ends; QZwDebug and
    // QZwDebugNF then do not return.
    if (rc == 6) exit(6);
}

int QZwDebug(const char* file, int line) {
    int rc = QZwError();
    if (rc != 0 || GtmTraceFlag) qzw_debug(file, line, rc);
    return rc;
}

int QZwDebugNF(const char* file, int line) {
    int rc = QZwError();
    switch (rc) {
    // These codes return 0 and log nothing, whatever GtmTraceFlag says.
    case 0: case 62: case 69: case 80: case 82: case 102: case 141: return 0;
    default: qzw_debug(file, line, rc); return rc;
    }
}

void Dbg(const char* file, int line, const char* p, const char* s, unsigned int cl) {
    // The line ends in one full stop: callers' texts are sentences already
    // ending in one as often as not.
    const char* text = s != nullptr ? s : "";
    size_t n = strlen(text);
    const char* stop = n > 0 && text[n - 1] == '.' ? "" : ".";
    QZuLogS(50, cl, kCatalogue, 1, 0, "%s[%d]  Function %s : %s%s", GtmSourceName(file).c_str(), line,
            p != nullptr ? p : "", text, stop);
}
