// The security service's answer whether the user may run one of the
// open-monitor windows. Apart from the X code: the security headers and the
// toolkit's name one type differently.
#pragma once

// True when permission "x" on the program is granted; otherwise the
// refusal's line is on standard error and the security context is gone.
bool omAuthorized(const char* program);
// Ends the security session before the program ends.
void omEndSecurity();
