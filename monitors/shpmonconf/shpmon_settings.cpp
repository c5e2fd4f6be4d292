/*
 * Turns the configuration file into ShpSettings and back. Reading goes through readAll and
 * parseShpmonConf, after creating the file from the default lines if need be. Writing rereads the
 * file on disk, saves that text as the backup, and builds the new text from its comment lines and
 * the given settings. Both replacements go through replaceFile.
 */
#include "shpmon_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "qzwholefile.h"

const char* const kShpmonDefaultFile =
    "# Please DO NOT translate anything in this file\n"
    "# This file is /usr/QZ/conf/shpmon.conf\n"
    "# Please don't change the format of this file\n"
    "PollingRate:::::300\n"
    "Filesystem:::97\n"
    "PageSpace:::87\n"
    "Notification:1\n"
    "DynamicIncrease:0\n";

ShpPaths shpmonPaths() {
    // Opening the marker tests that it is readable, not merely that it exists; the choice is made
    // anew on each call.
    int fd = open("/usr/QZ/bin/zraxel_client", O_RDONLY | O_CLOEXEC);
    bool client = fd >= 0;
    if (fd >= 0) close(fd);
    std::string dir = client ? "/usr/QZ/clconf" : "/usr/QZ/conf";
    return {dir + "/shpmon.conf", dir + "/shpmon.conf.BAK"};
}

namespace {

// "%[^:]%*[:]%d" read by hand: a keyword, one or more colons, a number that
// fits an int.
bool keywordLine(const std::string& line, std::string* keyword, int* value) {
    // For "PollingRate:::::300" the first colon is at 11 and the number starts at 16. A line
    // without a colon, or starting with one, is no setting.
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    size_t p = colon;
    while (p < line.size() && line[p] == ':') ++p;
    const char* start = line.c_str() + p;
    char* end = nullptr;
    // strtol sets errno only on overflow, so an older value must be cleared first.
    errno = 0;
    long v = strtol(start, &end, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE, so the int range is tested as
    // well. Text after the number is ignored.
    if (end == start || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    // strtol takes a leading blank or sign as %d does; nothing but digits
    // follow them there.
    *keyword = line.substr(0, colon);
    *value = static_cast<int>(v);
    return true;
}

// *text changes only on success. O_NOFOLLOW makes a symbolic link at path count as unreadable.
bool readAll(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string s;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        s.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    *text = s;
    return true;
}

// The text into a file beside path, then renamed over it.
bool replaceFile(const std::string& path, const std::string& text, std::string* why) {
    QZwholeMode how(0664);
    how.lessUmask = true;
    if (!QZreplaceWholeText(AT_FDCWD, path, text, how)) {
        *why = path + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Unknown or malformed lines are skipped, leaving the defaults, and a repeated keyword takes its
// last value. Thresholds and interval are not range-checked here.
ShpSettings parseShpmonConf(const std::string& text) {
    ShpSettings s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 99) line.resize(99);
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::string keyword;
        int value;
        if (!keywordLine(line, &keyword, &value)) continue;
        if (keyword == "PollingRate") s.pollingRate = value;
        else if (keyword == "Filesystem") s.fsThreshold = value;
        else if (keyword == "PageSpace") s.pagingThreshold = value;
        else if (keyword == "Notification") s.notification = value == 1 ? 1 : 0;
        else if (keyword == "DynamicIncrease") s.monitor = value == 1 ? with_increase : without_increase;
    }
    // Remembers the mode from the file, so that a later choice of none can still be stored as this
    // one.
    s.origmonitor = s.monitor;
    return s;
}

bool readShpmonConf(const ShpPaths& paths, ShpSettings* s, std::string* why) {
    std::string text;
    if (!readAll(paths.configfile, &text)) {
        fprintf(stderr, "\nxrdshpmon: cannot open %s\nFile may not exist, file will be created with default values.\n",
                paths.configfile.c_str());
        // O_EXCL protects an existing file that merely could not be read: creation then fails
        // instead of overwriting it.
        int fd = open(paths.configfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
        bool made = fd >= 0 && write(fd, kShpmonDefaultFile, strlen(kShpmonDefaultFile)) ==
                                   static_cast<ssize_t>(strlen(kShpmonDefaultFile));
        if (fd >= 0 && close(fd) != 0) made = false;
        // The new file is read back, so the settings come from the same path as for an existing
        // one.
        if (!made || !readAll(paths.configfile, &text)) {
            fprintf(stderr, "xrdshpmon: cannot create file %s\n", paths.configfile.c_str());
            *why = paths.configfile + ": " + strerror(errno);
            return false;
        }
    }
    *s = parseShpmonConf(text);
    return true;
}

// Only lines with '#' in the first column survive; other old lines, unknown keywords included, are
// dropped.
std::string shpmonConfText(const std::string& oldText, const ShpSettings& s) {
    std::string out;
    std::istringstream in(oldText);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '#') out += line + "\n";
    // The file has no value for none. With monitor none and origmonitor with_increase,
    // "DynamicIncrease:1" is written. The enum value of with_increase is 0, so it must not be
    // printed directly.
    MonitorMode stored = s.monitor == none ? s.origmonitor : s.monitor;
    out += "PollingRate:::::" + std::to_string(s.pollingRate) + "\n";
    out += "Filesystem:::" + std::to_string(s.fsThreshold) + "\n";
    out += "PageSpace:::" + std::to_string(s.pagingThreshold) + "\n";
    out += "Notification:" + std::string(s.notification == 1 ? "1" : "0") + "\n";
    out += "DynamicIncrease:" + std::string(stored == with_increase ? "1" : "0") + "\n";
    return out;
}

bool writeShpmonConf(const ShpPaths& paths, const ShpSettings& s, std::string* why) {
    // Tested before any file is touched, since origmonitor may be what gets stored.
    if (s.origmonitor != with_increase && s.origmonitor != without_increase) {
        *why = "the mode read from the file is neither with nor without increase";
        return false;
    }
    std::string old;
    bool had = readAll(paths.configfile, &old);
    // The backup must succeed before the configuration is replaced. Without a readable old file
    // there is no backup and no comment lines to carry over.
    if (had && !replaceFile(paths.configfilebak, old, why)) return false;
    return replaceFile(paths.configfile, shpmonConfText(had ? old : "", s), why);
}
