/*
 * Holds the object classes of a run in a singly linked list, in the order of their rows, and turns
 * that list into lines of text and back. Loading appends a record once its row has been read
 * through and marks it when a value in it is unacceptable. Replacing and deleting find a class by
 * name and drop its mark, which is how a table read to its end can become writable again. Unlinked
 * records are not freed here; they stay allocated until oc_free_all.
 */
#include "oc_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qzwholefile.h"

// The counts are compared first, so 1.3 never equals 1.3.6, and ids beyond count play no part.
bool oc_same_oid(const oid_value& a, const oid_value& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
        if (a.ids[i] != b.ids[i]) return false;
    return true;
}

// rec must not be in the list already: clearing its next would cut off the classes behind it.
void OcTable::oc_append(oc_template* rec) {
    rec->next = nullptr;
    if (!head_) head_ = rec;
    else tail_->next = rec;
    tail_ = rec;
}

// The first class in list order that clashes decides the message. A record already in the table
// would clash with itself, so the check has to come before oc_append.
int OcTable::oc_check_duplicate(const oc_template* rec, FILE* out) const {
    for (const oc_template* c = head_; c; c = c->next) {
        if (strcmp(c->name, rec->name) == 0) {
            fputs(" duplicate object class name\n \n", out);
            return -1;
        }
        if (oc_same_oid(c->registered_as, rec->registered_as)) {
            // The wording depends on where the clash is: with classes registered as 7 and 8 listed
            // in that order, a new 7 gets the text with "name" and a new 8 the one without.
            fputs(c == tail_ ? " duplicate object class \n \n" : " duplicate object class name \n\n", out);
            return -1;
        }
    }
    return 1;
}

// The new record takes over the old one's link, so the order of the rows in the file does not
// change. Only names are compared here, not registrations.
int OcTable::oc_replace(oc_template* rec) {
    oc_template* before = nullptr;
    for (oc_template* c = head_; c; before = c, c = c->next) {
        if (strcmp(c->name, rec->name) != 0) continue;
        rec->next = c->next;
        if (before) before->next = rec;
        else head_ = rec;
        // Without this the next oc_append would link its record behind the replaced one, out of
        // reach from head_.
        if (tail_ == c) tail_ = rec;
        forgetDamage(c);
        return 2;
    }
    oc_append(rec);
    return 1;
}

// Matches by address, not by name; a record that was never marked leaves the list of marks
// unchanged.
void OcTable::forgetDamage(const oc_template* rec) {
    damaged_.erase(std::remove(damaged_.begin(), damaged_.end(), rec), damaged_.end());
}

// Only rec's name is used, so rec can be a separate record made just for the lookup.
int OcTable::oc_delete(const oc_template* rec) {
    oc_template* before = nullptr;
    for (oc_template* c = head_; c; before = c, c = c->next) {
        if (strcmp(c->name, rec->name) != 0) continue;
        if (before) before->next = c->next;
        else head_ = c->next;
        // Deleting the only class leaves head_ and tail_ both null, the state in which oc_append
        // starts a new list.
        if (tail_ == c) tail_ = before;
        forgetDamage(c);
        return 2;
    }
    return 1;
}

namespace {

// A line of mib.odi, read with the checks that keep every number inside the
// record it goes to.
class MibLine {
public:
    explicit MibLine(FILE* in) : in_(in) {}

    // False at the end of the file.
    bool read() {
        if (!fgets(buf_, sizeof buf_, in_)) return false;
        p_ = buf_;
        return true;
    }
    char* text() { return buf_; }

