// Exception frames for callers that do not catch C++ exceptions: every entry
// point of the library runs its body through guarded(), which stores a
// failure in the innermost open frame instead of throwing it.
#pragma once

#include <exception>

namespace qdl {

// True when the thread's innermost frame is open and holds no exception.
bool frameWaiting();
// Stores the exception being handled (called inside a catch block).
void captureInFrame();

template <class R, class Body>
R guarded(R failure, Body&& body) {
    if (!frameWaiting()) return body();
    try {
        return body();
    } catch (...) {
        captureInFrame();
        return failure;
    }
}

template <class Body>
void guardedVoid(Body&& body) {
    if (!frameWaiting()) {
        body();
        return;
    }
    try {
        body();
    } catch (...) {
        captureInFrame();
    }
}

}  // namespace qdl
