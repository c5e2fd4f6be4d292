// The hosts file's IPv4 names.
#include "hosts_table.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <fstream>
#include <sstream>

void QZhostsTable::refresh() {
    if (path_.empty()) return;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        names_.clear();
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
