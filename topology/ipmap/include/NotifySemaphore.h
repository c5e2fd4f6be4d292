// The notification semaphore: the one guard between the daemon that mirrors
// the graph-topology manager's rows and the map application, both changing
// the same objects. A named semaphore of the lock daemon, "/usr/QZ/xxmap".
#pragma once

class _phone;
class _phoneline;

extern _phone* _semaphorePhone;
extern _phoneline* _semaphorePhoneline;
extern int _semaphoreAddr;

// The semaphore's handle, 0 on failure.
int openNotifySemaphore(const char* name);
void closeNotifySemaphore(int handle);
// 1 when the lock daemon granted (or took the release of) the semaphore, else 0.
int lockNotifySemaphore(int handle);
int unlockNotifySemaphore(int handle);

// The semaphore in _semaphoreAddr taken and let go in nested pairs: only
// the outermost pair goes to the lock daemon. The daemon holds it around the
// whole of each row, from its lookup to its last write, so that the map
// application's edits of the same list fields never interleave with the
// row's; a row's own pair inside that costs nothing. 1 on success, else 0.
int holdNotifySemaphore();
int releaseNotifySemaphore();
