// The installation's security level, asked of the security client library
// in a unit of its own (its header does not mix with the toolkit's).
#pragma once

// 22 on, 23 off, 24 test mode; any other value when the service could not be
// asked.
int securityLevel();
// Whether the operator's log-on session is still open at the security
// service, asked anew (zrs_sessionState): 0 open, 36 ended, 23 security off,
// any other value when the service could not be asked.
int sessionState();
