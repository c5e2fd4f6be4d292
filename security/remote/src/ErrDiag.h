// The launcher's error dialog on the client's display: "Remote execution
// failed: " and the reason; it ends the process with 1.
#pragma once

[[noreturn]] void errDiag(const char* reason, const char* title);
