// The leak checker's interface where the build has one (the sanitizer build),
// and calls that do nothing where it has none, so that a test program builds
// in every configuration. QZTEST_LEAK_CHECKER is defined when it is there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QZTEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZTEST_LEAK_CHECKER 1
#endif
#endif

#ifdef QZTEST_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace qztest {

// While one lives, what this thread allocates is never reported as a leak:
// for what a test knowingly leaves (records kept for the life of the
// process, or the stage of a child that ends through the program's exit).
class LeaksIgnored {
public:
    LeaksIgnored() {
#ifdef QZTEST_LEAK_CHECKER
        __lsan_disable();
#endif
    }
    ~LeaksIgnored() {
#ifdef QZTEST_LEAK_CHECKER
        __lsan_enable();
#endif
    }
    LeaksIgnored(const LeaksIgnored&) = delete;
    LeaksIgnored& operator=(const LeaksIgnored&) = delete;
};

// From here to the end of the process nothing this thread allocates is
// reported: in a child that ends through the program's exit.
inline void ignoreLeaksFromNowOn() {
#ifdef QZTEST_LEAK_CHECKER
    __lsan_disable();
#endif
}

// The object (from new or malloc) and all it points to are never reported:
// for a record the code keeps for the life of the process that the test has
// no way to end.
inline void keptForLife(const void* object) {
#ifdef QZTEST_LEAK_CHECKER
    __lsan_ignore_object(object);
#else
    (void)object;
#endif
}

// Runs the leak check now and says whether it found a leak (its report is on
// the standard error); false without the checker.
inline bool leaksFoundNow() {
#ifdef QZTEST_LEAK_CHECKER
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

}  // namespace qztest
