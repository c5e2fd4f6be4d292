// A feeder application's configuration file: keyword lines read with their
// checks, written back whole, shared by the feeder, the server and the
// configuration program.
#pragma once

#include <cstdio>
#include <string>

#include "om_trace.h"

// The installation setting that holds the community a new configuration
// starts with (first line of the file; "marble" when absent or unusable).
#define OM_DEFAULT_COMMUNITY_FILE "/usr/QZ/conf/extmon.community"
const std::string& omDefaultCommunity();

struct FeederConfig {
    std::string peerhost;
    std::string peerport;
    std::string mcommunity;
    std::string updinterval;
    std::string updsequence;
    std::string mautostart;
    std::string mtrace;
    // Kilobytes; the reader sets it only from a tracefilesize line.
    int tracefilesize = 500;
    // Set by getsource only.
    long long sleeptime = 0;
};

class FeederConfigFile {
public:
    FeederConfigFile(FeederConfig& cfg, OmTrace& trace) : cfg_(cfg), trace_(trace) {}
    ~FeederConfigFile() { closeconfig(); }
    FeederConfigFile(const FeederConfigFile&) = delete;
    FeederConfigFile& operator=(const FeederConfigFile&) = delete;

    // The path of the file worked on (myfilename).
    std::string myfilename;

    // 9 when open, 0 when not (traced).
    int openconfig(const std::string& path);
    // Takes over an open stream (fmemopen in the fuzz target).
    void adopt(FILE* f) { closeconfig(); infilefd_ = f; }
    // The feeder's reading: host and port required, derived settings set.
    // 1, or -1 at the first error.
    int getsource();
    // The server's reading: the line checks only. 1 or -1.
    int getsourcex();
    void closeconfig();
    // Written aside (.<name>.new) and renamed over the file, 0600 (it holds
    // the community), so that a reader never meets a half-written file. 0 or -1.
    int writeconfig();

    // Checked by getsource's report of a changed interval (the feeder's).
    int processing_ind = 9;
    std::string urcvmsg;
    // Sends a status text to the process manager (the feeder's getsource).
    void (*report)(const std::string& text) = nullptr;

private:
    int readLines(bool feeder);
    int parsecfgline(const std::string& word1, const std::string& word2, const std::string& line);
    FeederConfig& cfg_;
    OmTrace& trace_;
    FILE* infilefd_ = nullptr;
};
