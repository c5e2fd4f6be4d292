// Before the map program starts a command for an action: the operator's
// log-on session must still be open, or the command would refuse itself
// where nobody sees it.
#pragma once

// True when the command may be started: security is off, the session is
// open, or the security service could not be asked (the command then says
// so itself). Otherwise the operator is told in a notice that the session
// has ended and how to log on again, the program's log says the same, and
// the answer is false.
bool sessionAllowsStart(const char* appName, const char* itemLabel);
