// The pager's waits. Every pause and every time-out of the modem and the
// sessions is given in the figures of a real line and scaled by the setting
// ZRPAGER_TIME_SCALE (percent, default 100). Every wait also watches the stop
// request of a signal: the handler only sets a flag and writes to a pipe, and
// the wait that sees it runs the stop hook at once, in the loop's own time.
#pragma once

// Milliseconds of a wait given in tenths of a second, scaled.
long pagerScaledMs(long tenths);

// The handlers for SIGTERM and SIGINT; false when they cannot be installed.
bool pagerCatchStop();
bool pagerStopRequested();
// Runs when a wait sees a stop request (and when pagerCheckStop is called
// with one pending); it does not return.
void pagerOnStop(void (*hook)());
void pagerCheckStop();

// 1 readable, 0 time is up; the stop hook runs on a stop request; -1 on an
// error of the wait. timeoutMs < 0 waits without limit.
int pagerWaitReadable(int fd, long timeoutMs);
int pagerWaitWritable(int fd, long timeoutMs);
// A pause of whole seconds, scaled.
void pagerPause(int seconds);
