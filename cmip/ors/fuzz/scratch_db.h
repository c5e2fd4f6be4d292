// A database file of the fuzz targets' own, made empty for each input and
// removed after it.
#pragma once

#include <unistd.h>

#include <string>

#include "orsf.h"

class ScratchDb {
public:
    explicit ScratchDb(const char* stem) : path_(std::string("/tmp/") + stem + "." + std::to_string(getpid())) {
        clear();
    }
    ~ScratchDb() { clear(); }
    const char* path() const { return path_.c_str(); }

private:
    void clear() {
        unlink(path_.c_str());
        unlink(ORSf::LockPath(path_).c_str());
    }
    std::string path_;
};
