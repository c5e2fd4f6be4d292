// Calls of the configuration tool: the keyword list (from the message file),
// the current values (from the configuration file), the validity rule of each
// keyword, and the rewrite of the file through a work file.
//
// The rewrite never leaves a half-written configuration behind: the new file
// is written in full and put in place whole (qzwholefile.h), and any line the
// tool cannot take (longer than it reads) stops it before anything changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwholefile.h"
#include "zrgss/zelta_cfgtool.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_trace.h"

namespace {

const int kLineMax = 254;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string configPath() {
    const char* env = getenv("ZELTA");
    return env && *env ? env : "/etc/gxqcfg";
}

bool digitsOnly(const char* v) {
    for (const char* p = v; *p; ++p)
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

// The value as a number; an empty value counts as 0. Very long numbers
// saturate rather than wrap, so a leading zero changes nothing.
long long numberOf(const char* v) {
    long long n = 0;
    for (const char* p = v; *p; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 100000000000LL) n = 100000000000LL;
    }
    return n;
}

// The line's keyword: its first word, up to a blank or "=".
std::string firstWord(const std::string& line) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = line.find_first_of(" \t=\n", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The value of a keyword line: the first word after "=", or after the
// keyword when the line uses the blank form.
std::string valueOf(const std::string& line, const std::string& keyword) {
    size_t at = line.find('=');
    if (at == std::string::npos) at = line.find(keyword) + keyword.size();
    else ++at;
    size_t b = line.find_first_not_of(" \t", at);
    if (b == std::string::npos) return "";
    size_t e = line.find_first_of(" \t\n", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

int indexOf(char** names, const std::string& keyword) {
    for (int i = 0; i < GXQ_CFG_COUNT; ++i)
        if (names[i] && keyword == names[i]) return i;
    return -1;
}

bool readLines(const std::string& path, std::vector<std::string>* lines) {
    FILE* f = fopen(path.c_str(), "re");
    if (!f) return false;
    char buf[kLineMax + 2];
    bool ok = true;
    while (fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') {
            l.pop_back();
        } else if (!feof(f)) {
            ok = false;   // longer than a line may be
            break;
        }
        lines->push_back(l);
    }
    fclose(f);
    return ok;
}

void freeTables(char** names, char** values) {
    for (int i = 0; i < GXQ_CFG_TABLE; ++i) {
        free(names[i]);
        free(values[i]);
        names[i] = values[i] = nullptr;
    }
}

}  // namespace

int gxq_get_parm_list(char** names, int* count) {
    for (int i = 0; i < GXQ_CFG_TABLE; ++i) names[i] = nullptr;
    *count = GXQ_CFG_COUNT;
    const char* path = get_qxsmsg_file();
    std::vector<std::string> lines;
    FILE* f = path ? fopen(path, "re") : nullptr;
    if (!f) {
        gxqmsgf1(1003, path ? path : "");
        return 1;
    }
    fclose(f);
    if (!readLines(path, &lines)) lines.clear();
    // This platform's token ("-:<platform>:=") says which keywords exist here.
    const char* platform = gxqmsgstr(GXQ_MSG_PLATFORM);
    std::string token = platform ? platform : ":kelvo:=";
    token = token.substr(0, token.find('=') == std::string::npos ? token.size() : token.find('='));
    int index = -1;
    for (const std::string& l : lines) {
        if (l.empty() || l[0] == ';' || l.size() < 7) continue;
        const int number = atoi(l.substr(3, 4).c_str());
        if (index < 0) {
            if (number == 784) index = 0;
            continue;
        }
        if (index >= GXQ_CFG_COUNT) break;
        const size_t blank = l.find(' ');
        const std::string text = blank == std::string::npos ? "" : l.substr(blank + 1);
        if (text.find(token) != std::string::npos) names[index] = strdup(text.substr(0, text.find(' ')).c_str());
        ++index;
    }
    return index < 0 ? 1 : 0;
}

int gxq_get_cfg(char** names, char** values, int* count, const char* path) {
    if (gxq_get_parm_list(names, count) != 0) exit(8);
    for (int i = 0; i < GXQ_CFG_TABLE; ++i) values[i] = nullptr;
    std::vector<std::string> lines;
    if (!readLines(path ? path : configPath(), &lines)) return GXQ_E_CFGTOOL_FILE;
    for (const std::string& l : lines) {
        if (l.empty() || l[0] == '#') continue;
        const int i = indexOf(names, firstWord(l));
        if (i < 0) continue;
        free(values[i]);
        values[i] = strdup(valueOf(l, names[i]).c_str());
    }
    return 0;
}

int gxq_validity_check(int index, char* value) {
    if (index == 11) {
        const bool ok = strlen(value) == 2 && isalpha(static_cast<unsigned char>(value[0])) &&
                        isalpha(static_cast<unsigned char>(value[1]));
        if (!ok) gxqmsgf1(782, value);
        return ok ? 0 : 1;
    }
    if (!digitsOnly(value)) {
        gxqmsgf1(782, value);
        return 1;
    }
    const long long n = numberOf(value);
    auto within = [&](long long lo, long long hi) {
        if (n >= lo && n <= hi) return 0;
        gxqmsgf1(782, value);
        return 1;
    };
    switch (index) {
        case 6: return within(1, 65535);
        case 7:
        case 8: return within(1, 2000000000);
        case 9: return within(1, scan_long(GXQ_CFG_MAXKEYLIFE));
        case 10: case 14: case 15: case 17: case 19: case 21: case 22: case 23: case 24:
            return within(0, 1);
        case 12: return within(1, 550000);
        case 13: return within(1, 79365);
        case 20: {
            const char* replacement = n <= 1023 ? "65535" : n >= 2147483647 ? "2147483647" : nullptr;
            if (replacement) {
                gxqmsgf1(782, value);
                strcpy(value, replacement);   // callers pass room for 255 characters
                gxqmsgf1(783, value);
            }
            return 0;
        }
        case 26:
        case 28: return within(0, 65535);
        case 27: return within(0, 120);
        default: return 0;
    }
}

int gxq_config(const char* keyword, const char* value) {
    if (!keyword || !value || strlen(keyword) > 255 || strlen(value) > 255) return GXQ_E_CFGTOOL_KEYWORD;
    char* names[GXQ_CFG_TABLE];
    char* values[GXQ_CFG_TABLE];
    int count = 0;
    int rc = gxq_get_cfg(names, values, &count, nullptr);
    if (rc) {
        freeTables(names, values);
        return rc;
    }
    const std::string wanted = lower(keyword);
    int index = -1;
    for (int i = 0; i < GXQ_CFG_COUNT && index < 0; ++i)
        if (names[i] && lower(names[i]) == wanted) index = i;
    if (index < 0) {
        freeTables(names, values);
        return GXQ_E_CFGTOOL_KEYWORD;
    }
    char checked[256];
    snprintf(checked, sizeof checked, "%s", value);
    if (gxq_validity_check(index, checked) != 0) {
        freeTables(names, values);
        return 2;
    }
    free(values[index]);
    if (!(values[index] = strdup(checked))) {
        freeTables(names, values);
        return GXQ_E_CFGTOOL_KEYWORD;
    }
    if (values[11])
        for (char* p = values[11]; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return gxq_config_all(names, values, count);
}

int gxq_config_all(char** names, char** values, int count) {
    (void)count;
    const std::string path = configPath();
    std::vector<std::string> lines;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !readLines(path, &lines)) {
        freeTables(names, values);
        return GXQ_E_CFGTOOL_FILE;
    }
    std::string out;
    bool seen[GXQ_CFG_TABLE] = {false};
    for (const std::string& l : lines) {
        const int i = (l.empty() || l[0] == '#') ? -1 : indexOf(names, firstWord(l));
        if (i < 0) {
            out += l + "\n";
            continue;
        }
        if (seen[i]) continue;   // a later line of the same keyword is dropped
        seen[i] = true;
        out += values[i] ? std::string(names[i]) + "=" + values[i] + "\n" : l + "\n";
    }
    for (int i = 0; i < GXQ_CFG_COUNT; ++i)
        if (!seen[i] && names[i] && values[i]) out += std::string(names[i]) + "=" + values[i] + "\n";
    freeTables(names, values);
    const mode_t mask = umask(0);
    umask(mask);
    return QZreplaceWholeText(path, out, st.st_mode & 0644 & ~mask) ? 0 : GXQ_E_CFGTOOL_FILE;
}
