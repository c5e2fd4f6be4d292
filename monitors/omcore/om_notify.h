// The configuration-change notification socket of a feeder (and of the
// server): a UNIX stream socket at /usr/QZ/sockets/<program>.socket that the
// configuration program connects to and writes "configfileupdate" on. The
// socket also keeps a second copy of the program from starting; a file left
// by a copy that was killed is told apart from a running copy and replaced.
#pragma once

#include <string>

#include "om_trace.h"

class OmNotifySocket {
public:
    explicit OmNotifySocket(OmTrace& trace) : trace_(trace) {}
    ~OmNotifySocket() { close(); }
    OmNotifySocket(const OmNotifySocket&) = delete;
    OmNotifySocket& operator=(const OmNotifySocket&) = delete;

    // 0 listening (0660, group qz), -1 after the messages on the error
    // stream ("program is already running" when a copy answers there).
    int setupudsock(const std::string& path);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // One pending connection, non-blocking (-1 when none could be accepted).
    int acceptOne();
    // What a connection sent, read without waiting: at most 50 bytes, traced
    // when there are any. The byte count, 0 for nothing, -1 on a read error.
    int readudsock(int conn);
    // Closes the socket and removes its file.
    void close();

    // The last message ("nodata" after an empty connection, "nomore" once
    // applied).
    std::string urcvmsg;
    // Whether urcvmsg asks for the configuration to be read again.
    bool configChanged() const { return urcvmsg.compare(0, 16, "configfileupdate") == 0; }

private:
    int bindListen(int s);
    OmTrace& trace_;
    int fd_ = -1;
    std::string path_;
};
