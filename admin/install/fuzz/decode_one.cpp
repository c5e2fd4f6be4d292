#include "decode_one.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "dictionary.h"
#include "qzcrun.h"

namespace {

// A run's end is thrown back to the caller instead of ending the process.
struct RunEnded {
    int status;
};
[[noreturn]] void throwEnd(int status) { throw RunEnded{status}; }

}  // namespace

int indexDecodeOne(const uint8_t* data, size_t size) {
    qzc::setExitHook(throwEnd);
    int fd = memfd_create("qzindex", MFD_CLOEXEC);
    if (fd < 0) return 1;
    size_t done = 0;
    while (done < size) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int result = 0;
    try {
        // Read both ways: as a product index and as the system index of "a".
        qzc::freeEntries(qzc::read_index(path, nullptr, 0));
        qzc::freeEntries(qzc::read_index(path, "a", 1));
    } catch (const RunEnded& e) {
        result = e.status;
    }
    close(fd);
    return result;
}
