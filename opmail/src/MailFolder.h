// The message table of one Unix mailbox: every message starts with a line
// beginning "From ". Text messages are listed; image packets (the separate
// mails that carry one picture) are kept beside them and never listed.
//
// The folder is outside input: every field is cut to its width, an image
// identifier is taken only when it is a plain file-name word, and the folder
// is rewritten under the delivery's dot-lock and an fcntl lock, keeping the
// mail that arrived after the last load.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct MessageRecord {
    std::string ID;   // image identifier, at most 19 bytes
    char type = 't';  // 't' text message, 'i' image packet
    int index = 0;
    int order = 0;
    int scrIdx = 0;
    long seekNumber = 0;
    char status = 'N';  // 'N' new, 'U' unread, 'R' read, 'D' deleted
    int nPkt = 0;
    std::string From, Date, To, Subject;
    long nChar = 0;
    int nLines = 0;
    unsigned long timerId = 0;  // pending incomplete-image timer of the view
    bool timedOut = false;
};

// The text-end marker that a message announcing an image carries before its
// trailer line "<packets> <identifier>".
extern const char kMailFooter[];

// Field widths, the terminating byte included.
enum { kIdWidth = 20, kFromWidth = 90, kDateWidth = 30, kToWidth = 50, kSubjectWidth = 90 };

// An identifier read from mail names a file of the run's own directory: only
// letters, digits, '.', '_' and '-', not empty, not "." or "..", short enough
// for the field.
bool isSafeImageId(const std::string& id);

// "ZRI k of n, id" after the subject's "ZRI ": true with the three parts when
// 1 <= k <= n <= kMaxPackets and the identifier is safe.
bool parseImageSubject(const std::string& afterZri, int* order, int* total, std::string* id);
// "<n> <id>": the trailer line after the text-end marker.
bool parseFooterLine(const std::string& line, int* total, std::string* id);

enum { kMaxPackets = 100000 };

class MailFolder {
public:
    enum LoadResult { loaded = 0, cannotOpen = 1, changed = 2 };
    enum RewriteResult {
        rewritten = 1,
        rewriteTempFailed = 2,
        rewriteReadFailed = 3,
        rewriteWriteFailed = 4,
        rewriteChanged = 5
    };

    explicit MailFolder(size_t maxRecords = 1000) : maxRecords_(maxRecords) {}

    void setPath(const std::string& path) { path_ = path; }
    const std::string& path() const { return path_; }
    // Where the rewrite keeps its working copy (the run's own directory).
    void setWorkDir(const std::string& dir) { workDir_ = dir; }
    // How long the rewrite waits for a delivery holding the dot-lock, in
    // milliseconds; a lock older than five minutes is taken as stale.
    void setLockWait(long ms) { lockWaitMs_ = ms; }

    // Full or incremental load; an incremental one reads only what was
    // appended since and reports a folder rewritten under it as changed.
    int load(bool incremental);
    // Loads from an open stream as if it were the folder (full load); used
    // by the fuzz target.
    int loadStream(FILE* in, long size);

    // The bytes of record i from its "From " line up to, not including, the
    // blank separator line; false when they cannot all be read.
    bool messageText(size_t i, std::string* out) const;

    // Writes the status letters back and drops deleted messages, then empties
    // the table. Mail delivered since the last load is kept.
    int rewrite();

    // The message list's lines, one per text message not deleted.
    std::vector<std::string> listLines() const;
    // Marks the text message at list position pos deleted with its packets
    // and renumbers the lines after it; false without such a message. The
    // caller cancels the records' image timers first.
    bool markDeleted(int pos);
    // The record of list position pos, or -1.
    int recordAt(int pos) const;

    void clear();

    std::vector<MessageRecord>& records() { return records_; }
    const std::vector<MessageRecord>& records() const { return records_; }
    int textCount() const { return textCount_; }
    // The load met more messages than the table holds; they are kept in the
    // folder but not listed.
    bool truncated() const { return truncated_; }
    // The trailer after a text-end marker was malformed (reported once per load).
    bool footerError() const { return footerError_; }
    // The last load found no file at the path: no mail was delivered yet.
    bool missing() const { return missing_; }

private:
    int readRecords(FILE* in, long start, long size, bool resume);

    std::string path_;

    bool missing_ = false;
    std::string workDir_ = "/tmp";
    long lockWaitMs_ = 300000;
    size_t maxRecords_;
    std::vector<MessageRecord> records_;
    int textCount_ = 0;
    bool truncated_ = false;
    bool footerError_ = false;
};
