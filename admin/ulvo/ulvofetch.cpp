// ulvofetch: fetches the translation table of one address-translation node
// from its ulvo-infod and stores it as the node's table file, where the
// master store build reads it.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue.h"
#include "qzhost.h"
#include "ulvolog.h"

namespace {

void usage() {
    fputs("QZ ULVO Client Utility\n\n"
          "Usage: ulvofetch -n {nodename | IP address} [-l traceFile] [-r] [-h|?]\n\n"
          "Details:\n"
          "   -n            : The IP name or IP address of the ULVO server node.\n"
          "   -r            : Use this option to retrieve the nat.xlate file.\n"
          "   -l traceFile  : Optionally specify a trace file to store progress messages.\n"
          "   -h or -?      : Causes this usage information to be displayed.\n\n",
          stdout);
}

bool looksNumeric(const std::string& text) {
    return text.find_first_not_of("0123456789.") == std::string::npos;
}

// The node argument becomes part of the table file's path.
bool acceptableNode(const std::string& node) {
    return !node.empty() && node.size() <= 98 && node[0] != '.' && node.find('/') == std::string::npos;
}

// Connect and receive time-outs in seconds (ULVO_TIMEOUT, default 30), so
// that a silent node cannot hold a run.
int timeoutSeconds() {
    const char* env = getenv("ULVO_TIMEOUT");
    // atoi gives 0 for text that is not a number, so 'abc', '0' and '-5' all end up as 30, while
    // '5' gives 5.
    int v = env ? atoi(env) : 0;
    return v > 0 ? v : 30;
}

// Makes the socket non-blocking for the connect alone, so that poll can bound the wait. On false
// the socket may still be non-blocking; the caller is expected to give it up, as Fetch does when
// it is destroyed.
bool connectWithin(int fd, const sockaddr_in& sa, int seconds) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do {
            rc = poll(&p, 1, seconds * 1000);
        } while (rc < 0 && errno == EINTR);
        if (rc <= 0) return false;
        int err = 0;
        socklen_t len = sizeof err;
        // poll reports the socket writable when the connect has failed as well as when it has
        // succeeded, so the outcome has to be read from SO_ERROR.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
        rc = 0;
    }
    // Blocking mode must come back before the conversation starts, because the two time-outs set
    // below act only on calls that block.
    fcntl(fd, F_SETFL, flags);
    if (rc != 0) return false;
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return true;
}

// One fetch from one node. It owns the socket and the table stream and closes both on destruction,
// whichever step failed. fetchTable uses both unchecked, so it may run only after connectToNode
// has returned true.
class Fetch {
public:
    explicit Fetch(const std::string& node) : node_(node) {}
    ~Fetch() {
        if (sock_ >= 0) close(sock_);
        if (table_) fclose(table_);
    }

    bool connectToNode();
    bool fetchTable();

private:
    // The reader's receive error is logged as it happens.
    int readString(UlvoStringReader& reader, std::string* line) {
        // A positive result means a line was read, 0 the end of the stream and a negative one an
        // error. errno is logged at once, before another call can change it.
        int r = reader.readString(line);
        if (r < 0) ulvo::logf("ERROR: got socket error %d while reading from remote host\n", errno);
        else if (r > 0) ulvoTrimRight(*line);
        return r;
    }

    std::string node_;
    FILE* table_ = nullptr;
    int sock_ = -1;
};

bool Fetch::connectToNode() {
    const char* n = node_.c_str();
    std::string path = std::string(ulvo::Dir) + node_ + ".xlate";
    // O_TRUNC empties the node's previous table before the connection is tried, so a failed run
    // does not leave the old entries in place. O_NOFOLLOW makes the open fail if the last part of
    // the path is a symbolic link.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        table_ = fdopen(fd, "w");
        // The stream takes over the descriptor only when fdopen succeeds; otherwise it must be
        // closed here.
        if (!table_) close(fd);
    }
    if (!table_) {
        ulvo::logf("ERROR: unable to create file for nat.xlate file download from ULVO node %s\n", n);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(UlvoInfoPort);
    if (looksNumeric(node_)) {
        sa.sin_addr.s_addr = inet_addr(n);
    } else {
        struct hostent* h = gethostbyname_new(n);
        // The address family is checked because exactly four bytes are copied below. Only the
        // first address of the host is tried.
        if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) {
            ulvo::logf("ERROR: unable to resolve ULVO node name %s into an IP Address\n", n);
            return false;
        }
        memcpy(&sa.sin_addr, h->h_addr_list[0], sizeof sa.sin_addr);
    }
    sock_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0) {
        ulvo::logf("ERROR: unable to create a socket for connecting to ULVO node %s\n", n);
        return false;
    }
    if (!connectWithin(sock_, sa, timeoutSeconds())) {
        ulvo::logf("ERROR: unable to connect to ulvo-infod daemon on ULVO node %s\n", n);
        // The message also becomes the only line of the table file. ZrUlvoTable::loadTable, given
        // such a file, takes that line as the owner line, finds no version line after it and skips
        // the file.
        fprintf(table_, "ERROR: unable to connect to ulvo-infod daemon on ULVO node %s\n", n);
        return false;
    }
    return true;
}

