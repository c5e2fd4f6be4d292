// An audit file as the viewer reads it: checked once as an audit file, then
// read a slice at a time from the event loop so the window keeps answering
// however long the file is, each slice giving the text of the records that
// pass the criteria. New Updates begins where the last reading stopped.
#pragma once

#include <sys/types.h>

#include <string>

#include "AuditRecords.h"

namespace zrsadmin {

class AuditFeed {
public:
    enum Open { Opened, CannotOpen, NotAudit, NoNewUpdates, StatError, SeekError };

    AuditFeed() = default;
    ~AuditFeed();
    AuditFeed(const AuditFeed&) = delete;
    AuditFeed& operator=(const AuditFeed&) = delete;

    // From the start (fromOffset false) or from where the last reading of
    // the same file stopped. The file is opened with the caller's own
    // rights and never through a link.
    Open open(const std::string& path, bool fromOffset);
    // Appends the text of at most maxRecords records to out; false once the
    // file is done (ended, or a record that does not fit), when it is closed.
    bool slice(const AuditCriteria& criteria, size_t maxRecords, std::string& out);
    // Save As: each passing record's bytes in place of its text; the read
    // offset and the count stay.
    bool sliceBytes(const AuditCriteria& criteria, size_t maxRecords, std::string& out);
    void close();

    bool reading() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    size_t shown() const { return shown_; }
    off_t offset() const { return offset_; }

private:
    bool next(AuditRecord& r);

    int fd_ = -1;
    std::string path_;
    std::string buffer_;   // read but not yet taken
    size_t at_ = 0;        // into buffer_
    off_t offset_ = 0;     // the file's bytes taken as records
    off_t readFrom_ = 0;   // where this reading's bytes begin in the file
    size_t shown_ = 0;
    bool saving_ = false;
    bool ended_ = false;
};

// The text of a warning of the viewer for that outcome of open.
std::string feedWarning(AuditFeed::Open outcome, const std::string& path);

}  // namespace zrsadmin
