// Memory of one decode of a hostile PEI message: get requests whose filter
// is an and-filter tree of tiny leaves (empty and-filters, present items,
// not-filters of an empty and-filter), each leaf a few octets that decode
// into records of hundreds, at 256 KiB, 537 KB, 3.76 MB and 16 MiB (from 256
// KiB on the budget is 8 times the message; below, a floor of 2 MiB).
//
// What a decode really holds is counted by the allocator, not by the pool:
// this program puts its own malloc family in front of glibc's and counts the
// octets of every live block (malloc_usable_size), so the peak over a decode
// is everything the decoder took, its pool's slabs and whatever else it
// allocated, whatever the pool believes it spent. Each decode runs in a
// child forked before any decode, so no slab kept from an earlier decode
// hides in the count. The resident high-water mark's rise over the decode
// (reset through /proc/self/clear_refs before it) and the pool's own count
// are shown beside it. A decode of such a message ends in the codec's error
// 18 once it has used its budget.
//
// Goal: the largest allocator peak, over every shape and size, at most 8
// times the message (the message is the anchor: the decode of a message
// holds no more than eight times its octets). In a sanitizer build the
// allocator is the sanitizer's and the count is not taken: the line says so
// and the verdict is the pool's own, which is no figure.
#include <qzc_pei.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../figures.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QZ_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QZ_BENCH_SANITIZED 1
#endif
#endif

namespace {

// Octets in live blocks, and the most there were since the last reset.
std::atomic<long> liveOctets{0};
std::atomic<long> peakOctets{0};

#ifndef QZ_BENCH_SANITIZED

void counted(void* p) {
    if (p == nullptr) return;
    long now = liveOctets.fetch_add(static_cast<long>(malloc_usable_size(p))) +
               static_cast<long>(malloc_usable_size(p));
    long peak = peakOctets.load();
    while (now > peak && !peakOctets.compare_exchange_weak(peak, now)) {
    }
}

void uncounted(void* p) {
    if (p != nullptr) liveOctets.fetch_sub(static_cast<long>(malloc_usable_size(p)));
}
#endif

}  // namespace

#ifndef QZ_BENCH_SANITIZED
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    counted(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    counted(p);
    return p;
}
void* realloc(void* old, size_t n) {
    size_t was = old != nullptr ? malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, n);
    if (p != nullptr || n == 0) {
        liveOctets.fetch_sub(static_cast<long>(was));
        counted(p);
    }
    return p;
}
void* memalign(size_t align, size_t n) {
    void* p = __libc_memalign(align, n);
    counted(p);
    return p;
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) {
    void* p = memalign(align, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    uncounted(p);
    __libc_free(p);
}
}
#endif

namespace {

using Octets = std::vector<unsigned char>;

Octets hex(const char* s) {
    Octets out;
    int nib = -1;
    for (; *s; ++s) {
        int v;
        if (*s >= '0' && *s <= '9') v = *s - '0';
        else if (*s >= 'A' && *s <= 'F') v = *s - 'A' + 10;
        else continue;
        if (nib < 0) {
            nib = v;
        } else {
            out.push_back(static_cast<unsigned char>(nib * 16 + v));
            nib = -1;
        }
    }
    return out;
}

Octets tlv(unsigned char id, const Octets& content) {
    Octets out{id};
    size_t n = content.size();
    if (n < 128) {
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(0x84);
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(n >> s));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// An and-filter over `leaves` copies of leaf, 64 to a list.
Octets andTree(const Octets& leaf, long leaves) {
    Octets inner;
    if (leaves <= 64) {
        for (long i = 0; i < leaves; ++i) inner.insert(inner.end(), leaf.begin(), leaf.end());
    } else {
        long per = (leaves + 63) / 64;
        for (long left = leaves; left > 0; left -= per) {
            Octets sub = andTree(leaf, std::min(per, left));
            inner.insert(inner.end(), sub.begin(), sub.end());
        }
    }
    return tlv(0xA9, inner);
}

// A get request of class 3, non-specific instance, with the filter given.
Octets getWithFilter(const Octets& filter) {
    Octets head = hex("81 01 03 83 00");
    head.insert(head.end(), filter.begin(), filter.end());
    return tlv(0xA3, tlv(0x30, head));
}

// The resident high-water mark of the process, in octets, and its reset.
long highWater() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return -1;
}
bool resetHighWater() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out.flush());
}

