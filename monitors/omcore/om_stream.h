// Cutting an agent connection's byte stream into records: from an unescaped
// "%S" to the next unescaped "%E", bytes between records skipped. What is
// held at once is bounded (one read of kReadSize bytes, one record of
// 14999), and a record or a delimiter cut by the reads comes out as one read
// gives it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "om_trace.h"

class RecordStream {
public:
    // Reads at most max bytes into buf; the count, or 0 / negative at the
    // end of the connection. The daemon's reader serves its other sockets
    // while it waits.
    using Reader = std::function<int(char* buf, int max)>;
    // What a reader that never waits answers when nothing has come yet: the
    // stream keeps what it gathered and getnextrec gives kNoRecordYet.
    static constexpr int kNothingYet = -1000;
    static constexpr int kNoRecordYet = -1;

    static constexpr size_t kMaxRecord = 14999;
    // Large enough that a bulk load costs few reads; what is read is used
    // in place, never moved per record.
    static constexpr int kReadSize = 64 * 1024;

    RecordStream(Reader reader, OmTrace& trace) : reader_(std::move(reader)), trace_(trace) {}

    // Forgets what a previous connection left.
    void reset();
    // The next whole record into recline: its length, or 0 at the end of
    // the stream (a half-received record is dropped); kNoRecordYet when the
    // reader had nothing yet (the next call goes on where this one stopped).
    int getnextrec();
    // Bytes held that a later record may be made of (a daemon's loop calls
    // getnextrec again while there are, as its socket may stay silent).
    bool holdsBytes() const { return held() >= 2; }

    std::string recline;

private:
    int readsock();
    int endOfStream();
    size_t held() const { return end_ - at_; }
    char back() const { return buf_[end_ - 1]; }
    // The first n unconsumed bytes.
    std::string slice(size_t n) const;
    // The first unescaped delimiter in the unconsumed bytes, as an offset
    // from their start.
    size_t find(const char* delim) const;
    void consume(size_t n);
    void tooLong(const std::string& gathered);

    Reader reader_;
    OmTrace& trace_;
    // The bytes read are buf_[0, end_); those before at_ are consumed.
    std::vector<char> buf_;
    size_t at_ = 0, end_ = 0;
    // The byte before the unconsumed ones (0 when none): decides whether a
    // delimiter at their start is escaped.
    char prev_ = 0;
    // recline holds the part of a record gathered before the reader ran dry.
    bool resuming_ = false;
};