    // A decimal number, possibly negative, at the cursor.
    bool number(long* value) {
        char* end;
        errno = 0;
        long v = strtol(p_, &end, 10);
        // The bounds are spelled out because long may have 64 bits while the callers store the
        // value in an int. The cursor moves only on success.
        if (end == p_ || errno == ERANGE || v < -2147483648L || v > 2147483647L) return false;
        *value = v;
        p_ = end;
        return true;
    }
    // An arc: up to 2^32-1. A negative number is what this file held for an
    // arc of 2^31 or more before arcs were kept unsigned (4294967295 stood as
    // -1): it is read back as the arc it stood for, so such a file loads.
    bool arc(uint32_t* value) {
        bool negative = *p_ == '-';
        const char* start = negative ? p_ + 1 : p_;
        // strtoull would itself accept blanks or a second sign, so a digit is demanded first.
        if (*start < '0' || *start > '9') return false;
        char* end;
        errno = 0;
        unsigned long long v = strtoull(start, &end, 10);
        // A negative number may go down to -2147483648, which becomes the arc 2147483648; -1
        // becomes 4294967295.
        if (errno == ERANGE || v > (negative ? 0x80000000ULL : 0xffffffffULL)) return false;
        *value = negative ? static_cast<uint32_t>(0x100000000ULL - v) : static_cast<uint32_t>(v);
        p_ = end;
        return true;
    }
    // Skips one character of the line, whatever it is; false past its end.
    bool skip() {
        // Stopping here keeps the cursor inside buf_ when a line is shorter than its count
        // promises.
        if (*p_ == '\0' || *p_ == '\n') return false;
        ++p_;
        return true;
    }
    void rewind() { p_ = buf_; }
    bool atLineEnd() const { return *p_ == '\n' || *p_ == '\0'; }
    char current() const { return *p_; }

    // "count c1.c2...", the character after the last component left at the
    // cursor. count must be 1 to 32.
    bool oid(oid_value* o) {
        long count;
        // The count is checked before any arc is stored, which keeps the loop inside ids. For "3
        // 1.2.3/4" the cursor ends on the '/'; for "2 1.2.3" it ends on the second '.', so a
        // caller that demands the line end refuses the surplus arc.
        if (!number(&count) || count < 1 || count > OC_MAX_COMPONENTS || !skip()) return false;
        o->count = static_cast<int>(count);
        for (int i = 0; i < o->count; ++i) {
            if (!arc(&o->ids[i])) return false;
            if (i + 1 < o->count && !skip()) return false;
        }
        return true;
    }

private:
    FILE* in_;
    // Room for the longest identifier line: 32 arcs of ten digits, 31 dots, the count and a syntax
    // code stay below 400 characters.
    char buf_[512];
    char* p_ = buf_;
};

void corrupted() { fputs("Internal MIB file corrupted!\n", stderr); }

// A count line; a negative count is damage said once and taken as 0.
bool countLine(MibLine& line, long* count, bool* damaged) {
    // False means the lines can no longer be followed and the load must stop; a negative count
    // only marks the row. With "-3" no item lines are read and the next line is taken as the next
    // section.
    if (!line.read() || !line.number(count) || !line.atLineEnd()) return false;
    if (*count < 0) {
        corrupted();
        *damaged = true;
        *count = 0;
    }
    return true;
}

// A value a whole row holds that the table cannot take (an identifier of 0
// where none may be 0) leaves the row's lines in step: the row is kept,
// marked, so that it can be deleted by name, and the table is not written
// while it holds one.

void writeOid(FILE* out, const oid_value& o) {
    // Arcs are printed unsigned, so one of 2^31 or more is written without a sign. The arcs 1, 3,
    // 6 give "3 1.3.6".
    fprintf(out, "%d ", o.count);
    for (int i = 0; i < o.count; ++i) fprintf(out, i ? ".%u" : "%u", static_cast<unsigned>(o.ids[i]));
}

}  // namespace

