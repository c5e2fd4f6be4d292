// The wait for the current map's synchronisation, before the command-line
// copies and removals and after each of them.
#pragma once

namespace start {

// A synchronisation ends only through events the program has to serve, so
// the wait keeps dispatching them; false after the time limit.
bool waitWhileSynchronizing();

}  // namespace start
