// The checksum of a database's bytes as they arrive (orsstreamsum.h).
#include "orsstreamsum.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "orsf.h"

static_assert(ORS_HEADER_LEN == 281, "the header's length is the file format's");

void ORSstreamSum::line(const char* p, size_t n) {
    // As CsumFile reads them: lines not of an entry's form (those longer than
    // any entry among them), and deleted ones, count nothing.
    if (n > ORS_LINE_BUF) return;
    bool live = false;
    uint32_t time = 0;
    if (QZsOrsLineForm(p, n, &live, &time) && live) sum_ = static_cast<uint16_t>(sum_ + ORSf::calc_csum(p, n));
}

void ORSstreamSum::Feed(const unsigned char* data, size_t n) {
    const char* p = reinterpret_cast<const char*>(data);
    if (headerLeft_) {
        size_t skip = n < headerLeft_ ? n : headerLeft_;
        headerLeft_ -= skip;
        p += skip;
        n -= skip;
    }
    // The whole lines of the block, summed a batch at a time.
    constexpr size_t kBatch = 64;
    std::string_view batch[kBatch];
    size_t held = 0;
    auto flush = [&] {
        sum_ = static_cast<uint16_t>(sum_ + ORSf::SumOfLines(batch, held));
        held = 0;
    };
    while (n > 0) {
        const void* nl = std::memchr(p, '\n', n);
        if (skipping_) {
            // The rest of a line too long to be an entry: up to its end.
            if (!nl) break;
            skipping_ = false;
            size_t rest = static_cast<size_t>(static_cast<const char*>(nl) - p) + 1;
            p += rest;
            n -= rest;
            continue;
        }
        if (!nl) {
            partial_.append(p, n);
            // Never more than a line may be: the rest is passed over.
            if (partial_.size() >= ORS_LINE_BUF) {
                partial_.clear();
                skipping_ = true;
            }
            break;
        }
        size_t len = static_cast<size_t>(static_cast<const char*>(nl) - p) + 1;
        if (!partial_.empty()) {
            partial_.append(p, len);
            line(partial_.data(), partial_.size());
            partial_.clear();
        } else if (len <= ORS_LINE_BUF) {
            bool live = false;
            uint32_t time = 0;
            if (QZsOrsLineForm(p, len, &live, &time) && live) {
                batch[held++] = std::string_view(p, len);
                if (held == kBatch) flush();
            }
        }
        p += len;
        n -= len;
    }
    flush();
}

std::string ORSstreamSum::Sum() const {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", sum_);
    return text;
}
