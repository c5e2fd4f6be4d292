/*
 * Puts the input in a memory file, gives the registration reader its path under /proc/self/fd, and
 * aborts when an entry does not survive being rebuilt as a line and parsed again, or when a lookup
 * disagrees with it.
 */
#include "ors_one.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qzors.h"

int qzwOrsFileOne(const uint8_t* data, size_t size) {
    int fd = memfd_create("qzors", MFD_CLOEXEC);
    if (fd < 0) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    QZsOrsFile f;
    int rc = QZsOrsRead(path.c_str(), &f);
    // Closed only after the read, because the path names this open descriptor.
    close(fd);
    if (rc != 0) return 1;
    for (const QZsOrsEntry& e : f.entries) {
        char time[9];
        // Eight hex digits and the terminating zero fill the nine bytes exactly.
        std::snprintf(time, sizeof time, "%08x", e.time);
        std::string line = std::string(e.live ? "0" : "1") + ":" + time + ":";
        for (const std::string* s : {&e.objectClass, &e.objectInstance, &e.operations, &e.stack, &e.qos, &e.agent,
                                     &e.password, &e.targetHost, &e.hostName}) {
            // Either character inside a field would split the rebuilt line differently.
            if (s->find(':') != std::string::npos || s->find('\n') != std::string::npos) abort();
            line += *s + ":";
        }
        // The extra 1 counts the newline added for parsing.
        if (line.size() + 1 > QZS_ORS_MAX_LINE) abort();
        QZsOrsEntry back;
        if (!QZsOrsParseLine(line + "\n", &back) || back.live != e.live || back.time != e.time ||
            back.objectClass != e.objectClass || back.objectInstance != e.objectInstance || back.agent != e.agent ||
            back.hostName != e.hostName)
            abort();
        const QZsOrsEntry* found = QZsOrsFindObject(f, e.objectClass, e.objectInstance);
        // An entry that is not live may still find a live one for the same object, or nothing.
        if (found && !found->live) abort();
        if (e.live && !found) abort();
        found = QZsOrsFindInstance(f, e.objectInstance);
        if (e.live && (!found || !found->live || found->objectInstance != e.objectInstance)) abort();
    }
    return 0;
}