// A row is a name, a registration, three counted sections (distinguishing attributes, attributes,
// SNMP attributes) and a table entry. Lines that cannot be followed end the load at once; a bad
// value in a line that can be followed only marks the row. Rows are added to whatever the list
// already holds.
int OcTable::load(FILE* in) {
    MibLine line(in);
    // Cleared first, so that each early return below leaves the table not writable.
    readWhole_ = false;
    damaged_.clear();
    for (;;) {
        bool rowDamaged = false;
        if (!line.read()) break;
        oc_template* rec = oc_new<oc_template>();
        if (!rec) {
            fputs("Insufficient memory.\n", stderr);
            return -1;
        }
        char* nl = strchr(line.text(), '\n');
        if (nl) *nl = '\0';
        // strcpy below depends on this: 31 characters and the terminator just fill name. A line
        // without its line end is refused too.
        if (strlen(line.text()) > static_cast<size_t>(OC_MAX_NAME) || !nl) {
            corrupted();
            return -1;
        }
        strcpy(rec->name, line.text());
        if (!line.read()) break;
        if (!line.oid(&rec->registered_as) || !line.atLineEnd()) {
            corrupted();
            return -1;
        }

        long count;
        if (!countLine(line, &count, &rowDamaged)) {
            corrupted();
            return -1;
        }
        rec->has_dist_attrs = 1;
        rec->dist_attrs = oc_new<oc_attr_list>();
        if (!rec->dist_attrs) {
            fputs("Insufficient memory.\n", stderr);
            return -1;
        }
        // Stored before the nodes are read, yet a listed record's count agrees with its nodes,
        // because a failure in the loop returns before oc_append.
        rec->dist_attrs->count = static_cast<int>(count);
        oc_attr* last = nullptr;
        for (long i = 0; i < count; ++i) {
            oc_attr* node = oc_new<oc_attr>();
            if (!node) {
                fputs("Insufficient memory.\n", stderr);
                return -1;
            }
            long code;
            // For "10 1.3.6.1.2.1.4.20.1.1/40" the identifier stops at '/', and 40 must then be a
            // known syntax code that ends the line.
            if (!line.read() || !line.oid(&node->oid) || line.current() != '/' || !line.skip() ||
                !line.number(&code) || !line.atLineEnd() || !known_syntax(static_cast<int>(code))) {
                corrupted();
                return -1;
            }
            node->syntax = static_cast<int>(code);
            if (last) last->next = node;
            else rec->dist_attrs->first = node;
            last = node;
        }

        if (!countLine(line, &count, &rowDamaged)) {
            corrupted();
            return -1;
        }
        rec->attr_count = static_cast<int>(count);
        last = nullptr;
        for (long i = 0; i < count; ++i) {
            oc_attr* node = oc_new<oc_attr>();
            if (!node) {
                fputs("Insufficient memory.\n", stderr);
                return -1;
            }
            if (!line.read() || !line.oid(&node->oid) || !line.atLineEnd()) {
                corrupted();
                return -1;
            }
            if (last) last->next = node;
            else rec->attrs = node;
            last = node;
        }

        // snmp_das is a fixed array of ten, so the count is limited before the loop; the two
        // attribute lists are linked nodes and need no such limit.
        if (!countLine(line, &count, &rowDamaged) || count > OC_MAX_SNMP_DAS) {
            corrupted();
            return -1;
        }
        rec->snmp_da_count = static_cast<int>(count);
        for (long i = 0; i < count; ++i) {
            uint32_t id;
            long code;
            if (!line.read() || !line.arc(&id) || !line.skip() || !line.number(&code) || !line.atLineEnd() ||
                !known_syntax(static_cast<int>(code))) {
                corrupted();
                return -1;
            }
            // The line itself was read in full, so the loop goes on and the following lines keep
            // their meaning.
            if (id == 0) {
                corrupted();
                rowDamaged = true;
            }
            rec->snmp_das[i] = {id, static_cast<int>(code)};
        }

        // The line end is not demanded yet: the line is either a bare 0 or an identifier that
        // begins with its count.
        if (!line.read() || !line.number(&count)) {
            corrupted();
            return -1;
        }
        if (count < 0) {
            corrupted();
            rowDamaged = true;
        } else if (count > 0) {
            // The count was read only to tell the two forms apart; oid() needs to read it again
            // from the start of the line.
            line.rewind();
            if (!line.oid(&rec->table_entry) || !line.atLineEnd()) {
                corrupted();
                return -1;
            }
            for (int i = 0; i < rec->table_entry.count; ++i)
                if (rec->table_entry.ids[i] == 0) {
                    corrupted();
                    rowDamaged = true;
                    // One mark covers the row, however many of its components are 0.
                    break;
                }
        } else if (!line.atLineEnd()) {
            corrupted();
            return -1;
        }
        // Listed before it is marked, so damaged_ refers only to records that can be found by
        // name.
        oc_append(rec);
        if (rowDamaged) damaged_.push_back(rec);
    }
    readWhole_ = true;
    // Marked rows give -1 although readWhole_ is true; deleting or replacing them all makes the
    // table writable.
    return damaged_.empty() ? 0 : -1;
}

