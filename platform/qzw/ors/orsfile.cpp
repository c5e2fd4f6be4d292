// The reader of the object registration file (qzors.h).
#include "qzors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orsf.h"
#include "orslock.h"

namespace {

bool hex8(const char* p, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < 8; i++) {
        char c = p[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

bool hex8(const std::string& s, size_t at, uint32_t* out) { return s.size() >= at + 8 && hex8(s.data() + at, out); }

// The header: "cccc:gggggggg:mmmmmmmm:" 256 characters of owner ':'.
bool parseHeader(const std::string& line, QZsOrsFile* f) {
    if (line.size() != 280 || line[4] != ':' || line[13] != ':' || line[22] != ':' || line[279] != ':') return false;
    uint32_t sum = 0;
    if (!hex8("0000" + line.substr(0, 4), 0, &sum) || !hex8(line, 5, &f->gcTime) || !hex8(line, 14, &f->modTime))
        return false;
    f->checksum = static_cast<uint16_t>(sum);
    std::string owner = line.substr(23, 256);
    size_t end = owner.find_last_not_of(' ');
    f->owner = end == std::string::npos ? "" : owner.substr(0, end + 1);
    return true;
}

}  // namespace

bool QZsOrsLineFormCounted(const char* p, size_t n, unsigned colons, bool* live, uint32_t* time) {
    if (n > 0 && p[n - 1] == '\n') n--;
    if (n + 1 > QZS_ORS_MAX_LINE) return false;
    if (n < 11 || (p[0] != '0' && p[0] != '1') || p[1] != ':' || p[10] != ':') return false;
    uint32_t v = 0;
    if (!hex8(p + 2, &v)) return false;
    // The status and the time hold two colons (its digits none), then nine
    // fields each ended by ':' and nothing after the last: eleven in all, the
    // last the line's last character.
    if (colons != 11 || p[n - 1] != ':') return false;
    *live = p[0] == '0';
    *time = v;
    return true;
}

bool QZsOrsLineForm(const char* p, size_t n, bool* live, uint32_t* time) {
    const size_t text = n > 0 && p[n - 1] == '\n' ? n - 1 : n;
    return QZsOrsLineFormCounted(p, n, static_cast<unsigned>(std::count(p, p + text, ':')), live, time);
}

bool QZsOrsParseLine(const std::string& in, QZsOrsEntry* out) {
    bool live = false;
    uint32_t time = 0;
    if (!QZsOrsLineForm(in.data(), in.size(), &live, &time)) return false;
    // The form is right, so every field is there: they go straight into
    // out, whose strings a walk over the file reuses line after line.
    out->live = live;
    out->time = time;
    std::string* fields[] = {&out->objectClass, &out->objectInstance, &out->operations, &out->stack, &out->qos,
                             &out->agent,       &out->password,       &out->targetHost, &out->hostName};
    size_t at = 11;
    for (std::string* f : fields) {
        size_t colon = in.find(':', at);
        f->assign(in, at, colon - at);
        at = colon + 1;
    }
    return true;
}

int QZsOrsRead(const char* path, QZsOrsFile* out) {
    *out = QZsOrsFile();
    const std::string name = path ? path : QZS_ORS_FILE;
    FILE* f = std::fopen(name.c_str(), "re");
    if (!f) return -1;
    // The read is one pass under the writers' lock, so it never takes a
    // change half made. No lock file: no writer has run, nothing to wait for.
    OrsLock lock;
    if (lock.OpenExisting(ORSf::LockPath(name))) lock.Shared();
    std::string line;
    bool first = true, tooLong = false;
    int c;
    auto take = [&] {
        if (first) {
            first = false;
            out->headerValid = !tooLong && parseHeader(line, out);
            // A file whose first line is an entry (no header yet written) is
            // still read for its entries.
            if (out->headerValid) return;
        }
        QZsOrsEntry e;
        if (!tooLong && QZsOrsParseLine(line, &e))
            out->entries.push_back(std::move(e));
        else if (!line.empty() || tooLong)
            out->skipped++;
    };
    // Lines are bounded: what a line holds beyond the longest entry is not
    // kept, and the line is counted as skipped.
    while ((c = std::getc(f)) != EOF) {
        if (c == '\n') {
            take();
            line.clear();
            tooLong = false;
        } else if (line.size() < QZS_ORS_MAX_LINE) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    // A last line without its line end is one the writer has not finished.
    if (!line.empty() || tooLong) out->skipped++;
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (err) {
        errno = err;
        return -1;
    }
    return 0;
}

const QZsOrsEntry* QZsOrsFindObject(const QZsOrsFile& file, const std::string& objectClass,
                                    const std::string& instance) {
    for (const QZsOrsEntry& e : file.entries)
        if (e.live && e.objectClass == objectClass && (e.objectInstance == "*" || e.objectInstance == instance))
            return &e;
    return nullptr;
}

const QZsOrsEntry* QZsOrsFindInstance(const QZsOrsFile& file, const std::string& instance) {
    for (const QZsOrsEntry& e : file.entries)
        if (e.live && e.objectInstance == instance) return &e;
    return nullptr;
}
