/*
 * Finds where a paging request ends in the bytes received so far, then splits that request into
 * its fields. A caller asks pageRequestLength first and, once the count is positive and no more
 * than it holds, hands exactly those bytes to parsePageRequest. Both look for a leading "page\n":
 * with it come a sender line and a body, without it a sender and one word, each ended by a NUL. No
 * state is kept between calls.
 */
#include "request.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kPage[] = "page\n";
const char kSummary[] = "summary\n";

bool prefixOf(const char* a, size_t an, const char* whole) {
    return an <= strlen(whole) && memcmp(a, whole, an) == 0;
}

}  // namespace

long pageRequestLength(const char* b, size_t have) {
    const size_t pageLen = sizeof kPage - 1;
    if (prefixOf(b, have < pageLen ? have : pageLen, kPage) && have < pageLen) return 0;
    long result = 0;
    if (have >= pageLen && memcmp(b, kPage, pageLen) == 0) {
        const void* nl = memchr(b + pageLen, '\n', have - pageLen);
        if (nl == nullptr) {
            result = 0;
        } else {
            const size_t body = static_cast<size_t>(static_cast<const char*>(nl) - b) + 1;
            const size_t rest = have - body;
            const size_t sumLen = sizeof kSummary - 1;
            // A summary ends with its own newline and needs no NUL: for "page\nann\nsummary\n"
            // body is 9 and the length 9 + 8 = 17.
            if (rest >= sumLen && memcmp(b + body, kSummary, sumLen) == 0) return static_cast<long>(body + sumLen);
            const void* nul = memchr(b + body, 0, rest);
            if (nul != nullptr) return static_cast<long>(static_cast<const char*>(nul) - b) + 1;
            result = 0;
        }
    } else {
        const void* first = memchr(b, 0, have);
        if (first != nullptr) {
            const size_t at = static_cast<size_t>(static_cast<const char*>(first) - b) + 1;
            const void* second = memchr(b + at, 0, have - at);
            if (second != nullptr) return static_cast<long>(static_cast<const char*>(second) - b) + 1;
        }
    }
    // Reached only while no end was found: 4095 bytes still mean wait, 4096 end the waiting with
    // -1.
    return have >= kPageRequestMax ? -1 : result;
}

PageRequest parsePageRequest(const char* b, size_t len) {
    // The kind starts as Bad, so an early return below has only the error to set.
    PageRequest r;
    const std::string all(b, len);
    const size_t pageLen = sizeof kPage - 1;
    if (all.compare(0, pageLen, kPage) != 0) {
        const size_t nul = all.find('\0');
        if (nul == std::string::npos) {
            r.error = "Request not understood";
            return r;
        }
        r.sender = all.substr(0, nul);
        const std::string what = all.substr(nul + 1, all.find('\0', nul + 1) - nul - 1);
        if (what == "status") r.kind = PageRequest::Status;
        else r.error = "Request not understood";
        return r;
    }
    const size_t nl = all.find('\n', pageLen);
    if (nl == std::string::npos) {
        r.error = "Request not understood";
        return r;
    }
    r.sender = all.substr(pageLen, nl - pageLen);
    std::string body = all.substr(nl + 1);
    if (body == kSummary) {
        r.kind = PageRequest::Summary;
        return r;
    }
    if (!body.empty() && body.back() == '\0') body.pop_back();
    if (body.find('\0') != std::string::npos) {
        r.error = "Request not understood";
        return r;
    }
    size_t at = 0;
    // Takes the next word and steps over just one space after it, so further spaces stay in the
    // message. At the end of the body it gives an empty word.
    auto word = [&]() {
        while (at < body.size() && body[at] == ' ') ++at;
        const size_t end = body.find(' ', at);
        std::string w = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? body.size() : end + 1;
        return w;
    };
    std::string w = word();
    if (w == "-p") {
        const std::string p = word();
        char* end = nullptr;
        const long v = strtol(p.c_str(), &end, 10);
        // The empty word needs its own test: strtol reads it as 0 and leaves *end at the
        // terminator, which would pass as priority 0.
        if (p.empty() || *end != 0 || v < 0 || v > 5) {
            r.error = "Priority must be 0 to 5";
            return r;
        }
        r.priority = static_cast<int>(v);
        w = word();
    }
    // The order of options is fixed: after -n the next word is the address, even if it reads -p.
    if (w == "-n") {
        r.touchTone = true;
        w = word();
    }
    if (w.empty()) {
        r.error = "No address given";
        return r;
    }
    r.address = w;
    r.message = at < body.size() ? body.substr(at) : "";
    r.kind = PageRequest::Page;
    return r;
}
