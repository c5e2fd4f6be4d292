// Memory of one decode of a hostile PEI message: get requests whose filter
// is an and-filter tree of tiny leaves (empty and-filters, present items,
// not-filters of an empty and-filter), each leaf a few octets that decode
// into records of hundreds, at 256 KiB, 537 KB, 3.76 MB and 16 MiB (from 256
// KiB on the budget is 8 times the message; below, a floor of 2 MiB).
//
// Two peaks of each decode: what the decoder pool took (its own count, the
// malloc headers included), and how far the process's resident high-water
// mark rose over the decode (reset through /proc/self/clear_refs before it),
// each over the message's octets. A decode of such a message ends in the
// codec's error 18 once it has used its budget.
//
// Goal: the largest peak of the pool, over every shape and size, at most 8
// times the message; the resident rise is shown beside it (the pool's blocks
// are touched as they are filled, so the two agree but for the pages malloc
// keeps from earlier decodes, and in a sanitizer build the sanitizer's own
// room around each block).
#include <qzc_pei.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../figures.h"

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
    size_t pool = 0;
    long resident = 0;  // the rise of the high-water mark; -1 when unknown
};

Peak decodeOnce(Octets& msg) {
    Peak p;
    bool reset = resetHighWater();
    long before = highWater();
    setp(msg.data(), static_cast<int>(msg.size()));
    p.rc = aarecover([] { aPEIMSG(); });
    p.pool = aaspent();
    long after = highWater();
    aafreeall(aagetlist());
    p.resident = reset && before >= 0 && after >= 0 ? after - before : -1;
    return p;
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

    qzbench::Figure worstPool;
    double worst = 0;
    for (int round = 0; round < qzbench::rounds(3); ++round) {
        double roundWorst = 0;
        for (Shape& s : shapes) {
            for (long size : sizes) {
                Octets msg = getWithFilter(andTree(s.leaf, size / static_cast<long>(s.leaf.size())));
                // The input is the caller's, not the decode's: its pages are
                // touched before the mark is reset.
                Octets copy = msg;
                Peak p = decodeOnce(copy);
                double poolRatio = static_cast<double>(p.pool) / static_cast<double>(msg.size());
                roundWorst = std::max(roundWorst, poolRatio);
                if (round == 0) {
                    char resident[64] = "unknown";
                    if (p.resident >= 0)
                        std::snprintf(resident, sizeof resident, "%.2f MB (%.2fx)", p.resident / 1e6,
                                      static_cast<double>(p.resident) / static_cast<double>(msg.size()));
                    std::printf("%-28s %9zu octets: code %d, pool peak %.2f MB (%.2fx), resident rise %s\n", s.name,
                                msg.size(), p.rc, p.pool / 1e6, poolRatio, resident);
                    if (p.rc != 0 && p.rc != -2018) {
                        std::fprintf(stderr, "%s of %zu octets: unexpected code %d\n", s.name, msg.size(), p.rc);
                        return 1;
                    }
                }
            }
        }
        worstPool.add(roundWorst);
        worst = std::max(worst, roundWorst);
    }
    qzbench::boundLine({"largest decoder-pool peak over the message, hostile filters up to 16 MiB", "x", "%.2f",
                        true, static_cast<double>(QZC_DECODE_FACTOR)},
                       worstPool);
    return worst <= QZC_DECODE_FACTOR ? 0 : 1;
}
