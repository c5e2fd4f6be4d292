#include "om_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzfdio.h"
#include "qzwholefile.h"

#include "om_text.h"

const std::string& omDefaultCommunity() {
    static std::string community;
    static bool loaded = false;
    if (loaded) return community;
    loaded = true;
    community = "marble";
    FILE* f = fopen(OM_DEFAULT_COMMUNITY_FILE, "re");
    if (!f) return community;
    char line[256];
    if (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        size_t len = strlen(line);
        // A value the file's line could not hold (over 80, or with a blank)
        // is no setting: the built-in one stays.
        if (len > 0 && len <= 80 && !strpbrk(line, " \t")) community = line;
    }
    fclose(f);
    return community;
}

int FeederConfigFile::openconfig(const std::string& path) {
    closeconfig();
    infilefd_ = fopen(path.c_str(), "re");
    if (!infilefd_) {
        trace_.tracef("%s: open file(%s) error: %s\n", trace_.program().c_str(), path.c_str(), strerror(errno));
        return 0;
    }
    return 9;
}

void FeederConfigFile::closeconfig() {
    if (infilefd_) fclose(infilefd_);
    infilefd_ = nullptr;
}

namespace {

// Up to two blank-separated words of the line.
int splitWords(const std::string& line, std::string& w1, std::string& w2) {
    w1.clear();
    w2.clear();
    size_t i = 0;
    int n = 0;
    while (n < 2) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        (n == 0 ? w1 : w2) = line.substr(i, j - i);
        ++n;
        i = j;
    }
    return n;
}

}  // namespace

int FeederConfigFile::readLines(bool feeder) {
    const char* prog = trace_.program().c_str();
    const char* path = myfilename.c_str();
    if (trace_.level == 99) trace_.writetrace(feeder ? "*** in getsource ...\n" : "*** in getsourcex ...\n");
    cfg_.peerhost.clear();
    cfg_.peerport.clear();
    cfg_.updsequence.clear();
    cfg_.updinterval = "15";
    cfg_.mcommunity = omDefaultCommunity();
    cfg_.mtrace = "n";
    cfg_.mautostart.clear();
    if (!infilefd_) return -1;
    char aline[301];
    while (fgets(aline, sizeof aline, infilefd_)) {
        size_t len = strlen(aline);
        // A NUL inside the line shortens it here; the rest of the bytes
        // count as the next line, which then fails or is read on its own.
        if (len > 250) {
            trace_.tracef("%s: configuration file (%s) contains data record > 250 characters\n", prog, path);
            trace_.errorf("><%1$s: configuration file (%2$s) contains data record > 250 characters\n", prog, path);
            return -1;
        }
        if (len > 0 && aline[len - 1] == '\n') aline[--len] = '\0';
        std::string line(aline, len);
        std::string w1, w2;
        if (splitWords(line, w1, w2) == 0) {
            trace_.tracef("%s: configuration file (%s) contains invalid data\n", prog, path);
            trace_.tracef("(%s)\n", line.c_str());
            trace_.errorf("><%1$s: configuration file (%2$s) contains invalid data\n", prog, path);
            return -1;
        }
        if (parsecfgline(w1, w2, line) < 0) return -1;
    }
    return 1;
}

int FeederConfigFile::parsecfgline(const std::string& word1, const std::string& word2, const std::string& line) {
    const char* prog = trace_.program().c_str();
    const char* path = myfilename.c_str();
    struct Key {
        const char* name;
        const char* trace;
        const char* error;  // null: no standard-error line
    };
    static const Key keys[] = {
        {"host", "%s: configuration file (%s) contains invalid host name\n",
         "><%1$s: configuration file (%2$s) contains invalid host name\n"},
        {"port", "%s: configuration file (%s) contains invalid port number\n",
         "><%1$s: configuration file (%2$s) contains invalid port number\n"},
        {"community", "%s: configuration file (%s) contains invalid community name\n",
         "><%1$s: configuration file (%2$s) contains invalid community name\n"},
        {"updateinterval", "%s: configuration file (%s) contains invalid update interval number\n",
         "><%1$s: configuration file (%2$s) contains invalid update interval number\n"},
        {"updatesequence", "%s: configuration file (%s) contains invalid update sequence number\n",
         "><%1$s: configuration file (%2$s) contains invalid update sequence number\n"},
        {"autostart", "%s: configuration file (%s) contains invalid autostart option\n", nullptr},
        {"trace", "%s: configuration file (%s) contains invalid trace option\n",
         "><%1$s: configuration file (%2$s) contains invalid trace option\n"},
        {"tracefilesize", "%s: configuration file (%s) contains invalid trace file size\n", nullptr},
    };
    const std::string& v = word2;
    const Key* key = nullptr;
    if (word1.size() <= 99)
        for (const Key& k : keys)
            if (word1 == k.name) key = &k;
    if (key) {
        bool ok = false;
        std::string name = key->name;
        if (name == "host") {
            ok = !v.empty() && v.size() <= 80;
            if (ok) cfg_.peerhost = v;
        } else if (name == "port") {
            ok = !v.empty() && v.size() <= 10 && chknumeric(v) == 0;
            if (ok) cfg_.peerport = v;
        } else if (name == "community") {
            ok = !v.empty() && v.size() <= 80;
            if (ok) cfg_.mcommunity = v;
        } else if (name == "updateinterval") {
            ok = !v.empty() && v.size() <= 10 && chknumeric(v) == 0;
            if (ok) cfg_.updinterval = v;
        } else if (name == "updatesequence") {
            ok = v.size() <= 30;
            if (ok) cfg_.updsequence = v;
        } else if (name == "autostart") {
            ok = v == "y" || v == "n";
            if (ok) cfg_.mautostart = v;
        } else if (name == "trace") {
            ok = v.size() == 1;
            if (ok) cfg_.mtrace = v;
        } else {
            ok = !v.empty() && v.size() <= 7 && chknumeric(v) == 0;
            if (ok) cfg_.tracefilesize = atoi(v.c_str());
        }
        if (ok) return 0;
        trace_.tracef(key->trace, prog, path);
        // The community is a secret: its line never reaches the trace.
        if (name != "community") trace_.tracef("(%s)\n", line.c_str());
        if (key->error) trace_.errorf(key->error, prog, path);
        return -1;
    }
    if (!word1.empty() && word1[0] == '#') return 0;
    trace_.tracef("%s: configuration file (%s) contains invalid data\n", prog, path);
    trace_.tracef("(%s)\n", line.c_str());
    trace_.errorf("><%s: configuration file (%s) contains invalid data\n", prog, path);
    return -1;
}

