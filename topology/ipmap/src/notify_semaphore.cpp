// The notification semaphore over the engine's lock-daemon client.
#include "NotifySemaphore.h"

#include "zrlock.h"
#include "zrotphone.h"

_phone* _semaphorePhone = nullptr;
_phoneline* _semaphorePhoneline = nullptr;
int _semaphoreAddr = 0;

int openNotifySemaphore(const char* name) {
    if (_semaphorePhone == nullptr) _semaphorePhone = new _phone;
    return zrOpenSemaphore(name, _semaphorePhone, &_semaphorePhoneline);
}

void closeNotifySemaphore(int handle) {
    if (_semaphorePhoneline == nullptr) return;
    zrCloseSemaphore(handle, _semaphorePhoneline);
    delete _semaphorePhoneline;
    _semaphorePhoneline = nullptr;
}

int lockNotifySemaphore(int handle) {
    return _semaphorePhoneline != nullptr && handle != 0 ? zrLockSemaphore(handle, _semaphorePhoneline) : 0;
}

int unlockNotifySemaphore(int handle) {
    return _semaphorePhoneline != nullptr && handle != 0 ? zrUnlockSemaphore(handle, _semaphorePhoneline) : 0;
}

namespace {
int heldDepth = 0;
}

int holdNotifySemaphore() {
    if (heldDepth > 0) {
        ++heldDepth;
        return 1;
    }
    if (lockNotifySemaphore(_semaphoreAddr) != 1) return 0;
    heldDepth = 1;
    return 1;
}

int releaseNotifySemaphore() {
    if (heldDepth > 1) {
        --heldDepth;
        return 1;
    }
    if (heldDepth == 0) return 0;
    heldDepth = 0;
    return unlockNotifySemaphore(_semaphoreAddr);
}
