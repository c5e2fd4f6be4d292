// The exit's view of the security library's login record, kept apart from
// the X headers (both name a type Boolean).
#pragma once

// The login record names this process as the one that logged in.
bool loginIsThisProcess();
// Ends the login through the security hook. After the session was ended
// elsewhere the hook is refused as not logged on, as expected: that
// refusal goes to the log alone, not to the terminal.
void logOut(bool sessionEndedElsewhere);
