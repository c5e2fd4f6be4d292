// The reader's line of one record (record_line.h).
#include "record_line.h"

#include <fcntl.h>
#include <locale.h>
#include <nl_types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "ntl.h"
#include "qzsafefile.h"
#include "qztl.h"

namespace {

std::string maskText(set_of_32 m, bool log) {
    struct Bit {
        set_of_32 bit;
        const char* name;
    };
    static const Bit classes[] = {{1, "INFORMATIVE"}, {2, "WARNING"}, {4, "ERROR"}, {8, "DISASTER"}};
    static const Bit kinds[] = {{0x80000000u, "HDRIN"}, {0x40000000u, "HDROUT"}, {0x20000000u, "PDUIN"},
                                {0x10000000u, "PDUOUT"}, {0x08000000u, "PROC"}, {0x04000000u, "STATE"},
                                {0x02000000u, "ERROR"}, {0x01000000u, "LOGGING"}, {0x00800000u, "LOOPBACK"}};
    std::string out;
    set_of_32 left = m;
    const Bit* tbl = log ? classes : kinds;
    size_t n = log ? 4 : 9;
    for (size_t i = 0; i < n; ++i) {
        if (!(m & tbl[i].bit)) continue;
        if (!out.empty()) out += '|';
        out += tbl[i].name;
        left &= ~tbl[i].bit;
    }
    if (left || out.empty()) {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%08x", left);
        if (!out.empty()) out += '|';
        out += hex;
    }
    return out;
}

std::string escaped(const char* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

const nl_catd kNoCatalogue = reinterpret_cast<nl_catd>(-1);

// Whether a record's catalogue name can name a catalogue of the station's:
// a plain file name. A path of any kind (absolute, with a slash, "." or
// "..") names a file of whoever wrote the record, and so does a hidden name
// (the installation's files in the making).
bool plainName(const char* name) {
    const size_t n = strnlen(name, NAME_MAX + 1);
    return n > 0 && n + 4 <= NAME_MAX && name[0] != '.' && !memchr(name, '/', n);
}

// The catalogue at name in the open directory dir, when it is root's regular
// file with one name that nobody else may write: opened without following a
// link and without waiting (a FIFO or a device is never waited on), then
// handed to catopen through the descriptor itself, never by its name again.
nl_catd openAt(int dir, const std::string& name) {
    // Nothing but a regular file is opened at all: the open of a device may
    // do something of its own.
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return kNoCatalogue;
    std::string refused;
    const int fd = QZopenOwnForReadingAt(dir, name.c_str(), name.c_str(), 0, S_IWGRP | S_IWOTH, "root's", &refused);
    if (fd < 0) return kNoCatalogue;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const nl_catd cd = catopen(self, 0);
    close(fd);
    return cd;
}

// The language directory of the messages' locale, when it is a plain name.
std::string language() {
    const char* l = setlocale(LC_MESSAGES, nullptr);
    if (!l || strcmp(l, "C") == 0 || strcmp(l, "POSIX") == 0 || !plainName(l)) return "";
    return l;
}

// The station's catalogue called name: in its catalogue directory, under
// the messages' language, then under C, then in the directory itself; at
// each place the name as it is, then with ".cat".
nl_catd openCatalogue(const char* name) {
    if (!plainName(name)) return kNoCatalogue;
    const int top = QZopenDirNoFollow(ntlreader::kCatalogueDir);
    if (top < 0) return kNoCatalogue;
    std::vector<std::string> files{name};
    const size_t n = strlen(name);
    if (n < 4 || strcmp(name + n - 4, ".cat") != 0) files.push_back(std::string(name) + ".cat");
    nl_catd cd = kNoCatalogue;
    for (const std::string& sub : {language(), std::string("C"), std::string()}) {
        if (cd != kNoCatalogue) break;
        int dir = top;
        if (!sub.empty()) {
            dir = openat(top, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0) continue;
        }
        for (size_t i = 0; i < files.size() && cd == kNoCatalogue; ++i) cd = openAt(dir, files[i]);
        if (dir != top) close(dir);
    }
    close(top);
    return cd;
}

}  // namespace

namespace ntlreader {

const char* catalogueText(const char* name, int set, int num) {
    // Each name is looked up once; the names are the records' to choose, so
    // what is kept is bounded and starts afresh when full.
    constexpr size_t kKept = 64;
    // Open for as long as the reader runs, so never taken apart at its end.
    static auto& kept = *new std::map<std::string, nl_catd>;
    if (!name || !*name || num == 0) return nullptr;
    auto it = kept.find(name);
    if (it == kept.end()) {
        if (kept.size() >= kKept) {
            for (auto& e : kept)
                if (e.second != kNoCatalogue) catclose(e.second);
            kept.clear();
        }
        it = kept.emplace(name, openCatalogue(name)).first;
    }
    if (it->second == kNoCatalogue) return nullptr;
    return catgets(it->second, set, num, nullptr);
}

std::string recordLine(const char* rec, int nbytes) {
    tl_msg_hdr_type h;
    memcpy(&h, rec, sizeof h);
    const char* data = rec + NTL_MSG_HDR_SIZE;
    size_t dlen = static_cast<size_t>(nbytes - NTL_MSG_HDR_SIZE);
    if (h.data_len < dlen) dlen = h.data_len;

    char stamp[64];
    time_t secs = h.time.tv_sec;
    struct tm tmv;
    localtime_r(&secs, &tmv);
    size_t k = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
    snprintf(stamp + k, sizeof stamp - k, ".%06d", static_cast<int>(h.time.tv_usec));

    std::string out;
    char buf[256];
    if (h.dropped_events || h.dropped_data) {
        snprintf(buf, sizeof buf, "%s *** %u records (%u bytes) dropped ***\n", stamp, h.dropped_events,
                 h.dropped_data);
        out += buf;
    }
    bool log = h.flags.trace_log_bit;
    QZuTLRecordInfo info;
    if (QZuTLParseRecord(data, dlen, &info) == 0) {
        static std::vector<char> text(QZTL_RECORD_SIZE * 2);
        const char* cattext = ntlreader::catalogueText(info.msgcat, info.setnum, info.msgnum);
        if (!cattext || QZuTLFormat(data, dlen, cattext, text.data(), text.size()) < 0)
            QZuTLFormat(data, dlen, nullptr, text.data(), text.size());
        snprintf(buf, sizeof buf, "%s ss=%d %s %s ", stamp, info.subsys, log ? "LOG" : "TRACE",
                 maskText(log ? h.class_ : h.kind, log).c_str());
        out += buf;
        out += info.host;
        out += ' ';
        out += *info.program ? info.program : "-";
        snprintf(buf, sizeof buf, "[%d]: ", h.invoke_id);
        out += buf;
        out += text.data();
    } else {
        snprintf(buf, sizeof buf, "%s ss=%d %s %s: ", stamp, h.subsystemid, log ? "LOG" : "TRACE",
                 maskText(log ? h.class_ : h.kind, log).c_str());
        out += buf;
        out += escaped(data, dlen);
    }
    // One record, one line.
    for (char& c : out)
        if (c == '\n' && &c != &out.back()) c = ' ';
    if (out.empty() || out.back() != '\n') out += '\n';
    return out;
}


}  // namespace ntlreader
