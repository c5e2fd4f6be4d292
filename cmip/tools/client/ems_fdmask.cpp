// Descriptor masks of any size and the wait on them. The masks grow with
// the descriptors set in them and the wait is a poll over the set ones, so
// no descriptor number is written past a fixed set or left unwatched.
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzeclient.h"

extern "C" int ems_fd_bit(int operation, ems_fdmask* mask, int descriptor) {
    if (!mask || descriptor < 0) return 0;
    int word = descriptor / 32;
    uint32_t bit = 1u << (descriptor % 32);
    if (operation == EMS_FD_TEST) return word < mask->words && (mask->bits[word] & bit) ? 1 : 0;
    if (operation == EMS_FD_CLEAR) {
        if (word < mask->words) mask->bits[word] &= ~bit;
        return 0;
    }
    if (operation != EMS_FD_SET) return 0;
    if (word >= mask->words) {
        int words = word + 1;
        auto* grown = static_cast<uint32_t*>(std::realloc(mask->bits, sizeof(uint32_t) * static_cast<size_t>(words)));
        if (!grown)
            return ems_error(ems_state, 1, QZE_MSG_NO_MEMORY, EMS_KIND_NONE, 0, ems_builtin_text(QZE_MSG_NO_MEMORY));
        std::memset(grown + mask->words, 0, sizeof(uint32_t) * static_cast<size_t>(words - mask->words));
        mask->bits = grown;
        mask->words = words;
    }
    mask->bits[word] |= bit;
    return 0;
}

extern "C" void ems_fd_free(ems_fdmask* mask) {
    if (!mask) return;
    std::free(mask->bits);
    mask->bits = nullptr;
    mask->words = 0;
}

extern "C" int ems_wait_input(const ems_fdmask* mask, int* ready, int seconds) {
    std::vector<pollfd> fds;
    for (int w = 0; mask && w < mask->words; ++w)
        for (int b = 0; b < 32; ++b)
            if (mask->bits[w] & (1u << b)) fds.push_back(pollfd{w * 32 + b, POLLIN, 0});
    int timeout = seconds > 0 ? (seconds > 2000000 ? 2000000000 : seconds * 1000) : -1;
    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0) return errno == EINTR ? 250 : errno;
    // fds is in ascending order, so the first ready one is the lowest.
    for (const pollfd& p : fds) {
        if (p.revents & POLLNVAL) return EBADF;
        if (p.revents) {
            *ready = p.fd;
            return 0;
        }
    }
    return 0;
}
