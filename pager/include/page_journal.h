// The page in hand, on disk. Before zrpagerd takes a page out of the queue
// it writes the page here (synced); the record goes only once the page's
// outcome is logged or the page is queued again. Each daemon has a file of
// its own under the journal directory, locked while it lives; a file whose
// lock can be taken belongs to a daemon that is gone, and its page goes
// back into the queue with its tries.
#pragma once

#include <string>

#include "page_q.h"

#define PAGE_JOURNAL_DIR "/usr/QZ/databases/pager"

class PageJournal {
public:
    PageJournal() = default;
    ~PageJournal();
    PageJournal(const PageJournal&) = delete;
    PageJournal& operator=(const PageJournal&) = delete;

    // Makes and locks this process's file; false with *why.
    bool open(const std::string& dir, std::string* why);
    // True once the record is on disk.
    bool record(const PAGE_Q_ENTRY& page);
    bool clear();
    // Removes the file (at a clean end).
    void close();

private:
    int fd_ = -1;
    std::string path_;
};

// The bytes of a journal file as a page: true and *out when they hold one
// whole record whose check word matches.
bool pageJournalDecode(const unsigned char* bytes, size_t size, PAGE_Q_ENTRY* out);

// Puts back the pages of daemons that are gone; the number queued again.
// A page still in the queue (the daemon died before it deleted it) is not
// queued twice. log, when given, is told each page.
int pageJournalRecover(PAGE_Q* q, const std::string& dir, void (*log)(const PAGE_Q_ENTRY&, int newId) = nullptr);
