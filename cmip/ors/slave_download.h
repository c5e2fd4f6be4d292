// A slave's TCP download of the master's database: a listening socket whose
// port the slave names to the master, the master's connection back to it,
// and the stream written to the download file. The file becomes the
// database only when the stream came whole from the master: from one of
// the master's own addresses, ending at a line end, with a header whose
// checksum agrees with its lines; it is synced before it is renamed over the
// database, so a crash leaves the old database or the new one.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <string>

#include "orsstreamsum.h"

class ORSdownload {
public:
    enum Step {
        kGoingOn = 1,   // nothing decided yet
        kComplete = 4,  // the database is the downloaded file now
        kFailed = 0     // the download is over and the file removed
    };

    // database: the database file's path; the download file is beside it.
    // master: the master's IPv4 addresses (network order), the only ones a
    // connection is taken from.
    ORSdownload(const std::string& database, const std::set<uint32_t>& master);
    ~ORSdownload();
    ORSdownload(const ORSdownload&) = delete;
    ORSdownload& operator=(const ORSdownload&) = delete;

    // Creates the download file and the listening socket: false (nothing
    // left behind) when either fails.
    bool Start();
    // The call-back address "%04x:host" for the download action.
    std::string CallBack(const std::string& host) const;
    // The descriptor to wait on: the listening socket, then the connection.
    int Fd() const { return sock_; }
    // One step: readable tells whether Fd() was readable. The new file is
    // given this owner and no collection time when it is put in place.
    Step HandleDownloadFD(bool readable, const std::string& owner, time_t now);
    // Ends the download and removes the file.
    void Abort();
    // Why the last failure happened (for the log).
    const std::string& Why() const { return why_; }

    // The longest silence (QZORS_DOWNLOAD_IDLE seconds, default 180) and the
    // largest file taken (QZORS_DOWNLOAD_MAX bytes, default 1 GiB).
    static int IdleSeconds();
    static off_t MaxBytes();

private:
    Step fail(const std::string& why);
    Step finish(const std::string& owner);

    std::string db_, path_;
    std::set<uint32_t> master_;
    int sock_ = -1;
    int fileFd_ = -1;
    bool listening_ = false;
    uint16_t port_ = 0;
    unsigned char lastByte_ = 0;
    off_t written_ = 0;
    ORSstreamSum sum_;  // the lines' checksum, taken as they come
    time_t lastActivity_ = 0;
    std::string why_;
};
