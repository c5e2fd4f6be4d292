// The scripted security daemon for the record tests, behind a header that
// does not bring the security library's types next to the toolkit's.
#pragma once

#include <sys/types.h>

#include <functional>

namespace records {

enum { levelOn = 22, levelOff = 23, levelTestMode = 24 };

// A daemon that answers the level question once; its pid, or -1.
pid_t startLevelPeer(int level);
// Its exit status once it has ended (0 when all went well).
int reapPeer(pid_t peer);
// Runs the body in a process of its own: the library keeps the first answer
// for the life of the process. What the body returned (0..255).
int inOwnProcess(const std::function<int()>& body);

}  // namespace records
