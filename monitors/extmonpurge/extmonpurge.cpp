// extmonpurge: a map application for one open-monitor protocol. When the
// operator confirms the deletion of symbols whose objects belong to that
// protocol, it deletes the topology objects behind them: the vertex, the
// arc, or the graph (and a box graph's own vertex).
#include <signal.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extmon_msg.h"
#include "purge.h"
#include "qzwapi.h"
#include "qzwmapinfo.h"
#include "qzwsession.h"
#include "vado.h"

namespace {

// Both callbacks are registered with a null data pointer, so they reach the trace and the purger
// through these globals. purger is set before either callback is registered, which is why
// ConfirmDeleteSymbolsCB uses it without a null test.
PurgeTrace trace;
ProtocolPurge* purger = nullptr;
// Set once QZwInit has succeeded; end() calls QZwDone only then.
bool mapSession = false;
volatile sig_atomic_t caught = 0;
std::string program = "extmonpurge";

// Does not return, so callers need nothing after it. The map session is closed first, then the
// closing lines are traced.
[[noreturn]] void end(int status, bool signalled = false) {
    if (mapSession) QZwDone();
    trace.banner();
    if (signalled) trace.line(omFormat("%s: signal received...will close and terminate\n", program.c_str()));
    trace.line(omFormat("%s: program terminating\n", program.c_str()));
    std::exit(status);
}

void trapsig(int) { caught = 1; }

// The arguments after kind are untyped, so they must be taken in this order and with these types;
// the first is read only to step over it.
void ConfirmDeleteSymbolsCB(void*, int kind, ...) {
    if (kind != 14) return;
    va_list ap;
    va_start(ap, kind);
    (void)va_arg(ap, void*);
    auto* symbols = static_cast<QZwSymbolList*>(va_arg(ap, void*));
    va_end(ap);
    std::vector<QZwObjectId> objects;
    // A null list leaves the vector empty, and purge is still called, with a count of 0.
    for (int i = 0; symbols && i < symbols->count; ++i) objects.push_back(symbols->symbols[i].object.object_id);
    // A non-zero result means the vado session could not be opened. A single object that fails is
    // only traced and does not end the program.
    if (purger->purge(objects.data(), static_cast<int>(objects.size())) != 0) end(255);
}

void EndSessionCB(void*, int kind, ...) {
    if (kind != 1) return;
    va_list ap;
    va_start(ap, kind);
    long flag = va_arg(ap, long);
    va_end(ap);
    trace.banner();
    trace.line("QZwEndSession Event Received\n");
    end(flag ? 0 : 255);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    program = argv[0];
    trace.setProgram(program);
    PurgeOptions o;
    // A refusal returns straight from main, before any session exists that end() would have to
    // close.
    if (int rc = parsePurgeOptions(argc, argv, &o, trace)) return rc;
    trace.on = o.trace;
    // The end runs in the loop, never inside the handler.
    struct sigaction sa {};
    sa.sa_handler = trapsig;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    trace.banner();
    trace.line(omFormat("%s: program started\n", program.c_str()));

    if (QZwInit() < 0) {
        trace.on = true;
        const std::string e = QZwErrorMsg(QZwError());
        trace.line(omFormat("%s: QZwInit failed: %s\n", program.c_str(), e.c_str()));
        std::fputs(omFormat("%1$s: QZwInit function failed: %2$s\n", program.c_str(), e.c_str()).c_str(), stderr);
        end(255);
    }
    mapSession = true;
    trace.line(omFormat("%s: connected to QZw\n", program.c_str()));
    // Built only now because the constructor derives its names from the parsed options; static, so
    // it outlives every callback.
    static ProtocolPurge thePurger(o, trace);
    purger = &thePurger;
    if (thePurger.lookUpFields() != 0) end(255);

    if (QZwAddCallback(1, nullptr, EndSessionCB, nullptr) < 0) {
        trace.on = true;
        const std::string e = QZwErrorMsg(QZwError());
        trace.line(omFormat("%s: QZwAddCallBack(EndSession) failed: %s\n", program.c_str(), e.c_str()));
        std::fputs(omFormat("(%1$s) qzwAddCallback/EndSession function failed: %2$s\n", program.c_str(), e.c_str())
                       .c_str(),
                   stderr);
        end(255);
    }
    // Only symbols of this protocol's objects reach the callback.
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    // With -Pfoo the filter is the field isfoo equal to true. lookUpFields has already found that
    // name.
    QZwFieldBinding bind{QZwDbFieldNameToFieldId(thePurger.isField().c_str()), &yes};
    QZwFieldBindList filter{1, &bind};
    if (QZwAddCallback(14, &filter, ConfirmDeleteSymbolsCB, nullptr) < 0) {
        trace.on = true;
        const std::string e = QZwErrorMsg(QZwError());
        trace.line(omFormat("%s: QZwAddCallBack(ConfirmDeleteSymbols) failed: %s\n", program.c_str(), e.c_str()));
        std::fputs(omFormat("(%1$s) qzwAddCallback/ConfirmDeleteSymbols function failed: %2$s\n", program.c_str(),
                            e.c_str())
                       .c_str(),
                   stderr);
        end(255);
    }
    while (!caught && QZwProcessEvent() >= 0) {
    }
    // The signal is tested first, so it gives 247 even if it also made QZwProcessEvent return a
    // negative value.
    if (caught) end(247, true);
    end(0);
}
