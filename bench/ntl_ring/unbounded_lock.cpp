// The ring's lock as writers took it before their wait had a bound: a few
// tries, then a wait for as long as the holder keeps the lock. Only the
// benchmark's anchor, a copy of libnettrace built with this lock, has it.
#define lockRing lockRingWithABound
#include "ntl_ring.cpp"
#undef lockRing

namespace ntl {

err_num lockRing(const Ring& ring, RingWait) {
    int rc = pthread_mutex_trylock(&ring.sync->lock);
    for (int spin = 0; rc == EBUSY && spin < kLockSpins; ++spin) {
        for (int k = 0; k < 16; ++k) cpuPause();
        rc = pthread_mutex_trylock(&ring.sync->lock);
    }
    if (rc == EBUSY) rc = pthread_mutex_lock(&ring.sync->lock);
    if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(&ring.sync->lock);
    return rc == 0 ? 0 : sysErr(TL_SEM_P, rc);
}

}  // namespace ntl