int FeederConfigFile::getsourcex() {
    int rc = readLines(false);
    if (rc < 0) return -1;
    if (trace_.level == 99) trace_.writetrace("*** eo getsourcex ...\n");
    return 1;
}

int FeederConfigFile::getsource() {
    if (readLines(true) < 0) return -1;
    const char* prog = trace_.program().c_str();
    const char* path = myfilename.c_str();
    if (cfg_.peerhost.empty()) {
        trace_.tracef("%s: configuration file (%s) doesn't contain host name\n", prog, path);
        trace_.errorf("><%1$s: configuration file (%2$s) doesn't contain host name\n", prog, path);
        return -1;
    }
    if (cfg_.peerport.empty()) {
        trace_.tracef("%s: configuration file (%s) doesn't contain port number\n", prog, path);
        trace_.errorf("><%1$s: configuration file (%2$s) doesn't contain port number\n", prog, path);
        return -1;
    }
    if (cfg_.mtrace == "y") trace_.level = 1;
    if (cfg_.mtrace == "x") trace_.level = 99;
    cfg_.sleeptime = strtoll(cfg_.updinterval.c_str(), nullptr, 10) * 60;
    trace_.tracef("%s: host = (%s)\n", prog, cfg_.peerhost.c_str());
    trace_.tracef("%s: port = (%s)\n", prog, cfg_.peerport.c_str());
    trace_.tracef("%s: update interval = (%s) minutes\n", prog, cfg_.updinterval.c_str());
    trace_.tracef("%s: update sequence = (%s)\n", prog, cfg_.updsequence.c_str());
    trace_.tracef("%s: autostart = (%s)\n", prog, cfg_.mautostart.c_str());
    trace_.tracef("%s: trace = (%s)\n", prog, cfg_.mtrace.c_str());
    trace_.tracef("%s: trace file size = (%d)\n", prog, cfg_.tracefilesize);
    if (processing_ind == 19 && urcvmsg.compare(0, 16, "configfileupdate") == 0 && report) {
        char text[200];
        snprintf(text, sizeof text, "><%1$s: waiting for next update processing (%2$s minutes)\n", prog,
                 cfg_.updinterval.c_str());
        report(text);
    }
    if (trace_.level == 99) trace_.writetrace("*** eo getsource ...\n");
    return 1;
}

int FeederConfigFile::writeconfig() {
    std::string text;
    auto line = [&text](const char* key, const std::string& value) { text += std::string(key) + "  " + value + "\n"; };
    line("host", cfg_.peerhost);
    line("port", cfg_.peerport);
    line("community", cfg_.mcommunity);
    line("updateinterval", cfg_.updinterval);
    if (!cfg_.updsequence.empty()) line("updatesequence", cfg_.updsequence);
    if (!cfg_.mautostart.empty()) line("autostart", cfg_.mautostart);
    line("trace", cfg_.mtrace);
    line("tracefilesize", std::to_string(cfg_.tracefilesize));

    // Beside the file under a name no application can have (a leading '.'),
    // so that no reader of the directory takes it for one, then in place
    // whole. A file that cannot be made is an open error, as for a file
    // opened in place; what fails once it is open is a write error.
    QZwholeFile out;
    if (!out.begin(myfilename, 0600)) {
        trace_.tracef("Open error on file (%s) : %s\n", myfilename.c_str(), strerror(errno));
        return -1;
    }
    if (!QZwriteFull(out.fd(), text.data(), text.size()) || !out.commit()) {
        trace_.tracef("*** Write error on file (%s) : %s\n", myfilename.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}
