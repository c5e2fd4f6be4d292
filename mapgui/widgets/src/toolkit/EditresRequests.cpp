// A resource editor (and the test hands that read widget trees) asks a shell
// through the editres protocol: a client message naming a selection, which
// the shell's handler in the Motif library fetches. That handler parses the
// request the selection hands it and never frees it, so every request read
// leaves its bytes behind, reported by the leak checker at the program's
// exit. Linked into a program, this takes the toolkit's selection call for
// the editres protocol alone, hands the library's callback the request as
// before and frees the request once the callback has parsed it.
#include <X11/Intrinsic.h>
#include <dlfcn.h>

#include <cstring>

namespace {

using GetValueCall = void (*)(Widget, Atom, Atom, XtSelectionCallbackProc, XtPointer, Time);

// The toolkit's own call, next after the program in the look-up order.
GetValueCall toolkitGetValue() {
    static const GetValueCall call = [] {
        void* found = dlsym(RTLD_NEXT, "XtGetSelectionValue");
        GetValueCall out = nullptr;
        std::memcpy(&out, &found, sizeof out);
        return out;
    }();
    return call;
}

// Only Motif's handler is known to keep the request. Every other callback,
// the program's own and the X libraries' editres code that a program may
// install beside it, passes through untouched: freeing for it could free
// twice.
bool keepsTheRequest(Widget widget, Atom target, XtSelectionCallbackProc callback) {
    if (widget == nullptr || callback == nullptr) return false;
    Dl_info where{};
    void* code = nullptr;
    std::memcpy(&code, &callback, sizeof code);
    if (dladdr(code, &where) == 0 || where.dli_fname == nullptr) return false;
    const char* base = std::strrchr(where.dli_fname, '/');
    base = base ? base + 1 : where.dli_fname;
    if (std::strncmp(base, "libXm.so", 8) != 0) return false;
    // Motif's handler asks for the request by the command's atom.
    return target == XInternAtom(XtDisplay(widget), "EditresCommand", True);
}

struct EditresRequest {
    XtSelectionCallbackProc callback;
    XtPointer closure;
};

void parsedThenFreed(Widget widget, XtPointer closure, Atom* selection, Atom* type, XtPointer value,
                     unsigned long* length, int* format) {
    const EditresRequest request = *static_cast<EditresRequest*>(closure);
    delete static_cast<EditresRequest*>(closure);
    request.callback(widget, request.closure, selection, type, value, length, format);
    XtFree(static_cast<char*>(value));
}

}  // namespace

extern "C" void XtGetSelectionValue(Widget widget, Atom selection, Atom target, XtSelectionCallbackProc callback,
                                    XtPointer closure, Time time) {
    const GetValueCall call = toolkitGetValue();
    if (call == nullptr) return;
    if (!keepsTheRequest(widget, target, callback)) {
        call(widget, selection, target, callback, closure, time);
        return;
    }
    call(widget, selection, target, parsedThenFreed, new EditresRequest{callback, closure}, time);
}
