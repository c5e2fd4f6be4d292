// The launcher's error dialog on the client's display: "Remote execution
// failed: " and the reason. It ends the process with 1 on OK, on Cancel,
// or when nobody answers in time (resource "timeout" of class "XRd", in
// milliseconds, 60000 by default).
#pragma once

[[noreturn]] void errDiag(const char* reason, const char* title);

// The launcher's catalogue "xkq_lib.cat": the text of set and number, or
// the default; a text found is kept, the same pointer on every later call.
const char* _xkq_libMsg(int setn, int n, const char* s);
