// The model's data-storage file and its journal.
//
// The file is a plain sequence of records, each one transfer buffer as the
// wire carries it: the 12-byte XDR buffer header {command, data kind, size},
// then size - 12 bytes of the XDR-encoded entry. The journal beside it
// ("<file>.journal") has the same records: every update applied since the
// file was last written, in the order applied, each synced before its
// sender is answered. Loading reads the file, then replays the journal;
// writing the file folds the journal in and empties it.
//
// The file is never rewritten in place: a new one is written beside it,
// synced and renamed over it, so a crash or a full disk leaves the old file
// whole. Reading stops at the first record that is cut short or whose size
// no writer makes, keeping what came before it; a record that does not
// unpack is skipped. The journal's descriptor holds the lock that keeps a
// second process away from both files while this object is open.
#pragma once

#include <string>

#include "zrotentry.h"
#include "zrotpack.h"

enum : uint32_t {
    DS_FILE_ERROR = 0xEC000001u,
    DS_READ_ERROR = 0xEC000002u,
    DS_WRITE_ERROR = 0xEC000003u,
    DS_END_OF_FILE = 0xBC000001u,
};

// What a reader hands each record to, in the file's order. take either
// keeps the entry (and sets e null) or leaves it with the reader, which
// decodes the next record over it: a load that applies each record at once
// reuses one entry's memory instead of holding the whole file as entries.
// False: the record could not be kept, and is dropped.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool take(Entry*& e) = 0;
};

class DataStorage : public PackHandler {
public:
    // The files dir/fileName and dir/fileName.journal; fileName null is
    // "gtmdb.data".
    DataStorage(const std::string& dir, const char* fileName);
    ~DataStorage();
    DataStorage(const DataStorage&) = delete;
    DataStorage& operator=(const DataStorage&) = delete;

    // Makes the directory (02770, group qz) when missing, opens the journal
    // (0660, group qz) and takes its lock without waiting. 0, or
    // DS_FILE_ERROR recorded.
    int open();
    // Unlocks and closes; the files stay.
    void close();
    bool isOpen() const { return journalFd >= 0; }

    // Replaces the file by the list's entries and empties the journal.
    int dataWrite(EntryLst& entries);
    // One applied update written to the journal, and synced before the
    // call returns unless sync is false: then journalSync makes a batch of
    // them durable at once.
    int journalAppend(Entry& update, bool sync = true);
    int journalSync();
    // The entries of the file (journal false) or of the journal, in order,
    // appended to the list. 0 when every record was read; DS_READ_ERROR
    // when reading stopped at a torn or impossible record (what came before
    // stays in the list).
    int dataRetrieve(bool journal, EntryLst& entries);
    // The same records handed to sink one at a time as they are read.
    int dataRetrieve(bool journal, RecordSink& sink);
    // Records appended since the journal was last emptied, and the
    // journal's size on disk (-1 when not open).
    long journalRecords() const { return journaled; }
    long journalBytes() const;

    // Reads the records of fd from its current offset into the list: the
    // reader shared by the file, the journal and the fuzz target.
    static int readRecords(int fd, EntryLst& entries);
    static int readRecords(int fd, RecordSink& sink);

    const std::string& dataPath() const { return path; }
    const std::string& journalPath() const { return jpath; }

private:
    // Appends the record of one entry.
    int encode(Entry& e, std::string& out);

    std::string dir;
    std::string path;
    std::string jpath;
    int journalFd = -1;
    long journaled = 0;
};

// The whole model through its storage: every row of the model's tables
// into the file, the journal folded in; and the file and journal applied to
// the model as creations and updates, folded into a new file when the
// journal held anything. 0 or the failure's code.
// sendNotif, when given, runs after every hundred updates applied and at
// the end, so the change records of a long load never pile up.
int flushDb(DataStorage& storage);
int retrieveDb(DataStorage& storage, void (*sendNotif)() = nullptr);
// Every row of the model's tables, in the order a load recreates them
// (vertices before the graphs, connections and arcs that name them),
// appended to the list as get replies: the caller disposes of the list with
// CleanEntryLst, since the rows borrow the model's strings.
int modelRows(EntryLst& rows);
