/*
 * Turns whatever pieces the reader returns into whole records. getnextrec drives it: it refills
 * the buffer through readsock when fewer than two bytes remain, looks for the delimiters with
 * find, and passes over bytes with consume, which remembers the last one. The positions, prev_,
 * recline and resuming_ together are the state between calls, so reset clears them all before
 * another connection is read.
 */
#include "om_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

void RecordStream::reset() {
    at_ = end_ = 0;
    recline.clear();
    prev_ = 0;
    resuming_ = false;
}

int RecordStream::readsock() {
    // One block, made once: a read fills it in place. What is left (at most
    // one byte) moves to the front and the read lands behind it.
    if (buf_.empty()) buf_.resize(static_cast<size_t>(kReadSize) + 1);
    const size_t kept = held();
    if (kept > 0 && at_ > 0) memmove(&buf_[0], &buf_[at_], kept);
    at_ = 0;
    end_ = kept;
    int room = kReadSize - static_cast<int>(kept);
    int n = reader_(&buf_[kept], room);
    if (n > room) n = room;
    if (n > 0) end_ = kept + static_cast<size_t>(n);
    // The buffer has one byte more than kReadSize for this terminator, which the debug trace's %s
    // relies on.
    buf_[end_] = '\0';
    if (n == kNothingYet) return n;
    if (n <= 0) {
        trace_.tracef("%s: error in socket read call: %s\n", trace_.program().c_str(), strerror(errno));
        return n;
    }
    if (trace_.level == 99) {
        trace_.tracef("Readrc (%d)\n", n);
        trace_.tracef("Input len(%d) bufin=(%s)\n", static_cast<int>(end_), buf_.data());
    }
    return static_cast<int>(end_);
}

int RecordStream::endOfStream() {
    at_ = end_ = 0;
    recline.clear();
    if (trace_.level >= 1) trace_.writetrace("No more topology data from socket\n");
    return 0;
}

size_t RecordStream::find(const char* delim) const {
    const std::string_view bytes(buf_.data(), end_);
    size_t from = at_;
    while ((from = bytes.find(delim, from)) != std::string_view::npos) {
        // A match at the first unconsumed byte has its predecessor in prev_: when one read ends in
        // a backslash and the next starts with %E, that delimiter still counts as escaped.
        char before = from == at_ ? prev_ : bytes[from - 1];
        if (before != '\\') return from - at_;
        ++from;
    }
    return std::string::npos;
}

void RecordStream::consume(size_t n) {
    if (n == 0) return;
    prev_ = buf_[at_ + n - 1];
    at_ += n;
}

std::string RecordStream::slice(size_t n) const { return std::string(buf_.data() + at_, n); }

void RecordStream::tooLong(const std::string& gathered) {
    trace_.tracef("current topo record exceeds max length (%d) (", static_cast<int>(kMaxRecord + 1));
    trace_.writetrace(gathered.substr(0, 100) + ")\n");
}

int RecordStream::getnextrec() {
    if (!resuming_) recline.clear();
    resuming_ = false;
    for (;;) {
        if (held() < 2) {
            int n = readsock();
            if (n == kNothingYet) {
                resuming_ = true;
                return kNoRecordYet;
            }
            if (n < 1) return endOfStream();
            continue;
        }
        if (recline.empty()) {
            size_t s = find("%S");
            if (s == std::string::npos) {
                // A "%" at the end may begin the "%S" of the next read.
                consume(back() == '%' ? held() - 1 : held());
                continue;
            }
            consume(s);
            if (held() < 2) continue;
        }
        size_t e = find("%E");
        if (e != std::string::npos) {
            // e counts the bytes before %E, so the record gains e + 2: with 10 gathered and e at 5
            // it becomes 17 long.
            if (recline.size() + e + 2 <= kMaxRecord) {
                recline.append(buf_.data() + at_, e + 2);
                consume(e + 2);
                return static_cast<int>(recline.size());
            }
            tooLong(recline + slice(std::min<size_t>(e + 2, 100)));
            recline.clear();
            consume(e + 2);
            continue;
        }
        // A last % may be the first half of %E, so it stays held for the next read: 100 bytes
        // ending in % give 99 to recline.
        size_t take = held() - (back() == '%' ? 1 : 0);
        if (recline.size() + take > kMaxRecord) {
            tooLong(recline + slice(std::min<size_t>(take, 100)));
            recline.clear();
            // The rest of the dropped record is skipped up to the next "%S".
            consume(take);
            continue;
        }
        recline.append(buf_.data() + at_, take);
        consume(take);
    }
}
