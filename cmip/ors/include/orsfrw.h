// The registration database file as its owner writes it: entries appended,
// deleted in place (status and time overwritten, the line keeps its length),
// the header's checksum and modification time kept with every change.
//
// Every change holds the database lock exclusively. The object keeps an index
// of the live lines (by their nine fields), so a change never reads the whole
// file; a change made by another process (the lock file's holder changed the
// file's size or time, or renamed a new file in) makes it rebuild the index
// before its next change.
#pragma once

#include <sys/types.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orsf.h"
#include "orslineindex.h"

class ORSfrw;

// (the line as written or as it was before its deletion, the time text,
// 1 for a deletion, the database)
using ORSfrwCallback = std::function<void(const std::string&, const std::string&, int, ORSfrw*)>;

class ORSfrw : public ORSf {
public:
    // Opens the file read-write, creating it (0640) with an empty header.
    explicit ORSfrw(const char* path);
    ~ORSfrw() override;

    int AddLine(const std::string& line, bool checkDuplicates);
    // Adds a live entry with the given eight-digit time: -3 for a field that
    // holds ':', a line end or NUL, or a time of another form; -8 when the
    // line would be too long.
    int AddEntry(const std::string& time, const QZsOrsEntry& fields);
    // Adds the entry with the current time unless a live entry has the same
    // nine fields (-6).
    int CreateEntry(const QZsOrsEntry& fields, const ORSfrwCallback& cb);
    int DeleteCurrent(const std::string& time, std::string* lineOut);
    // The live entry whose fields equal the line's, deleted with time, or
    // with the line's own time when time is null; -1 when none. The line as
    // it was before its deletion in *lineOut.
    int DeleteLine(const std::string& line, const char* time, std::string* lineOut = nullptr);
    // Deletes every live entry of the agent registered from host; the count.
    int DelMgr(const std::string& agent, const std::string& host, const ORSfrwCallback& cb);
    int SetGCTime(const std::string& time);
    int SetOwner(const std::string& name);
    int ClaimOwner(const std::string& name);
    int Abandon();
    int Conflict(const QZsOrsEntry& fields) override;
    // From the header as this object last wrote it while the file is as it
    // left it (one fstat); read from the file otherwise.
    int GetGlobalInfo(std::string* csum, std::string* gcTime, std::string* modTime, std::string* owner) override;
    // From the index for the master and slave classes (the nodes' own
    // entries, a handful among the rest); other classes walk the file.
    int LiveOfClasses(const char* a, const char* b, std::vector<QZsOrsEntry>* out) override;

    // Mends what a writer killed half-way leaves: a last line without its
    // line end is cut off, and a header whose checksum or time disagrees
    // with the lines is rewritten from them. 0 when nothing was wrong, 1
    // when the file was mended, negative on failure.
    int Repair();

    // Rewrites the file without its deleted lines: the live lines as they
    // are, this owner and the collection time in the header. The new file is
    // written whole beside the old one (".gc"), synced and renamed over it,
    // so a crash leaves the old file or the new one, never a part. 0, or
    // negative with the old file still in use.
    int CollectGarbage(const std::string& owner, const std::string& gcTime);

    // Replaces the file at path by text, whole (qzwholefile.h); mode 0640,
    // the station's group. 0 or -9.
    static int WriteWhole(const std::string& path, const std::string& text);

    // Copies the file as it is now to path (replaced; mode 0640), the
    // writers held off meanwhile. Not synced: a copy that serves this
    // process's own reads only, made again when it is needed again. 0 or -9
    // (nothing left at path).
    int CopyTo(const std::string& path);

    // Writes the collection time and the owner into the header of the file
    // open at fd, as SetGCTime and SetOwner do, for a file no writer holds
    // yet (a download before it is renamed in). 0, -3 or -9.
    static int StampHeader(int fd, const std::string& gcTime, const std::string& owner);

    // The lines whose time is the since-time (as GetRaw takes it) or later,
    // live or deleted, in the file's order, each with whether it is live:
    // what a GetRaw pass over the whole file finds, taken from the times the
    // writer keeps beside its index. 0, -3 for a since-time GetRaw refuses,
    // -9 on a read error (*out holds the lines read before it).
    int ChangedSince(const char* since, std::vector<std::pair<std::string, bool>>* out);

    // The number of live entries.
    size_t LiveCount() const { return liveCount_; }

    // The line as it would be written; false for fields that cannot be.
    static bool FormatLine(char status, const std::string& time, const QZsOrsEntry& fields, std::string* out,
                           int* err);

private:
    bool begin();  // the exclusive lock, and the index brought up to date (nested: held already)
    void end();
    bool rebuildIndex();
    struct Part;
    static void readPart(const char* body, Part* part);
    void stamp();
    int writeAt(off_t off, const std::string& text);
    int adjustHeader(uint16_t add, uint16_t sub, uint32_t time);
    int deleteAt(off_t off, const std::string& time, std::string* lineOut);
    off_t findLive(const std::string& key, const std::string* exact);
    // Every whole line: the sum of the live ones (and their text), the
    // largest time, where the last whole line ends. False on a read error.
    bool scanLines(std::string* liveBody, uint16_t* sum, uint32_t* maxTime, off_t* end);

    // Where the live lines are, by the line from position 10 on. The keys
    // point into the file's lines as the index was built from them (body_),
    // or into the lines added since (added_): a rebuild costs one read of
    // the file and one node per line, not a copy of every line.
    ORSlineIndex index_;
    // Where the live master and slave entries are, in the file's order.
    std::vector<off_t> roles_;
    // Every entry line, live or deleted, with its time as the file has it
    // now, in the file's order (so by offset): the lines changed since a
    // time are found without a pass over the file.
    struct Stamp {
        off_t off;
        uint32_t time;
    };
    std::vector<Stamp> stamps_;
    // What scanLines would find, taken while the index was built; good
    // until a line is written or the index is built again.
    struct Scan {
        bool valid = false;
        uint16_t sum = 0;
        uint32_t maxTime = 0;
        off_t end = 0;
    } scan_;
    // The lines the index was built from: the file mapped read-only (its
    // pages are the system's cache of it, so a fresh process neither
    // copies 50 MB nor takes a zeroed page for every 4 KB of them), or a
    // copy read in where the file cannot be mapped. The keys lie from a
    // line's tenth character on, which no change in place writes: a
    // deletion rewrites the status and the time, the header is before the
    // lines, and lines added later are kept in added_. Nothing of it is
    // read but under the lock, once begin() has seen the file unchanged.
    class Body {
    public:
        Body() = default;
        ~Body() { reset(); }
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;
        // The file's bytes after its header of size bytes in all; false when
        // it cannot be mapped.
        bool map(int fd, off_t size);
        // Room for a copy of n bytes.
        void copy(size_t n);
        void reset();
        char* get() const { return text_; }

    private:
        void* map_ = nullptr;
        size_t mapLen_ = 0;
        std::unique_ptr<char[]> copy_;
        char* text_ = nullptr;
    } body_;
    std::deque<std::string> added_;
    size_t liveCount_ = 0;
    off_t size_ = 0;
    struct timespec mtime_ {};
    ino_t ino_ = 0;
    // Holds of begin() not yet ended: a change made of other changes (a
    // create's check and append) looks at the file once, at the outer one.
    int depth_ = 0;
    // The header as adjustHeader last wrote it; forgotten at any other write
    // of the header and whenever the index is built again.
    std::string header_;
    bool headerKnown_ = false;
};
