// The IPv4 names of a hosts file, read once and again only when the file
// changes, so that a name or address it holds is answered without reading it
// per event.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

class QZhostsTable {
public:
    explicit QZhostsTable(std::string path) : path_(std::move(path)) {}

    // Reads the file again when it is not the one read last (another file,
    // size or modification time); a missing file holds no names.
    void refresh();
    // The first name the file gives addr (network order), as the resolver's
    // files source answers; for the local host's address the name of the
    // first line that lists the host's name, as gethostbyaddr_new answers.
    bool find(uint32_t addr, std::string* name) const;
    // The official name (the first of its line) and address of a name or
    // alias, any case, from the first line that lists it, as the resolver's
    // files source answers.
    bool findHost(const std::string& host, std::string* official, uint32_t* addr) const;

private:
    std::string path_;
    std::unordered_map<uint32_t, std::string> names_;
    struct Host {
        std::string official;
        uint32_t addr;
    };
    std::unordered_map<std::string, Host> hosts_;  // by the name in lower case
    bool read_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    off_t size_ = -1;
    timespec mtime_{};
};