// Sends zrULVO and reads one reply, then sends zrxlat and copies lines to the table file until
// 'end', then sends quit. The first reply is only checked for arrival and never stored.
bool Fetch::fetchTable() {
    const char* n = node_.c_str();
    UlvoStringReader reader = UlvoStringReader::onSocket(sock_);
    std::string line;
    bool ok = true;
    if (!ulvoSendString(sock_, "zrULVO")) {
        ulvo::logf("ERROR: socket write rejected by remote ulvo-infod due to ULVO product incompatibility.\n");
        ok = false;
    } else if (readString(reader, &line) <= 0) {
        ulvo::logf("ERROR: unable to retrieve ULVO version number on socket connection to ULVO node %s; no file "
                   "downloaded.\n", n);
        ok = false;
    }
    if (ok && !ulvoSendString(sock_, "zrxlat")) {
        ulvo::logf("ERROR: unable to send 'zrxlat' command to ULVO node %s\n", n);
        ok = false;
    }
    if (ok) {
        for (;;) {
            int r = readString(reader, &line);
            if (r == 0 || (r > 0 && line == "end")) break;
            if (r < 0) {
                ulvo::logf("ERROR: unable to download nat.xlate file from ULVO node %s\n", n);
                ok = false;
                break;
            }
            fprintf(table_, "%s\n", line.c_str());
        }
    }
    // The goodbye is sent even after a failed step. Trouble from here on is only a warning and
    // leaves ok as it was, since the table has already been received or given up.
    if (!ulvoSendString(sock_, "quit")) ulvo::logf("WARNING: unable to send 'quit' command to ULVO node %s\n", n);
    for (;;) {
        int r = readString(reader, &line);
        if (r == 0 || (r > 0 && line == "end")) break;
        if (r < 0) {
            ulvo::logf("WARNING: unable to cleanly close connection to ULVO node %s\n", n);
            break;
        }
    }
    // Output is buffered, so a full disk may show only now. It must be caught here because the
    // destructor ignores what fclose returns.
    if (fflush(table_) != 0) ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    ulvo::openLog();
    struct stat st;
    int status = 1;
    // This comes before the options are read, so even -h ends with 1 when the translation
    // directory is missing.
    if (stat(ulvo::Dir, &st) != 0) {
        ulvo::logf("Detected missing QZ ULVO file(s); re-install QZ ULVO components. Exiting.\n");
        ulvo::closeOutputs();
        return 1;
    }
    const char* node = nullptr;
    int c;
    // optopt is set only for a mistake: -? leaves it 0.
    while ((optopt = 0, c = getopt(argc, argv, "l:n:rh?")) != -1) {
        switch (c) {
            case 'n': node = optarg; break;
            // Accepted without effect: the table is fetched with or without it.
            case 'r': break;
            case 'l': ulvo::openTrace(optarg, argv[0]); break;
            case 'h':
                usage();
                ulvo::closeOutputs();
                return 0;
            default:
                // Asked for, the usage ends the run well; after an option
                // getopt rejected (and named on standard error), with 1.
                usage();
                ulvo::closeOutputs();
                return optopt == 0 ? 0 : 1;
        }
    }
    if (optind < argc) {
        fprintf(stderr, "ulvofetch: unexpected argument %s\n", argv[optind]);
        usage();
        ulvo::closeOutputs();
        return 1;
    }
    if (!node) {
        ulvo::logf("Must specify the ULVO's IP name or IP Address with -n.\n");
        usage();
    } else if (!acceptableNode(node)) {
        ulvo::logf("ERROR: refusing ULVO node name '%s'; it cannot name a table file.\n", node);
    } else {
        Fetch fetch(node);
        // The && keeps fetchTable from running without a connection. status starts at 1, so only a
        // complete fetch ends the run with 0. The block ends before closeOutputs, so the table
        // file is closed first.
        if (fetch.connectToNode() && fetch.fetchTable()) status = 0;
    }
    ulvo::closeOutputs();
    return status;
}