struct Peak {
    int rc = 0;
    long held = 0;      // the allocator's peak of live octets over the decode
    size_t pool = 0;    // the pool's own count
    long resident = 0;  // the rise of the high-water mark; -1 when unknown
};

Peak decodeOnce(Octets& msg) {
    Peak p;
    bool reset = resetHighWater();
    long before = highWater();
    long liveBefore = liveOctets.load();
    peakOctets.store(liveBefore);
    setp(msg.data(), static_cast<int>(msg.size()));
    p.rc = aarecover([] { aPEIMSG(); });
    p.pool = aaspent();
    p.held = peakOctets.load() - liveBefore;
    long after = highWater();
    aafreeall(aagetlist());
    p.resident = reset && before >= 0 && after >= 0 ? after - before : -1;
    return p;
}

// The decode of one message in a child that has decoded nothing before, so
// that the pool keeps no slab from an earlier decode; false when the child
// could not report.
bool decodeInChild(const Octets& msg, Peak& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // The input is the caller's, not the decode's: its pages are
        // touched, and its octets counted, before the decode begins.
        Octets copy = msg;
        Peak p = decodeOnce(copy);
        bool whole = write(fds[1], &p, sizeof p) == static_cast<ssize_t>(sizeof p);
        _exit(whole ? 0 : 1);
    }
    close(fds[1]);
    ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    struct Shape {
        const char* name;
        Octets leaf;
    } shapes[] = {
        {"empty and-filters", hex("A9 00")},
        {"present items", hex("A8 05 A4 03 81 01 01")},
        {"not of an empty and-filter", hex("AB 02 A9 00")},
    };
    std::vector<long> sizes = {256L * 1024, 537L * 1000, 3760L * 1000, 16L * 1024 * 1024};
    if (qzbench::quick()) sizes = {256L * 1024, 537L * 1000};

    // The goal's own number: not the pool's budget constant, which a change
    // to the pool would move with it.
    const double kAtMost = 8.0;
    qzbench::Figure worstHeld;
    double worst = 0;
    for (int round = 0; round < qzbench::rounds(3); ++round) {
        double roundWorst = 0;
        for (Shape& s : shapes) {
            for (long size : sizes) {
                Octets msg = getWithFilter(andTree(s.leaf, size / static_cast<long>(s.leaf.size())));
                Peak p;
                if (!decodeInChild(msg, p)) {
                    std::fprintf(stderr, "%s of %zu octets: the decoding child did not report\n", s.name,
                                 msg.size());
                    return 1;
                }
                double poolRatio = static_cast<double>(p.pool) / static_cast<double>(msg.size());
#ifdef QZ_BENCH_SANITIZED
                double heldRatio = poolRatio;
#else
                double heldRatio = static_cast<double>(p.held) / static_cast<double>(msg.size());
#endif
                roundWorst = std::max(roundWorst, heldRatio);
                if (round == 0) {
                    char resident[64] = "unknown";
                    if (p.resident >= 0)
                        std::snprintf(resident, sizeof resident, "%.2f MB (%.2fx)", p.resident / 1e6,
                                      static_cast<double>(p.resident) / static_cast<double>(msg.size()));
                    std::printf("%-28s %9zu octets: code %d, held %.2f MB (%.2fx), pool's count %.2f MB (%.2fx), "
                                "resident rise %s\n",
                                s.name, msg.size(), p.rc, p.held / 1e6, heldRatio, p.pool / 1e6, poolRatio, resident);
                    if (p.rc != 0 && p.rc != -2018) {
                        std::fprintf(stderr, "%s of %zu octets: unexpected code %d\n", s.name, msg.size(), p.rc);
                        return 1;
                    }
                }
            }
        }
        worstHeld.add(roundWorst);
        worst = std::max(worst, roundWorst);
    }
#ifdef QZ_BENCH_SANITIZED
    std::printf("(a sanitizer build: the allocator's count is not taken, the verdict is the pool's own)\n");
#endif
    qzbench::boundLine({"largest peak the allocator counts over a decode, over the message, hostile filters up to "
                        "16 MiB",
                        "x", "%.2f", true, kAtMost},
                       worstHeld);
    return worst <= kAtMost ? 0 : 1;
}
