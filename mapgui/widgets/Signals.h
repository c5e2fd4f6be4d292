// Signal dispositions set in one place, for one signal, all signals or the
// termination and core-dump groups; every call leaves alone the signal that
// the memory-debugging setting reserves. No X here: command-line tools link it.
#pragma once

// 1 when signal is the reserved one (LSDMEM_DEBUG "nfdataonsig=N"), else 0.
int isReservedSignal(int signal);
// The result of sigaction (0 or -1); 0 without a change for the reserved signal.
int ignoreSignal(int signal);
int defaultSignal(int signal);
int setSignalHandler(int signal, void (*handler)(int));
// The first non-zero result of the single calls, or 0.
int ignoreAllSignals();
int defaultAllSignals();
int setAllSignalHandlers(void (*handler)(int));
int setTerminationHandlers(void (*handler)(int));
int setCoreDumpHandlers(void (*handler)(int));
int setFatalSignalHandlers(void (*handler)(int));
[[noreturn]] void dieWithSignal(int signal);
