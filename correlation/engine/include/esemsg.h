// The engine catalogue "ese.cat" (found through NLSPATH), by set (0 to 50)
// and message number, with the caller's default text.
//
// The catalogue is opened at the first call, after the messages locale is
// taken from the environment. Message 0, a catalogue that did not open, or a
// text that cannot be kept answer the caller's own default pointer; any
// other answer is a private copy kept for the process, so later calls for
// the same message return the same pointer whatever default they pass.
// errno is the same after the call as before.
#pragma once

#include <nl_types.h>

const char* _eseMsg(int setn, int n, const char* s);
// The catalogue's descriptor, (nl_catd)-1 before the first call or when it
// did not open; the slots kept for a set.
nl_catd _eseMsgDescriptor();
int _eseMsgSlots(int setn);
