#include "small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qztest.h"

namespace qztest {

SmallDisk::SmallDisk(const std::string& dir, const std::string& size)
    : dir_(dir.empty() ? makeTempDir("smalldisk") : dir) {
    if (!dir.empty()) mkdir(dir_.c_str(), 0755);
    mounted_ = mount("qz-smalldisk", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size + ",mode=0755").c_str()) == 0;
    why_ = mounted_ ? "" : strerror(errno);
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallDisk::fill() { return fillDisk(path(".filler")); }

void SmallDisk::room() { unlink(path(".filler").c_str()); }

}  // namespace qztest
