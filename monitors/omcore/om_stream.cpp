#include "om_stream.h"

#include <cerrno>
#include <cstring>

void RecordStream::reset() {
    pending_.clear();
    recline.clear();
    prev_ = 0;
    resuming_ = false;
}

int RecordStream::readsock() {
    char buf[kReadSize];
    int room = kReadSize - static_cast<int>(pending_.size());
    int n = reader_(buf, room);
    if (n == kNothingYet) return n;
    if (n <= 0) {
        trace_.tracef("%s: error in socket read call: %s\n", trace_.program().c_str(), strerror(errno));
        return n;
    }
    if (n > room) n = room;
    pending_.append(buf, static_cast<size_t>(n));
    if (trace_.level == 99) {
        trace_.tracef("Readrc (%d)\n", n);
        trace_.tracef("Input len(%d) bufin=(%s)\n", static_cast<int>(pending_.size()), pending_.c_str());
    }
    return static_cast<int>(pending_.size());
}

int RecordStream::endOfStream() {
    pending_.clear();
    recline.clear();
    if (trace_.level >= 1) trace_.writetrace("No more topology data from socket\n");
    return 0;
}

size_t RecordStream::find(const char* delim) const {
    size_t at = 0;
    while ((at = pending_.find(delim, at)) != std::string::npos) {
        char before = at == 0 ? prev_ : pending_[at - 1];
        if (before != '\\') return at;
        ++at;
    }
    return std::string::npos;
}

void RecordStream::consume(size_t n) {
    if (n == 0) return;
    prev_ = pending_[n - 1];
    pending_.erase(0, n);
}

void RecordStream::tooLong(const std::string& gathered) {
    trace_.tracef("current topo record exceeds max length (%d) (", static_cast<int>(kMaxRecord + 1));
    trace_.writetrace(gathered.substr(0, 100) + ")\n");
}

int RecordStream::getnextrec() {
    if (!resuming_) recline.clear();
    resuming_ = false;
    for (;;) {
        if (pending_.size() < 2) {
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
                consume(pending_.back() == '%' ? pending_.size() - 1 : pending_.size());
                continue;
            }
            consume(s);
            if (pending_.size() < 2) continue;
        }
        size_t e = find("%E");
        if (e != std::string::npos) {
            std::string piece = pending_.substr(0, e + 2);
            if (recline.size() + piece.size() <= kMaxRecord) {
                recline += piece;
                consume(e + 2);
                return static_cast<int>(recline.size());
            }
            tooLong(recline + piece);
            recline.clear();
            consume(e + 2);
            continue;
        }
        size_t take = pending_.size() - (pending_.back() == '%' ? 1 : 0);
        if (recline.size() + take > kMaxRecord) {
            tooLong(recline + pending_.substr(0, take));
            recline.clear();
            // The rest of the dropped record is skipped up to the next "%S".
            consume(take);
            continue;
        }
        recline += pending_.substr(0, take);
        consume(take);
    }
}
