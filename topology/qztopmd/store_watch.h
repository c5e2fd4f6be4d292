// Whether a store's files may have changed, told without a call per file: a
// look at a file's stamps by its name costs a path walk each time, for every
// request that asks whether what the daemon keeps is still what the store
// holds. The kernel queues a note of each change of the watched names
// instead, and one read without waiting tells whether any came.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class StoreWatch {
public:
    StoreWatch() = default;
    ~StoreWatch();
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Watches the files named and every folder on the way to each, for the
    // file's contents, stamps or the entry being replaced. False, watching
    // nothing, when the kernel refuses any of it.
    bool watch(const std::vector<std::string>& paths);
    bool active() const { return fd >= 0; }
    // Grows with each read that found changes queued (or lost notes of any,
    // the queue having overflowed): equal to an earlier count when nothing
    // watched changed since. A name replaced is watched anew; one that can no
    // longer be watched ends the watch: active() is then false and nothing
    // is told (0).
    uint64_t changes();

private:
    void stop();

    struct Watched {
        int wd;
        std::string name;  // the one entry of the folder that counts
    };
    int fd = -1;
    uint64_t count = 1;
    std::vector<std::string> paths_;
    std::vector<Watched> watched;
};
