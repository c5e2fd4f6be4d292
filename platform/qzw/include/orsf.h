// The registration database file read as its owner and its readers see it
// (the format is qzors.h's): walks over the live entries, over every line, or
// over the lines changed since a time, the header's global information and
// the checksum recomputed from the lines.
//
// Every pass through the file holds a shared lock of the lock file beside it
// ("qzors.lck" for "qzors"), so a pass never sees a change half made: writers
// and collections hold the same lock exclusively.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charstr.h"
#include "orslock.h"
#include "qzors.h"

#define ORS_MASTER_CLASS "1.3.6.1.4.1.59413.2.2.2.19"
#define ORS_SLAVE_CLASS "1.3.6.1.4.1.59413.2.2.2.18"

// The header, its line end included, and the line buffer.
#define ORS_HEADER_LEN 281
#define ORS_LINE_BUF 3426

// Results of the registration file classes.
#define ORS_NOT_FOUND (-1)
#define ORS_BAD_ARG (-3)
#define ORS_NOT_OPEN (-5)
#define ORS_DUPLICATE (-6)
#define ORS_TOO_LONG (-8)
#define ORS_IO_ERROR (-9)

class ORSf {
public:
    // Opens the file read-only; IsOpen() tells whether that worked.
    explicit ORSf(const char* path);
    virtual ~ORSf();
    ORSf(const ORSf&) = delete;
    ORSf& operator=(const ORSf&) = delete;

    bool IsOpen() const { return error_ == 0; }

    // Positions to the first entry and starts a pass (the shared lock).
    int Top();
    // Ends the pass early; a walk that reached its end has ended it already.
    void EndPass();

    // The next live entry: 0, -1 after the last, -9 on a read error, -5 when
    // not open. The entry's line becomes the current line.
    int Get(QZsOrsEntry* out);
    // The live entries of class a or b (b may be null), in the file's order,
    // into *out: 0, -9 on a read error (*out holds those read before it), -5
    // when not open. The class is
    // compared on the line, so other entries' fields are never taken apart;
    // the writer answers from its index.
    virtual int LiveOfClasses(const char* a, const char* b, std::vector<QZsOrsEntry>* out);
    // The next entry line, live or deleted: its length, -1 after the last.
    int GetAll(QZsOrsEntry* out);
    // The next whole line whose time is the since-time (up to eight hex
    // digits, or its text longer than 11 characters is refused with -3) or
    // later: 0 for a live line, 1 for a deleted one, -1 after the last.
    int GetRaw(std::string* line, const char* since);
    // The since-time of GetRaw as a number; false for a text GetRaw refuses.
    static bool SinceTime(const char* since, uint32_t* t);

    // The header's fields as texts, the owner without its padding; any
    // output may be null. 0, -5 not open, -9 unreadable or not a header.
    virtual int GetGlobalInfo(std::string* csum, std::string* gcTime, std::string* modTime, std::string* owner);
    // The checksum of the live lines recomputed from the file, "%04x"; empty
    // when the file cannot be read.
    charstr CsumFile();
    // A 16-bit hash of one line (its line end included) that is never 0, so
    // a line missing from a file always changes the sum.
    static uint16_t calc_csum(const char* line, size_t len);
    static uint16_t calc_csum(const std::string& line) { return calc_csum(line.data(), line.size()); }
    // The sum (mod 2^16) of calc_csum over n lines. The lines are hashed
    // side by side, so the multiplications of one do not wait for those of
    // the line before: a whole file's sum costs a fraction of line by line.
    static uint16_t SumOfLines(const std::string_view* lines, size_t n);
    // The line (of the entry's form) holds an entry of one of classes
    // (null-ended).
    static bool LineOfClass(const char* line, size_t n, const char* const* classes);
    // 0 when the entry may be added; -6 when a live entry has the same nine
    // fields; another negative value when the file cannot be read.
    virtual int Conflict(const QZsOrsEntry& fields);

    const char* Filename() const { return name_.c_str(); }
    charstr MasterName();

    // The path of the lock file of the database at path.
    static std::string LockPath(const std::string& path);

protected:
    ORSf();  // the unopened base of the writer
    bool openPath(const char* path, int flags, mode_t mode);
    void closeFile();
    // Reads the line starting at off into out (its line end kept): its
    // length, 0 at the end of the file or for a last line without its line
    // end, -9 on a read error; a line longer than the buffer is passed over
    // (passOverLongLine).
    long readLineAt(off_t off, std::string* out);
    // A line at off longer than any entry: its length with out empty, 0
    // when the file ends before its line end, -9 on a read error.
    long passOverLongLine(off_t off, std::string* out);
    void dropBuffer() { bufLen_ = 0; }
    bool readHeader(std::string* out);
    // GetGlobalInfo's outputs from a header as readHeader gives it.
    static void globalInfoOf(const std::string& h, std::string* csum, std::string* gcTime, std::string* modTime,
                             std::string* owner);

    int error_ = 1;
    int fd_ = -1;
    charstr name_;
    std::string mode_ = "r";
    std::string line_;     // the current line
    off_t cur_ = 0;        // where the current line starts
    off_t next_ = 0;       // just after it
    OrsLock lock_;
    bool inPass_ = false;

private:
    // The next entry line: its fields into out, its status and time into
    // liveOut and timeOut (each may be null).
    // Lines of other classes than those in classes (null-ended; null for
    // any class) are passed over.
    int nextLine(QZsOrsEntry* out, bool liveOnly, bool* liveOut = nullptr, uint32_t* timeOut = nullptr,
                 const char* const* classes = nullptr);
    std::string buf_;
    off_t bufStart_ = 0;
    size_t bufLen_ = 0;
};
