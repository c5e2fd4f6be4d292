#include "dbmfile_one.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../dbm/dbm_private.h"
#include "../tests/dbm_bytes.h"
#include "qzdbm.h"

// The layer's log lines go nowhere here: a recovery logs each input.
extern "C" int QZuLog(unsigned int, const char*, int, int, const char*, ...) { return 1; }

namespace {

using dbmbytes::decodeBytes;
using dbmbytes::encodeBytes;

// One directory for the process, emptied before each input (of the store
// and the damaged files' copies a recovery keeps beside it).
const std::string& workDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/qzw-dbmfile-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

void empty(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
        for (const std::string& n : names) unlink((dir + "/" + n).c_str());
    }
}

bool put(const std::string& path, const void* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
}

// Every record of a walk, under a lock of the handle; false when the
// handle did not open or failed.
bool walk(const std::string& dir, int flags) {
    QZ_dbm_db* db = _QZ_dbm_db_open(dir.c_str(), "f", flags, 0600, decodeBytes, encodeBytes);
    if (!db) return false;
    const int state = _QZ_lock_dbm_db(db, (flags & O_ACCMODE) == O_RDONLY ? QZ_DBM_LOCK_SHARED : 0);
    // A store cannot hold more records than its bytes.
    for (int n = 0; n < 1 << 20; ++n) {
        std::string* rec = static_cast<std::string*>(_QZ_dbm_db_getnext(db));
        if (!rec) break;
        delete rec;
    }
    const bool ok = state >= 0 && !_QZ_dbm_db_error(db);
    if (state >= 0) _QZ_unlock_dbm_db(db, state);
    _QZ_dbm_db_close(db);
    return ok;
}

}  // namespace

int qzwDbmFileOne(const uint8_t* data, size_t size) {
    // The same bytes as the undo record a writer leaves beside the store, of
    // the file whose inode they name.
    if (size >= 16) {
        uint64_t ino;
        memcpy(&ino, data + 8, sizeof ino);
        qzdbm::UndoRecord undo;
        (void)qzdbm::parseUndo(data, size, ino, &undo);
        // And as the image of a bucket split kept beside it.
        qzdbm::SplitRecord split;
        (void)qzdbm::parseSplit(data, size, ino, &split);
    }
    const std::string& dir = workDir();
    empty(dir);
    static const unsigned char ndbmHeader[16] = {'G', 'D', 'B', 'M', 0, 0, 0, 1, 0, 0, 0, 23, 0, 0, 0, 0};
    if (!put(dir + "/f.pag", data, size) || !put(dir + "/f.dir", ndbmHeader, sizeof ndbmHeader)) return 1;
    const bool read = walk(dir, O_RDONLY);
    const bool written = walk(dir, O_RDWR);
    empty(dir);
    return read && written ? 0 : 1;
}
