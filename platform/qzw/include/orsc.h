// The registration cache of a process: the live entries of the node's
// registration database (qzors.h), held so that a lookup by object or by
// instance does not read the whole file each time, within the bound it was
// created with.
//
// What it holds stays the file's as long as the file is the one it read (the
// same inode, size and modification time, that time two seconds past when it
// was read, as one tick of the clock can hide a change) and the database's
// flush stamp
// ("qzors.flush" beside "qzors") is the one it saw: a file changed by anyone
// is read again at the next lookup, and a flush in any process (qzors -f, or
// a daemon whose file changed as a whole) writes the stamp anew, so that
// every process's cache forgets what it held at its next use. The process
// that writes the file tells its own changes (AddedFileEntry,
// DeletedFileEntry) and its cache stays current without reading again.
//
// One thread at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "orsstamp.h"
#include "qzors.h"

class ORSc {
public:
    ORSc();
    ~ORSc();
    ORSc(const ORSc&) = delete;
    ORSc& operator=(const ORSc&) = delete;

    // The database this cache is of (QZS_ORS_FILE until set); what it held
    // of another is forgotten.
    void SetDatabase(const std::string& path);
    const std::string& Database() const { return path_; }
    // The stamp of the database at path.
    static std::string StampPath(const std::string& path);

    // Non-zero when the cache was made. Its bound is the sum of the sizes
    // (bytes of the live lines it holds); a database with more live lines
    // is looked up in the file itself each time.
    int Create(size_t s1, size_t s2, size_t s3, size_t s4);
    // Forgets every registration it holds and writes the database's flush
    // stamp anew (where the process may write it), for every other process.
    void Flush();
    // A live line this process added to the file, or deleted from it.
    void AddedFileEntry(const std::string& line);
    void DeletedFileEntry(const std::string& line);

    // The first live entry whose instance is exactly instance (the
    // registrar's lookup by AE title): 1 with *out, 0 when there is none,
    // -1 when the file cannot be read.
    int FindInstance(const std::string& instance, QZsOrsEntry* out);
    // The first live entry of the class whose instance is instance or "*":
    // 1, 0 or -1 as FindInstance.
    int FindObject(const std::string& objectClass, const std::string& instance, QZsOrsEntry* out);

    // What it holds now, without looking at the file or the stamp.
    bool Holds(const std::string& line) const;
    size_t Size() const { return held_.size(); }
    // How many times it read the whole file.
    unsigned long Reads() const { return reads_; }

private:
    struct Held {
        std::string line;  // as written, its line end included
        QZsOrsEntry entry;
    };
    using Identity = ORSfileIdentity;
    // The held entries are the file's now (read again when they were not),
    // or the file is read for this lookup alone into *once: false when it
    // cannot be read.
    bool current(std::vector<Held>* once, const std::vector<Held>** use);
    bool readFile(std::vector<Held>* out, Identity* id, size_t* bytes);
    void forget();
    // After a change this process made: the file is what is held, changed by
    // delta bytes, when nobody else changed it meanwhile.
    void followOwnChange(off_t delta);
    static bool identityOf(const std::string& path, Identity* id);
    static bool settled(const Identity& id);

    std::string path_ = QZS_ORS_FILE;
    std::vector<Held> held_;
    size_t bytes_ = 0;
    size_t limit_ = 0;
    bool made_ = false;
    bool valid_ = false;    // held_ is the whole file as identity_ names it
    bool overflow_ = false; // the file as identity_ names it is over the bound
    bool settled_ = false;  // and it had not changed for a while when read
    Identity identity_;
    ORSflushStamp stamp_;
    unsigned long reads_ = 0;
};
