#include "conf_form.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extmon_msg.h"
#include "om_config.h"
#include "om_text.h"
#include "om_trace.h"

namespace {

bool digits(const std::string& v, size_t most) {
    return !v.empty() && v.size() <= most && chknumeric(v) == 0;
}

bool resolvesByName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return false;
    freeaddrinfo(res);
    return true;
}

void withValue(std::string* msgs, const std::string& text, const std::string& value) {
    *msgs += text;
    *msgs += omFormat("(%s)\n", value.c_str());
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

bool (*confHostResolves)(const std::string& host) = resolvesByName;

ConfValues defaultConfValues() {
    ConfValues v;
    v.updateinterval = "30";
    v.community = omDefaultCommunity();
    v.trace = "n";
    v.tracefilesize = "500";
    v.autostart = "n";
    return v;
}

bool checkConfPair(const std::string& key, const std::string& value, std::string* msgs) {
    if (!key.empty() && key[0] == '#') return true;
    if (key == "host") {
        if (value.empty() || value.size() > 80) {
            withValue(msgs, omMsg(69, "Invalid information for host name or address\n"), value);
            return false;
        }
        if (!confHostResolves(value)) {
            withValue(msgs, omMsg(70, "Host name or address is invalid or unknown\n"), value);
            return false;
        }
        return true;
    }
    struct Rule {
        const char* key;
        bool (*ok)(const std::string&);
        int number;
        const char* text;
    };
    static const Rule rules[] = {
        {"port", [](const std::string& v) { return digits(v, 10); }, 71, "Invalid information for port number\n"},
        {"updateinterval", [](const std::string& v) { return digits(v, 10); }, 72,
         "Invalid information for update interval\n"},
        {"updatesequence", [](const std::string& v) { return v.size() <= 30; }, 0,
         "Invalid information for update sequence\n"},
        {"community", [](const std::string& v) { return !v.empty() && v.size() <= 80; }, 73,
         "Invalid information for community\n"},
        {"autostart", [](const std::string& v) { return v == "y" || v == "n"; }, 74,
         "Invalid information for auto start option\n"},
        {"trace", [](const std::string& v) { return v == "y" || v == "n" || v == "x"; }, 75,
         "Invalid information for trace option\n"},
        // The feeder reads at most 7 digits: a longer size would give it a
        // file it refuses.
        {"tracefilesize", [](const std::string& v) { return digits(v, 7); }, 76,
         "Invalid information for trace file size\n"},
    };
    for (const Rule& r : rules) {
        if (key != r.key) continue;
        if (r.ok(value)) return true;
        withValue(msgs, r.number ? omMsg(r.number, r.text) : std::string(r.text), value);
        return false;
    }
    *msgs += omMsg(77, "Invalid information specified\n");
    *msgs += omFormat("(%s %s)\n", key.c_str(), value.c_str());
    return false;
}

bool loadConfValues(const std::string& name, bool adding, ConfValues* v, std::string* msgs) {
    *v = defaultConfValues();
    v->community = omDefaultCommunity();
    const std::string path = std::string(EXTMON_CONF_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) {
        if (adding && errno == ENOENT) {
            *msgs += omMsg(63, "Creating a new file (%s)\n", path.c_str());
            return true;
        }
        *msgs += omMsg(64, "Open file (%1$s) error: %2$s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    *msgs += omMsg(54, "Information from (%s) file are displayed\n", path.c_str());
    bool ok = readConfValues(f, path, v, msgs);
    std::fclose(f);
    return ok;
}

bool readConfValues(FILE* f, const std::string& path, ConfValues* v, std::string* msgs) {
    bool ok = true;
    bool host = false, port = false;
    char buf[301];
    while (ok && std::fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        // A NUL byte ends the text the line is read as.
        if (line.empty()) {
            *msgs += omMsg(66, "Configuration file (%s) contains invalid data\n", path.c_str());
            ok = false;
            break;
        }
        if (line.size() > 250) {
            *msgs += omMsg(65, "Configuration file (%s) contains data record > 250 characters\n", path.c_str());
            ok = false;
            break;
        }
        // A line longer than the buffer: the rest of it is no line of its own.
        if (line.back() != '\n' && !std::feof(f)) {
            *msgs += omMsg(65, "Configuration file (%s) contains data record > 250 characters\n", path.c_str());
            ok = false;
            break;
        }
        char key[301] = "", value[301] = "";
        int n = std::sscanf(line.c_str(), "%300s %300s", key, value);
        if (n < 1) {
            *msgs += omMsg(66, "Configuration file (%s) contains invalid data\n", path.c_str());
            ok = false;
            break;
        }
        if (!checkConfPair(key, value, msgs)) {
            ok = false;
            break;
        }
        const std::string k = key;
        if (k == "host") v->host = value, host = true;
        else if (k == "port") v->port = value, port = true;
        else if (k == "community") v->community = value;
        else if (k == "updateinterval") v->updateinterval = value;
        else if (k == "updatesequence") v->updatesequence = value;
        else if (k == "autostart") v->autostart = value;
        else if (k == "trace") v->trace = value;
        else if (k == "tracefilesize") v->tracefilesize = std::to_string(std::atoi(value));
    }
    if (!ok) return false;
    if (!host) *msgs += omMsg(67, "No information specified for host name or address\n");
    if (!port) *msgs += omMsg(68, "No information specified for port number\n");
    return true;
}

bool saveConfValues(const std::string& name, ConfValues v, std::string* msgs) {
    v.updatesequence = rtrimmed(v.updatesequence);
    v.autostart = rtrimmed(v.autostart);
    const std::pair<const char*, const std::string*> order[] = {
        {"host", &v.host},
        {"port", &v.port},
        {"community", &v.community},
        {"updateinterval", &v.updateinterval},
        {"updatesequence", &v.updatesequence},
        {"autostart", &v.autostart},
        {"trace", &v.trace},
        {"tracefilesize", &v.tracefilesize},
    };
    for (const auto& [key, value] : order) {
        // What the file may leave out, the form may leave empty.
        bool optional = std::strcmp(key, "updatesequence") == 0 || std::strcmp(key, "autostart") == 0;
        if (optional && value->empty()) continue;
        if (!checkConfPair(key, *value, msgs)) return false;
        // A blank inside a value would split its line when read back.
        if (value->find_first_of(" \t\n") != std::string::npos) {
            withValue(msgs, omMsg(77, "Invalid information specified\n"), *value);
            return false;
        }
    }
    FeederConfig cfg;
    cfg.peerhost = v.host;
    cfg.peerport = v.port;
    cfg.mcommunity = v.community;
    cfg.updinterval = v.updateinterval;
    cfg.updsequence = v.updatesequence;
    cfg.mautostart = v.autostart;
    cfg.mtrace = v.trace;
    cfg.tracefilesize = std::atoi(v.tracefilesize.c_str());
    OmTrace quiet("extmonconf", "/dev/null");
    FeederConfigFile file(cfg, quiet);
    file.myfilename = std::string(EXTMON_CONF_DIR) + "/" + name;
    errno = 0;
    if (file.writeconfig() != 0) {
        int e = errno;
        *msgs += omMsg(85, "Write error on file (%1$s) : %2$s\n", file.myfilename.c_str(),
                       std::strerror(e ? e : EIO));
        return false;
    }
    *msgs += omMsg(55, "Configuration file (%s) has been updated or created.\n", file.myfilename.c_str());
    return true;
}

std::vector<std::string> listApplications(const std::string& dir, std::string* msgs) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        *msgs += omMsg(53, "Error in searching (%1$s) directory: %2$s\n", dir.c_str(), std::strerror(errno));
        return names;
    }
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // The aside copies of a write in progress start with '.'.
        if (n.empty() || n[0] == '.') continue;
        struct stat st;
        if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxApplications) names.resize(kMaxApplications);
    return names;
}