int OcTable::oc_load_mib(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves readWhole_ as it was, true in a new table, so the first write can
        // create the file.
        if (errno == ENOENT) return 0;
        fputs("Cannot open internal MIB file.\n", stderr);
        readWhole_ = false;
        return -1;
    }
    struct stat st;
    // Directories, pipes and devices are refused. Once fdopen succeeds the stream owns fd and
    // fclose closes it; until then it must be closed by hand.
    FILE* in = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
    if (!in) {
        close(fd);
        fputs("Cannot open internal MIB file.\n", stderr);
        readWhole_ = false;
        return -1;
    }
    int r = load(in);
    if (fclose(in) != 0) {
        fputs(" error close odi file\n", stdout);
        readWhole_ = false;
        return -1;
    }
    return r;
}

// The lines must keep the order in which load() reads them. Counts come from the stored fields
// while the nodes are followed by their links, so the two have to agree.
void OcTable::write(FILE* out) const {
    for (const oc_template* c = head_; c; c = c->next) {
        fprintf(out, "%s\n", c->name);
        writeOid(out, c->registered_as);
        fputc('\n', out);
        if (!c->dist_attrs) {
            fputs("0\n", out);
        } else {
            fprintf(out, "%d\n", c->dist_attrs->count);
            for (const oc_attr* a = c->dist_attrs->first; a; a = a->next) {
                writeOid(out, a->oid);
                fprintf(out, "/%d\n", a->syntax);
            }
        }
        fprintf(out, "%d\n", c->attr_count);
        for (const oc_attr* a = c->attrs; a; a = a->next) {
            writeOid(out, a->oid);
            fputc('\n', out);
        }
        fprintf(out, "%d\n", c->snmp_da_count);
        for (int i = 0; i < c->snmp_da_count; ++i) fprintf(out, "%u/%d\n", static_cast<unsigned>(c->snmp_das[i].id), c->snmp_das[i].syntax);
        // writeOid would print "0 " with a blank after it, and load() accepts a zero table entry
        // only when the line ends right after the 0.
        if (c->table_entry.count == 0) {
            fputs("0\n", out);
        } else {
            writeOid(out, c->table_entry);
            fputc('\n', out);
        }
    }
}

// writable() is not consulted here, so the caller has to ask it before writing over a file.
bool OcTable::oc_write_mib(const std::string& path, std::string* why) const {
    QZwholeFile whole;
    if (!whole.begin(path, 0644)) {
        *why = strerror(errno);
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(whole.fd(), F_SETLK, &lock);
    // fclose below closes the descriptor it is given; the copy leaves whole's own one open for
    // commit().
    const int fd = dup(whole.fd());
    FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        *why = strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    write(out);
    // Buffered text may fail to reach the file only at the flush, so the flush comes before the
    // error check. errno is saved next because fclose can change it.
    bool ok = fflush(out) == 0 && !ferror(out);
    int err = errno;
    if (fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // Commit comes last and only after a clean flush and close, so a partly written image never
    // takes the place of the old file.
    if (ok && !whole.commit()) {
        ok = false;
        err = errno;
    }
    if (!ok) *why = strerror(err);
    return ok;
}
