// Build mode: merging the node tables into the master store.
#include <dirent.h>
#include <errno.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "masterstore.h"
#include "qzhost.h"
#include "ulvolog.h"

namespace ulvo {
// Build mode writes this file and process mode reads it back, so both have to agree on its layout.
const char* const StorePath = "/usr/QZ/databases/ULVO/Master.store";

// The channel is a local static: it starts zeroed on the first call, and later calls get the same
// one, so conflicts and normalizations go out over a single channel.
event_infoEMS* events() {
    static event_infoEMS channel{};
    return &channel;
}
}  // namespace ulvo

namespace {
const int ConflictEvent = 58916871;
}

// A failure to open the new file does not stop construction. No stream is set then, the merge
// still runs, and writeStore logs that there is nothing to write to.
ZrUlvoBuildMasterStore::ZrUlvoBuildMasterStore(bool tracing) : ZrUlvoMasterStore(tracing) {
    // The new store is written aside and renamed over the old one at the end,
    // so that a reader never sees it empty or half written.
    if (whole_.begin(path(), 0644)) {
        // The stream writes through a second descriptor; the first is the
        // one put in place.
        const int fd = dup(whole_.fd());
        FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (f) {
            // Unbuffered, so a failed write shows in the stream's error flag at once and execute
            // can test it before the file is put in place.
            setvbuf(f, nullptr, _IONBF, 0);
            setFile(f);
        } else {
            // fdopen leaves the descriptor open when it fails, so it has to be closed here.
            if (fd >= 0) ::close(fd);
            whole_.abandon();
        }
    }
    // Keep this in step with the literal 1 and 0 in writeStore's header line, which is what
    // process mode reads and checks.
    setVersion(1, 0);
    std::string when = ulvo::now();
    ulvo::logf("Starting build of Master.store, version %d.%d, at %s:\n", 1, 0, when.c_str());
    if (tracing) ulvo::tracef("Starting build of Master.store, version %d.%d, at %s:\n", 1, 0, when.c_str());
}

ZrUlvoBuildMasterStore::~ZrUlvoBuildMasterStore() {
    // Closes the stream of an object destroyed without a completed execute; nothing is committed
    // from here.
    if (file()) close();
    std::string when = ulvo::now();
    ulvo::logf("Completed building Master.store at %s.\n\n", when.c_str());
    if (tracing()) ulvo::tracef("Completed building Master.store at %s.\n\n", when.c_str());
}

// Starts from an empty list on each call. A directory that cannot be opened leaves it empty.
void ZrUlvoBuildMasterStore::listNodeTables() {
    paths_.clear();
    DIR* d = opendir(ulvo::Dir);
    if (!d) return;
    // readdir promises no order, yet the order matters: checkEntry favours what was merged first,
    // so it decides which of two conflicting nodes keeps its entry.
    while (struct dirent* de = readdir(d)) {
        std::string name = de->d_name;
        // The length test keeps size() - 6 from wrapping round on short names, and also drops a
        // file called just ".xlate". "a.xlate", with 7 characters, passes.
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".xlate") != 0) continue;
        // No separator is added, so ulvo::Dir has to end in one.
        std::string path = std::string(ulvo::Dir) + name;
        if (tracing()) ulvo::tracef("Adding file '%s' to list of ULVO files to use...\n", path.c_str());
        paths_.push_back(path);
        if (paths_.size() >= MaxNodeTables) break;
    }
    closedir(d);
}

// Decides whether an entry may join the store by comparing it with those already accepted. Overlap
// with another owner's entry or an exact repeat gives false; overlapping but different entries of
// one owner are both kept.
bool ZrUlvoBuildMasterStore::checkEntry(const ZrUlvoEntry& e) {
    using ulvo::held;
    for (const ZrUlvoEntry* m = first(); m; m = m->next) {
        // The numerically smaller mask is the wider one for ordinary contiguous masks, so a range
        // inside another is caught. Held values 0x0a010200 with mask 0xffffff00 and 0x0a010300
        // with mask 0xffff0000 are compared under 0xffff0000: both give 0x0a010000, a conflict if
        // the owners differ.
        uint32_t mask = held(e.mask) < held(m->mask) ? held(e.mask) : held(m->mask);
        uint32_t en = held(e.normalized), mn = held(m->normalized);
        if (tracing()) {
            ulvo::tracef("Comparing ULVO entry '%x'(masked to %x) with Master entry '%x' (masked to %x);\n", en,
                         en & mask, mn, mn & mask);
            ulvo::tracef("\tusing smaller mask value '%x' of ULVO's '%x' and Master's '%x'\n", mask, held(e.mask),
                         held(m->mask));
        }
        if ((en & mask) == (mn & mask) && e.owner != m->owner) {
            std::string n = ulvo::dotted(e.normalized), o = ulvo::dotted(e.owner), mo = ulvo::dotted(m->owner);
            ulvo::logf("WARNING: ignoring entry for Normalized IP Address '%s' from ULVO node %s;\n", n.c_str(),
                       o.c_str());
            ulvo::logf("         this entry conflicts with an entry from ULVO node %s\n", mo.c_str());
            if (tracing()) {
                ulvo::tracef("\tNOT adding entry for Normalized IP Address '%s' from ULVO node %s;\n", n.c_str(),
                             o.c_str());
                ulvo::tracef("\t    this entry conflicts with an entry from ULVO node %s\n", mo.c_str());
            }
            uint32_t owner = e.owner;
            struct hostent* h = gethostbyaddr_new(&owner, 4, AF_INET);
            // Without a host name for the owner, the event carries its dotted address.
            std::string node = h && h->h_name ? h->h_name : o;
            send_event(ulvo::events(), ConflictEvent, node.c_str(),
                       "Conflicting entry detected in ULVO Table; status changed to:", "User2", "qzentrix");
            return false;
        }
        if (e.normalized == m->normalized && e.real == m->real && e.mask == m->mask && e.owner == m->owner) {
            if (tracing()) {
                ulvo::tracef("\tIgnoring duplicate entry '%s' + '%s' + '%s' from ULVO alias '%s'.\n",
                             ulvo::dotted(e.normalized).c_str(), ulvo::dotted(e.real).c_str(),
                             ulvo::dotted(e.mask).c_str(), ulvo::dotted(e.owner).c_str());
                ulvo::tracef("\t==> Duplicate entry is from a ULVO-P/ULVO-R pair.\n");
            }
            return false;
        }
    }
    return true;
}

