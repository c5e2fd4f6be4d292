// Putting, getting, deleting and listing the rules of a filter file.
//
// A change locks the filter file (fcntl, whole file) for its whole course,
// writes the new text to a file beside it with the file's mode and owner
// (the whole-file call), and puts it over the file. A failure at any point removes the temporary
// file and leaves the filter file byte for byte as it was; a writer that
// waited for the lock finds the file replaced and starts again on the new
// one, so concurrent puts all land.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zrfilter_resolve.h"
#include "zrfilter_text.h"
#include "qzwholefile.h"
#include "zrfilterapi.h"

namespace zrfilter {
namespace {

int openFlagsFor(int flags) {
    // Root never follows a link to the file it reads; writers never do.
    if ((flags & O_ACCMODE) != O_RDONLY || geteuid() == 0) flags |= O_NOFOLLOW;
    // Close-on-exec keeps the descriptor from passing to a program this process starts meanwhile.
    return flags | O_CLOEXEC;
}

// The copy comes from malloc because zrFilterFreeRuleList releases such strings with free. Null
// when memory runs out.
char* copyOf(const std::string& s) {
    char* c = static_cast<char*>(std::malloc(s.size() + 1));
    if (c) std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

// One change of a filter file: the locked file and the new copy beside it.
class Rewrite {
public:
    explicit Rewrite(const char* path) : path_(path) {}
    // The copy is dropped before the descriptor is closed: closing releases the lock, and the next
    // writer should not start while this one's copy is still around.
    ~Rewrite() {
        abandon();
        if (fd_ >= 0) ::close(fd_);
    }

    // 0 with the file locked and the copy created, or the status.
    int open(bool create) {
        // Each round locks whatever file the path names now. If writer A replaces the file while B
        // waits, B gets the lock on the old inode, sees that the path leads to another one, closes
        // its descriptor and tries again. Without this B would work from the old text and undo A's
        // change.
        for (;;) {
            // Only a put creates a missing file; a delete gets ZRFILTER_NO_FILE. The mode 0666 is
            // still cut by the umask.
            int fd = ::open(path_.c_str(), openFlagsFor(O_RDWR | (create ? O_CREAT : 0)), 0666);
            if (fd < 0) return errno == ENOENT ? ZRFILTER_NO_FILE : ZRFILTER_ACCESS;
            struct flock lk{};
            lk.l_type = F_WRLCK;
            lk.l_whence = SEEK_SET;
            int r;
            // Blocks until the lock is granted; a signal only restarts the wait. The lock belongs
            // to the process, and closing any other descriptor of the same file in this process
            // would release it, so the path must not be opened and closed elsewhere while a
            // Rewrite holds it.
            while ((r = ::fcntl(fd, F_SETLKW, &lk)) < 0 && errno == EINTR) {
            }
            struct stat here, there;
            if (r < 0 || ::fstat(fd, &here) < 0 || !S_ISREG(here.st_mode)) {
                ::close(fd);
                return ZRFILTER_ACCESS;
            }
            // Another writer may have replaced the file while this one waited.
            if (::lstat(path_.c_str(), &there) == 0 && there.st_dev == here.st_dev && there.st_ino == here.st_ino) {
                // The members are set only for the file that passed the check, so the destructor
                // never closes a descriptor from an earlier round.
                fd_ = fd;
                st_ = here;
                break;
            }
            ::close(fd);
        }
        // Keeps the permission bits together with set-id and sticky, and leaves out the file type.
        QZwholeMode how(st_.st_mode & 07777);
        if (st_.st_uid != ::geteuid() || st_.st_gid != ::getegid()) {
            how.owner = st_.st_uid;
            how.group = st_.st_gid;
        }
        return whole_.begin(AT_FDCWD, path_, how) ? ZRFILTER_OK : ZRFILTER_ACCESS;
    }

    int fd() const { return fd_; }
    bool write(const std::string& s) {
        // A failure sticks: later writes still report false and commit() refuses the copy. That is
        // why callers may ignore the single results and ask failed() once at the end.
        if (!writeAll(whole_.fd(), s)) failed_ = true;
        return !failed_;
    }
    bool failed() const { return failed_; }

    // 0 once the copy has replaced the file, else 2 (the file unchanged).
    int commit() {
        if (!failed_ && whole_.commit()) return ZRFILTER_OK;
        whole_.abandon();
        return ZRFILTER_ACCESS;
    }

    void abandon() { whole_.abandon(); }

private:
    std::string path_;
    QZwholeFile whole_;
    // Stays -1 until open() holds the lock on the right file.
    int fd_ = -1;
    bool failed_ = false;
    struct stat st_{};
};

bool holdsAny(const char* text, std::initializer_list<const char*> keywords) {
    for (const char* k : keywords)
        if (text && std::strstr(text, k)) return true;
    return false;
}

// Whether the rule reads back as written.
bool writable(const char* name, const char* description, const char* content) {
    size_t n = std::strlen(name);
    // The same limit of 127 that checkFilterText applies to names.
    if (n == 0 || n > 127) return false;
    for (const char* p = name; *p; ++p)
        if (std::isspace(static_cast<unsigned char>(*p))) return false;
    // Rules and fields are found by searching for their keywords, so a keyword inside a name or
    // description would be read as the start of something else. A line feed would end the
    // description early.
    if (holdsAny(name, {kName, kDescription, kContent})) return false;
    if (description && (std::strchr(description, '\n') || holdsAny(description, {kName, kDescription, kContent})))
        return false;
    // Content is held to less: line feeds and kContent may appear in it, but not the keywords that
    // would start a new rule or a description.
    return !holdsAny(content, {kName, kDescription});
}

std::string ruleText(const FilterRule* rule, const char* content) {
    std::string s = std::string(kName) + rule->name + "\n";
    if (rule->description) s += std::string(kDescription) + rule->description + "\n";
    return s + kContent + content + "\n";
}

// Writes from the rule after the one at `at` on: 0, or the status.
int copyFromNextRule(Rewrite& rw, ChunkReader& rd, std::string& chunk, size_t at) {
    // Starting at at + 1 steps over the keyword of the rule being dropped, which would otherwise
    // be found again. Chunks without another rule belong to the dropped one and are not written.
    size_t next = findText(chunk, kName, at + 1);
    while (next == std::string::npos && !rd.atEnd()) {
        int st = rd.next(chunk);
        if (st) return st;
        next = findText(chunk, kName, 0);
    }
    // Writes the current chunk from the next rule on; chunks after it are left to the caller's
    // loop. If the dropped rule was the last, nothing is written.
    if (next != std::string::npos) rw.write(chunk.substr(next));
    return ZRFILTER_OK;
}

}  // namespace

int readRule(const std::string& name, const char* path, std::string* content, std::string* description,
             bool* hasDescription) {
    int fd = ::open(path, openFlagsFor(O_RDONLY));
    if (fd < 0) return errno == ENOENT ? ZRFILTER_NO_FILE : ZRFILTER_ACCESS;
    ChunkReader rd(fd);
    std::string chunk;
    // Stands unless a chunk holds the rule or a read fails, so reaching the end of the file means
    // there is no such rule.
    int st = ZRFILTER_NO_RULE;
    do {
        int r = rd.next(chunk);
        if (r) {
            st = r;
            break;
        }
        size_t at = findRule(chunk, name);
        // In a do-while loop this continue goes to the atEnd() test, so the search stops after the
        // last chunk.
        if (at == std::string::npos) continue;
        size_t end = ruleEnd(chunk, at);
        *hasDescription = ruleDescription(chunk, at, end, description);
        *content = ruleContent(chunk, at, end);
        st = ZRFILTER_OK;
        break;
    } while (!rd.atEnd());
    ::close(fd);
    return st;
}

}  // namespace zrfilter

using namespace zrfilter;

int zrFilterPutRule(FilterRule* rule, const char* path, const char* content, int replace) {
    if (!rule || !rule->name || !path) return ZRFILTER_ACCESS;
    if (!content) content = "";
    size_t total = std::strlen(rule->name) + (rule->description ? std::strlen(rule->description) : 0) +
                   std::strlen(content) + kKeywordLength;
    // The limit covers the keywords as well as the three texts, so it applies to the rule as it
    // will be written.
    if (total > static_cast<size_t>(kFilterChunk)) return ZRFILTER_TOO_LARGE;
    if (!writable(rule->name, rule->description, content)) return ZRFILTER_UNWRITABLE;
    // The file is opened only after the rule has passed every check, because opening may create it
    // and a refused rule should not leave an empty file behind.
    Rewrite rw(path);
    int st = rw.open(true);
    if (st) return st;
    ChunkReader rd(rw.fd());
    std::string chunk;
    bool handled = false;
    // The body runs once before atEnd() is asked, so a newly created, empty file also reaches the
    // append below.
    do {
        if ((st = rd.next(chunk))) break;
        if (handled) {
            rw.write(chunk);
            continue;
        }
        size_t at = findRule(chunk, rule->name);
        if (at == std::string::npos) {
            rw.write(chunk);
            // A new rule is appended only after the last chunk, since any earlier one may be
            // followed by a chunk that already has the name.
            if (rd.atEnd()) {
                rw.write(ruleText(rule, content));
                handled = true;
            }
        } else if (!replace) {
            // The chunks copied so far are discarded with rw, so the file keeps its old rule.
            st = ZRFILTER_EXISTS;
            break;
        } else {
            rw.write(chunk.substr(0, at));
            rw.write(ruleText(rule, content));
            if ((st = copyFromNextRule(rw, rd, chunk, at))) break;
            handled = true;
        }
    } while (!rd.atEnd());
    // A read error keeps its own status; write failures are looked at only when reading went well.
    if (st == ZRFILTER_OK && rw.failed()) st = ZRFILTER_ACCESS;
    if (st != ZRFILTER_OK) return st;  // the copy goes with rw
    return rw.commit();
}

int zrFilterDeleteRule(const char* name, const char* path) {
    if (!name || !path) return ZRFILTER_ACCESS;
    Rewrite rw(path);
    int st = rw.open(false);
    if (st) return st;
    ChunkReader rd(rw.fd());
    std::string chunk;
    bool found = false;
    do {
        if ((st = rd.next(chunk))) break;
        // Once a rule has been removed the search is over and the remaining chunks are copied
        // whole, so only the first match goes.
        size_t at = found ? std::string::npos : findRule(chunk, name);
        if (at == std::string::npos) {
            rw.write(chunk);
            continue;
        }
        rw.write(chunk.substr(0, at));
        if ((st = copyFromNextRule(rw, rd, chunk, at))) break;
        found = true;
    } while (!rd.atEnd());
    // Without a match the finished copy is not committed, and the file is not replaced by an
    // identical one.
    if (st == ZRFILTER_OK && !found) st = ZRFILTER_NO_RULE;
    if (st == ZRFILTER_OK && rw.failed()) st = ZRFILTER_ACCESS;
    if (st != ZRFILTER_OK) return st;
    return rw.commit();
}

int zrFilterGetRule(FilterRule* rule, const char* path, char* buffer, int* size, int resolveIt) {
    if (!rule || !rule->name || !path || !size) return ZRFILTER_ACCESS;
    std::string content, description;
    bool hasDescription = false;
    int st = readRule(rule->name, path, &content, &description, &hasDescription);
    // Emptied before the status is looked at, so a caller that ignores an error reads an empty
    // string and not old data.
    if (buffer && *size > 0) buffer[0] = '\0';
    if (st) return st;
    // A malloc copy passes to the caller and the previous pointer is overwritten, not freed. It is
    // set before resolving, so it can be present even when a later step fails.
    rule->description = hasDescription ? copyOf(description) : nullptr;
    if (resolveIt) {
        std::string resolved;
        // resolve() turns line feeds into blanks, so the one added here returns as a trailing
        // blank, which the next line removes.
        if ((st = resolve(content + "\n", 0, &resolved))) return st;
        if (!resolved.empty()) resolved.pop_back();
        content = resolved;
    }
    int needed = static_cast<int>(content.size()) + 1;
    if (buffer && *size >= needed) {
        std::memcpy(buffer, content.c_str(), content.size() + 1);
    } else {
        // *size is set in this case too. Content of 20 bytes needs 21 with its terminator; a
        // caller passing 20, or a null buffer, gets ZRFILTER_SPACE and 21 and can call again with
        // enough room.
        st = ZRFILTER_SPACE;
    }
    *size = needed;
    return st;
}

int zrFilterListRules(const char* path, FilterRuleNode** list) {
    if (list) *list = nullptr;
    if (!path || !list) return ZRFILTER_ACCESS;
    struct stat sb;
    // Tested by itself because opening a directory for reading succeeds and only the read would
    // fail.
    if (::stat(path, &sb) == 0 && S_ISDIR(sb.st_mode)) return ZRFILTER_DIRECTORY;
    int fd = ::open(path, openFlagsFor(O_RDONLY));
    if (fd < 0) return errno == ENOENT ? ZRFILTER_NO_FILE : ZRFILTER_ACCESS;
    std::string text;
    struct stat fsb;
    // The size is just a hint that saves regrowth; the loop below reads to the end of the file
    // whatever its length.
    if (::fstat(fd, &fsb) == 0 && fsb.st_size > 0) text.reserve(static_cast<size_t>(fsb.st_size));
    for (;;) {
        size_t have = text.size();
        text.resize(have + 65536);
        ssize_t n = ::read(fd, &text[have], 65536);
        // Cuts the text back to what was read, also after an error, so an interrupted read repeats
        // at the same offset.
        text.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ZRFILTER_ACCESS;
        }
        if (n == 0) break;
    }
    ::close(fd);
    if (text.empty()) return ZRFILTER_EMPTY;
    std::vector<size_t> starts;
    for (size_t at = findText(text, kName); at != std::string::npos; at = findText(text, kName, at + 1))
        starts.push_back(at);
    if (starts.empty()) return ZRFILTER_FORMAT;
    // A rule is listed at its name's last occurrence: the last rule whose
    // name line is exactly that name.
    std::unordered_map<std::string_view, size_t> lastExact;
    lastExact.reserve(starts.size());
    // These views, like the map's keys, point into text, which must not be changed from here on.
    std::vector<std::string_view> words(starts.size());
    const size_t nameLength = std::strlen(kName);
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t from = starts[i] + nameLength, to = from;
        while (to < text.size() && text[to] != ' ' && text[to] != '\t' && text[to] != '\n') ++to;
        words[i] = std::string_view(text.data() + from, to - from);
        // A later rule overwrites the index of an earlier one, so the map ends up with the last of
        // each name.
        if (to < text.size() && text[to] == '\n') lastExact[words[i]] = i;
    }
    FilterRuleNode** tail = list;
    for (size_t i = 0; i < starts.size(); ++i) {
        // For rules A, B, A the map holds 2 for A, so index 0 is skipped and the list is B, A. A
        // rule with an empty name is listed only if it is the last in the file.
        if (words[i].empty() ? i + 1 < starts.size() : [&] {
                auto it = lastExact.find(words[i]);
                return it != lastExact.end() && it->second > i;
            }())
            continue;
        size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string description;
        bool has = ruleDescription(text, starts[i], end, &description);
        // calloc leaves next null, so the list is properly ended after every node. When memory
        // runs out the nodes made so far stay in *list for the caller to free.
        auto* node = static_cast<FilterRuleNode*>(std::calloc(1, sizeof(FilterRuleNode)));
        if (!node) return ZRFILTER_MEMORY;
        node->name = copyOf(std::string(words[i]));
        node->description = has ? copyOf(description) : nullptr;
        *tail = node;
        tail = &node->next;
    }
    return *list ? ZRFILTER_OK : ZRFILTER_FORMAT;
}

void zrFilterFreeRuleList(FilterRuleNode* list) {
    while (list) {
        // Read before the node is freed, as it cannot be read afterwards.
        FilterRuleNode* next = list->next;
        std::free(list->name);
        std::free(list->description);
        std::free(list);
        list = next;
    }
}
