// The lock of a registration database: an open-file-description lock of the
// file beside it, so a rename of the database (a collection, a download)
// never drops it and two objects of one process exclude each other too.
// Shared and exclusive holds nest; an exclusive hold taken inside a shared
// one returns to shared when it ends.
#pragma once

#include <string>

class OrsLock {
public:
    OrsLock() = default;
    ~OrsLock();
    OrsLock(const OrsLock&) = delete;
    OrsLock& operator=(const OrsLock&) = delete;

    // Opens (creating 0640) the lock file; false when it cannot.
    bool Open(const std::string& path);
    // Opens the lock file only when it is there (a reader's: it creates nothing).
    bool OpenExisting(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Wait for the lock; false when the lock file is not open or fcntl fails.
    bool Shared();
    bool Exclusive();
    // A try without waiting: false when another holds it.
    bool TryExclusive();
    void ReleaseShared();
    void ReleaseExclusive();

private:
    bool set(short type, bool wait);
    bool take(bool exclusive, bool wait);
    int fd_ = -1;
    int shared_ = 0;
    int exclusive_ = 0;
};
