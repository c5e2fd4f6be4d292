#include "storage_read_one.h"

#include <sys/mman.h>
#include <unistd.h>

#include "gtmdatastorage.h"

int gtmStorageReadOne(const uint8_t* data, size_t size) {
    // The reader takes a descriptor, as it reads the file and the journal.
    int fd = memfd_create("gtmdb", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    if (lseek(fd, 0, SEEK_SET) == 0) {
        EntryLst entries;
        DataStorage::readRecords(fd, entries);
        entries.freeUp();
    }
    close(fd);
    return 0;
}
