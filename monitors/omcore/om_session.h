// The feeder's side of a session with its agent that does not touch the
// socket: the request record, the update-sequence record, and the bulk load
// file that holds bulk data until the session ends.
#pragma once

#include <cstdio>
#include <string>

#include "om_config.h"
#include "om_trace.h"

// The request record. serverAddress empty (or port 0): the agent gets no
// address to push to. verodur: the two-parameter load form. Values are
// escaped so that none can add a parameter or end the record.
std::string omRequest(const FeederConfig& cfg, bool verodur, const std::string& serverAddress, int serverPort);
// The same with the community as eight asterisks, for the trace.
std::string omRequestForTrace(const FeederConfig& cfg, bool verodur, const std::string& serverAddress,
                              int serverPort);

// The identifier of a "%SSEQ=...%E" record: 1 with *id set, 0 when empty,
// -1 when refused (over 30 characters, no end, or a blank, tab or line end
// that could add a line to the configuration file).
int omSequenceOf(const std::string& recline, std::string* id);

// /usr/QZ/log/<program>.load: one record a line.
class OmLoadFile {
public:
    explicit OmLoadFile(OmTrace& trace) : trace_(trace) {}
    ~OmLoadFile() { close(); }
    OmLoadFile(const OmLoadFile&) = delete;
    OmLoadFile& operator=(const OmLoadFile&) = delete;

    // Made or emptied (never through a link), open for appending. 0 or -1.
    int create(const std::string& path);
    // recline and a newline; 0 or -1. The lines go out in blocks: a failed
    // write is told by the call that sends its block out, or by
    // rewindForReading.
    int writeloadrec(const std::string& recline);
    // What is held written out; 0 or -1.
    int flush();
    // Written out, closed and opened again for reading; 0 or -1.
    int rewindForReading();
    // Takes over an open stream for reading (the fuzz target).
    void adopt(FILE* f) { close(); in_ = f; }
    // The next line that is neither empty nor a comment, without its
    // newline, at most 14999 characters a read: its length, 0 at the end.
    int getloadrec(std::string* recline);
    void close();
    bool isOpen() const { return out_ >= 0 || in_ != nullptr; }

private:
    OmTrace& trace_;
    std::string path_;
    static constexpr size_t kWriteBlock = 64 * 1024;
    int out_ = -1;
    std::string pendingOut_;
    FILE* in_ = nullptr;
};