bool ZrUlvoBuildMasterStore::execute() {
    listNodeTables();
    for (const std::string& path : paths_) {
        const char* p = path.c_str();
        if (tracing()) ulvo::tracef("Processing ULVO file '%s'...\n", p);
        ZrUlvoTable node(path, tracing());
        if (!node.open("r")) {
            ulvo::logf("ERROR: unable to open ULVO file '%s'; skipping it.\n", p);
            if (tracing()) ulvo::tracef("ERROR: unable to open ULVO file '%s'; skipping it.\n", p);
            continue;
        }
        bool loaded = node.loadTable();
        // Closed before the result is looked at, so a rejected table is released too.
        node.close();
        if (!loaded) {
            ulvo::logf("WARNING: Ignoring file '%s' due to errors; ensure that the ULVO is configured and "
                       "functioning properly.\n", p);
            if (tracing())
                ulvo::tracef("Ignoring file '%s' due to errors; ensure that the ULVO is configured and "
                             "functioning properly.\n", p);
            continue;
        }
        for (const ZrUlvoEntry* e = node.first(); e; e = e->next) {
            if (!checkEntry(*e)) continue;
            // The entry belongs to the list of node, which goes out of scope at the end of this
            // pass, so the store gets a copy of its own.
            ZrUlvoEntry* copy = new ZrUlvoEntry(*e);
            append(copy);
        }
    }
    if (tracing()) printStore();
    writeStore();
    if (file()) {
        // The error flag must be read before close, which ends the stream. The commit works on the
        // other descriptor and is tried only if no write failed.
        bool written = !ferror(file());
        close();
        if (!written || !whole_.commit()) {
            ulvo::logf("Unable to write out file '%s'; %s.\n", path().c_str(), strerror(errno));
            whole_.abandon();
        }
    }
    return true;
}

void ZrUlvoBuildMasterStore::printStore() {
    ulvo::tracef("\nMaster ULVO Store as of %s (%d entries)\n\n", ulvo::now().c_str(), count());
    printEntries();
}

void ZrUlvoBuildMasterStore::writeStore() {
    FILE* f = file();
    if (!f) {
        ulvo::logf("Unable to write out file '%s'; file not opened successfully.\n", path().c_str());
        return;
    }
    if (tracing()) ulvo::tracef("Writing Master.store file now...\n");
    std::string hashes(81, '#');
    fprintf(f, "%s\n", hashes.c_str());
    // loadStore searches for a line starting with "# Version " and parses the numbers right after
    // it. The entry count is for people; loadStore does not check it.
    fprintf(f, "%s%d.%d Master ULVO Store as of %s (%d entries)\n", "# Version ", 1, 0, ulvo::now().c_str(), count());
    fprintf(f, "# \n");
    fprintf(f, "# Normalized Address   Real Address         Translation Mask       ULVO Owner    \n");
    fprintf(f, "%s\n", hashes.c_str());
    uint32_t owner = 0;
    for (const ZrUlvoEntry* e = first(); e; e = e->next) {
        // A heading is written when the owner differs from the previous entry's: owners A, A, B
        // give two headings. The leading '#' makes loadStore skip them.
        if (e->owner != owner) fprintf(f, "# Entries from ULVO alias '%s':\n", ulvo::dotted(e->owner).c_str());
        owner = e->owner;
        std::string n = ulvo::dotted(e->normalized), r = ulvo::dotted(e->real), m = ulvo::dotted(e->mask),
                    o = ulvo::dotted(e->owner);
        // Column order is what loadStore expects. A dotted address has at most 15 characters, so
        // the 21-wide columns leave at least 6 blanks between words, and the indent keeps the line
        // from looking like a comment.
        fprintf(f, "  %-21s%-21s%-21s  %-20s\n", n.c_str(), r.c_str(), m.c_str(), o.c_str());
    }
}
