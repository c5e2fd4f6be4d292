// Whatever the file holds, the writer opens it, mends it and then agrees with
// itself: the header's checksum is the one recomputed from the lines, an entry
// added can be found and deleted, and the sum returns to where it was.
#include "orsfile_one.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orsfrw.h"
#include "orstrust.h"

int orsFileOne(const uint8_t* data, size_t size) {
    char dir[] = "/tmp/orsfuzzXXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string path = std::string(dir) + "/qzors";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(fd);
    {
        ORSfrw db(path.c_str());
        if (db.IsOpen() && db.Repair() >= 0) {
            std::string sum;
            if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0) abort();
            if (std::string(db.CsumFile().c_str()) != sum) abort();
            QZsOrsEntry e;
            db.Top();
            while (db.GetAll(&e) > 0) {
            }
            std::string line;
            db.Top();
            while (db.GetRaw(&line, "0") >= 0) {
            }
            e = QZsOrsEntry();
            e.objectClass = "1.2.3";
            e.objectInstance = "fuzz=1";
            e.operations = "YYYYYYYYYYY";
            e.agent = "FUZZ";
            e.hostName = "h";
            if (db.AddEntry("00000001", e) == 0) {
                if (db.Conflict(e) != ORS_DUPLICATE) abort();
                std::string formatted;
                int err;
                ORSfrw::FormatLine('0', "00000001", e, &formatted, &err);
                if (db.DeleteLine(formatted, "00000002") != 0) abort();
                if (std::string(db.CsumFile().c_str()) != sum) abort();
            }
            // A collection keeps exactly the live lines and their sum.
            size_t live = db.LiveCount();
            if (db.CollectGarbage("fuzz", "00000003") == 0) {
                std::string after;
                if (db.GetGlobalInfo(&after, nullptr, nullptr, nullptr) != 0 || after != sum) abort();
                if (db.LiveCount() != live || std::string(db.CsumFile().c_str()) != sum) abort();
            }
        }
    }
    // The same bytes as a trusted-hosts file: a listed name is found, and
    // what is not a whole line's first word never is.
    {
        int t = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (t >= 0) {
            if (size) (void)!write(t, data, size);
            ::close(t);
            ORStrust trust(path.c_str());
            std::string text(reinterpret_cast<const char*>(data), size);
            std::string first = text.substr(0, text.find_first_of(" \t\n"));
            int rc = trust.isTrusted(first.c_str());
            bool owned = geteuid() == 0;
            if (owned && !first.empty() && first.size() <= 255 && first.find('\0') == std::string::npos && rc != 0)
                abort();
            if (trust.isTrusted("") != -2 && owned) abort();
        }
    }
    unlink(path.c_str());
    unlink(ORSf::LockPath(path).c_str());
    unlink((path + ".gc").c_str());
    rmdir(dir);
    return 0;
}
