// Small stand-ins for calls that the system's daemons expect from the platform.
#include "qzutil.h"

#include <signal.h>

// Answers a fixed limit and implements sigvector on top of sigaction, translating the handler,
// mask and flags both ways.
int QZup_limit() { return 1024; }

int sigvector(int Signal, const struct sigvec* Invec, struct sigvec* Outvec) {
    struct sigaction next {};
    struct sigaction previous {};
    if (Invec) {
        next.sa_handler = Invec->sv_handler;
        sigemptyset(&next.sa_mask);
        // Bit sig - 1 stands for signal sig, so a mask of 0x4 blocks signal 3 while the handler
        // runs.
        for (int sig = 1; sig <= 32; ++sig)
            if (Invec->sv_mask & (1u << (sig - 1))) sigaddset(&next.sa_mask, sig);
        if (Invec->sv_flags & SV_ONSTACK) next.sa_flags |= SA_ONSTACK;
        if (Invec->sv_flags & SV_RESETHAND) next.sa_flags |= SA_RESETHAND;
        // The sense is inverted: without SV_INTERRUPT, interrupted calls are restarted.
        if (!(Invec->sv_flags & SV_INTERRUPT)) next.sa_flags |= SA_RESTART;
    }
    // A null Invec changes nothing and only queries; on failure Outvec is left untouched.
    if (sigaction(Signal, Invec ? &next : nullptr, &previous) != 0) return -1;
    if (Outvec) {
        Outvec->sv_handler = previous.sa_handler;
        Outvec->sv_mask = 0;
        for (int sig = 1; sig <= 32; ++sig)
            if (sigismember(&previous.sa_mask, sig) == 1) Outvec->sv_mask |= static_cast<int>(1u << (sig - 1));
        Outvec->sv_flags = 0;
        if (previous.sa_flags & SA_ONSTACK) Outvec->sv_flags |= SV_ONSTACK;
        if (previous.sa_flags & SA_RESETHAND) Outvec->sv_flags |= SV_RESETHAND;
        if (!(previous.sa_flags & SA_RESTART)) Outvec->sv_flags |= SV_INTERRUPT;
    }
    return 0;
}
