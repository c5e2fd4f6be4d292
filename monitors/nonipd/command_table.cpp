#include "command_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Leading digits as a number; none give 0.
uint32_t leadingNumber(const char* digits) {
    uint32_t v = 0;
    for (const char* p = digits; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
    return v;
}

// "first word, one space, the rest from its first space on" into field; false
// when it does not fit.
bool storeCommand(const std::string& text, char* field, size_t size) {
    size_t space = text.find(' ');
    std::string first = space == std::string::npos ? text : text.substr(0, space);
    std::string rest = space == std::string::npos ? "" : text.substr(space);
    std::string built = first + " " + rest;
    if (built.size() >= size) return false;
    memcpy(field, built.c_str(), built.size() + 1);
    return true;
}

void setText(char* field, size_t size, const char* text) {
    strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

}  // namespace

bool TableLineParser::lineError(int lineNumber) {
    log_("\nERROR detected in oid_to_command in line " + std::to_string(lineNumber));
    log_("\nLine ignored\n");
    return false;
}

bool TableLineParser::parse(const char* line, int lineNumber, bool atEndOfFile, OidCommandRecord* r) {
    memset(r, 0, sizeof *r);
    const char* p = line;
    if (*p == '\n' || *p == '#' || *p == '\0') return false;
    while (blank(*p) || *p == '.') ++p;
    if (*p == '\n' || *p == '\0') return false;
    // A last line without its line end may have been cut short.
    if (atEndOfFile && !strchr(line, '\n')) return lineError(lineNumber);

    // The identifier.
    char digits[sizeof r->oidDigits + 1];
    size_t pending = 0;
    auto storeComponent = [&]() -> bool {
        if (r->oidLength == OID_MAX_COMPONENTS) return false;
        digits[pending] = '\0';
        r->oid[r->oidLength++] = leadingNumber(digits);
        pending = 0;
        return true;
    };
    for (; !blank(*p) && *p != ':'; ++p) {
        if (*p == '\n' || *p == '\0') return lineError(lineNumber);
        if (*p == '.') {
            if (pending == 0) {
                ++p;
                break;
            }
            if (!storeComponent()) return lineError(lineNumber);
            continue;
        }
        if (pending == sizeof r->oidDigits) return lineError(lineNumber);
        digits[pending++] = *p;
    }
    if (pending > 0 && !storeComponent()) return lineError(lineNumber);

    while (blank(*p)) ++p;
    if (*p == '\n' || *p == '\0') return lineError(lineNumber);

    // The host.
    if (!strchr(p, ':')) {
        setText(r->hostName, sizeof r->hostName, "Local");
    } else if (*p == ':') {
        setText(r->hostName, sizeof r->hostName, "Local");
        ++p;
    } else {
        std::string host;
        for (; *p != ':'; ++p) {
            if (*p == '\t') return lineError(lineNumber);
            if (*p != ' ') host += *p;
        }
        ++p;
        if (host.size() >= sizeof r->hostName || !safeHostName(host.c_str())) return lineError(lineNumber);
        setText(r->hostName, sizeof r->hostName, host.c_str());
    }

    // The start command.
    while (blank(*p)) ++p;
    if (*p == '\n') return lineError(lineNumber);
    std::string start;
    for (; *p != '|' && *p != '\n' && *p != '\0'; ++p) start += *p;
    if (start.empty()) return lineError(lineNumber);
    if (!storeCommand(start, r->pathWithCommand, sizeof r->pathWithCommand)) return lineError(lineNumber);
    memcpy(r->command, r->pathWithCommand, sizeof r->command);

    // The stop command.
    std::string stop;
    if (*p == '|') {
        ++p;
        while (blank(*p)) ++p;
        for (; *p != '\n' && *p != '\0' && static_cast<unsigned char>(*p) != 0xFF; ++p) stop += *p;
    }
    if (stop.empty()) {
        setText(r->stopPathWithOptions, sizeof r->stopPathWithOptions, "None");
        setText(r->stopOptions, sizeof r->stopOptions, "None");
        setText(r->stopMarker, sizeof r->stopMarker, "None");
        return true;
    }
    if (!storeCommand(stop, r->stopPathWithOptions, sizeof r->stopPathWithOptions)) return lineError(lineNumber);
    memcpy(r->stopOptions, r->stopPathWithOptions, sizeof r->stopOptions);
    return true;
}

bool readTableLines(const std::string& path, TableLineParser& parser,
                    const std::function<void(const OidCommandRecord&)>& take, long* offset, int* lineNumber) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    FILE* in = fdopen(fd, "r");
    if (!in) {
        close(fd);
        return false;
    }
    int number = lineNumber ? *lineNumber : 0;
    if (offset && *offset > 0 && fseek(in, *offset, SEEK_SET) != 0) {
        fclose(in);
        return false;
    }
    char buf[133];
    for (;;) {
        long before = ftell(in);
        if (!fgets(buf, sizeof buf, in)) break;
        bool whole = strchr(buf, '\n') != nullptr;
        int c = whole ? 0 : getc(in);
        bool atEnd = !whole && c == EOF;
        if (!whole && c != EOF) ungetc(c, in);
        // A line still being written is taken up at the next check.
        if (offset && atEnd) {
            *offset = before;
            break;
        }
        ++number;
        OidCommandRecord r;
        if (parser.parse(buf, number, atEnd, &r)) take(r);
        if (offset) *offset = ftell(in);
    }
    if (lineNumber) *lineNumber = number;
    fclose(in);
    return true;
}

bool tableIsTrusted(const std::string& path, std::string* why) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        *why = strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    if (st.st_uid != 0) {
        *why = "not owned by root";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = "writable by group or others";
        return false;
    }
    return true;
}

bool safeHostName(const char* host) {
    if (!*host || *host == '-') return false;
    for (const char* p = host; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-' && *p != ':') return false;
    return true;
}

std::vector<std::string> commandWords(const char* text) {
    std::vector<std::string> words;
    std::string w;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || blank(*p)) {
            if (!w.empty()) words.push_back(w);
            w.clear();
            if (*p == '\0') break;
        } else {
            w += *p;
        }
    }
    return words;
}
