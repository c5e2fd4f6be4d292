// The security daemon of the editor's program tests, with security switched
// off. Apart from the X code: the security headers and the toolkit's name
// one type differently.
#pragma once

#include <sys/types.h>

// The running zrsecd's pid, or -1 after a failed step (reported).
pid_t startSecurityOff(int port);
