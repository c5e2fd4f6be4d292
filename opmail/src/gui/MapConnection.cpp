// The map program's session: joined when opmail was started from the map's
// menu, so that the end of the session ends opmail; alone it goes on.
#include <cstdio>

#include "OpmailGui.h"
#include "qzwapi.h"
#include "qzwsession.h"

namespace {

void (*endOfSession)(int) = nullptr;

void sessionEnded(void*, int, ...) {
    if (endOfSession) endOfSession(0);
}

}  // namespace

int connectToMap(const char* program, void (*endProc)(int)) {
    if (QZwInit() < 0) {
        int code = QZwError();
        if (code != 15) fprintf(stderr, "%s: Cannot connect to the QZ map.\n%s\n", program, QZwErrorMsg(code));
        return code ? code : -1;
    }
    if (endProc) {
        endOfSession = endProc;
        if (QZwAddCallback(1, nullptr, sessionEnded, nullptr) < 0) {
            int code = QZwError();
            fprintf(stderr, "%s: Cannot add End Session callback to the QZ map.\n%s\n", program, QZwErrorMsg(code));
            QZwDone();
            return code ? code : -1;
        }
    }
    return 0;
}
