// The hosts file's IPv4 names.
#include "hosts_table.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

#include <fstream>
#include <sstream>

namespace {
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void QZhostsTable::refresh() {
    if (path_.empty()) return;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        names_.clear();
        hosts_.clear();
        read_ = false;
        return;
    }
    if (read_ && st.st_dev == dev_ && st.st_ino == ino_ && st.st_size == size_ &&
        st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec)
        return;
    read_ = true;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    names_.clear();
    hosts_.clear();
    char self[HOST_NAME_MAX + 1] = {};
    if (gethostname(self, sizeof self - 1) != 0) self[0] = '\0';
    bool selfSeen = false;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string address, name;
        if (!(words >> address >> name)) continue;
        in_addr a{};
        if (inet_pton(AF_INET, address.c_str(), &a) != 1) continue;
        names_.emplace(a.s_addr, name);  // the first line for an address wins
        hosts_.emplace(lower(name), Host{name, a.s_addr});
        std::istringstream aliases(words.str());
        std::string alias;
        aliases >> alias >> alias;
        while (aliases >> alias) hosts_.emplace(lower(alias), Host{name, a.s_addr});
        // The local host's own line names its address, as the station's host
        // lookups answer for it (qzhost.h), whatever line comes first.
        std::string word = name;
        while (!selfSeen && self[0]) {
            if (word == self) {
                selfSeen = true;
                names_[a.s_addr] = name;
            } else if (!(words >> word)) {
                break;
            }
        }
    }
}

bool QZhostsTable::find(uint32_t addr, std::string* name) const {
    auto it = names_.find(addr);
    if (it == names_.end()) return false;
    if (name) *name = it->second;
    return true;
}

bool QZhostsTable::findHost(const std::string& host, std::string* official, uint32_t* addr) const {
    auto it = hosts_.find(lower(host));
    if (it == hosts_.end()) return false;
    if (official) *official = it->second.official;
    if (addr) *addr = it->second.addr;
    return true;
}
