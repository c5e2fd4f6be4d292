// pagesend: sends one page to the paging service, or asks for the summary
// of the page queue.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "page_client.h"

namespace {

// main overwrites this with argv[0] first, so usage and writeFailed print the name the program was
// called by.
const char* prog = "pagesend";

void usage() {
    printf("\aUSAGE: %s [-h host] { -s } | { [-p priority] <pager # | [-n] ID@carrier> message [message...] }\n", prog);
    puts("Options:");
    puts("\t-s : Show summary of paging queue");
    puts("\t-h : host where paging server resides");
    puts("\t-p : priority for queueing of message");
    puts("\t-n : carrier's touch tone phone # will be used");
    puts("Argument definitions:");
    printf("\tpriority  := Priority (Range: %d to %d)\n", -1, 5);
    puts("\t<ID>      := Pager ID");
    puts("\t<carrier> := Paging Carrier name");
    puts("\t<pager #> := Direct dial touch tone input pager phone #");
}

// True only when a single send takes the whole text; a partial send counts as failure and is not
// continued. withNul adds the string's closing zero byte to the count, so an empty text still
// sends one byte. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would
// end the program before its message.
bool sendText(int fd, const std::string& s, bool withNul = false) {
    const size_t n = s.size() + (withNul ? 1 : 0);
    return send(fd, s.c_str(), n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
}

// Call it directly after the failed send, since it prints errno. The socket is closed after the
// message because close may itself change errno. It does not return, so callers need no exit of
// their own.
[[noreturn]] void writeFailed(int fd) {
    fprintf(stderr, "Error(%s): Couldn't write to stream socket : %s\n\a", prog, strerror(errno));
    close(fd);
    exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    prog = argv[0];
    const char* host = "localhost";
    int priority = -1;
    bool numeric = false, summary = false;
    // getopt gets the current string on each call, so narrowing it makes later options invalid.
    // After "-p 3" the string has no s, and a following -s ends in usage; after -s only -h is
    // still taken.
    const char* opts = "h:p:ns";
    int c;
    while ((c = getopt(argc, argv, opts)) != -1) {
        switch (c) {
            case 'h': host = optarg; break;
            case 'p': {
                char* end = nullptr;
                const long v = strtol(optarg, &end, 10);
                // An empty or non-numeric text leaves end at optarg, and trailing characters leave
                // *end nonzero, so "3x" is refused like 6. An explicit -1 passes and is the same
                // as giving no priority.
                if (end == optarg || *end != 0 || v < -1 || v > 5) {
                    printf("Error(%s): Priority out of range (%d - %d).\a\n", prog, -1, 5);
                    return 1;
                }
                priority = static_cast<int>(v);
                opts = "h:p:n";
                break;
            }
            case 'n':
                numeric = true;
                opts = "h:p:n";
                break;
            case 's':
                summary = true;
                opts = "h:";
                break;
            default: usage(); return 1;
        }
    }
    const int args = argc - optind;
    if ((summary && args != 0) || (!summary && args < 2)) {
        usage();
        return 1;
    }
    if (numeric) {
        const char* a = argv[optind];
        // The first @ needs text on both sides: "@acme" fails at == a, and "12@" fails at[1] == 0.
        const char* at = strchr(a, '@');
        if (at == nullptr || at == a || at[1] == 0) {
            printf("Error(%s): Address must be in form of ID@carrier when -n option is used\n", prog);
            return 1;
        }
    }
    const int port = pageServicePort();
    hostent* h = pageServiceHost(host);
    if (h == nullptr) {
        fprintf(stderr, "Error(%s): Unknown host \"%s\"\n", prog, host);
        return 2;
    }
    const int fd = pageConnectReporting(prog, host, h, port, "Error(%s): Could not connect to %s : %s\n");
    if (fd < 0) return 1;
    // Both kinds of request open with these two lines, the word page and the sender's name; the
    // summary or the page itself must follow them.
    if (!sendText(fd, "page\n") || !sendText(fd, pageSenderName()) || !sendText(fd, "\n")) writeFailed(fd);
    if (summary) {
        if (!sendText(fd, "summary\n")) writeFailed(fd);
        return pageReadAnswers(fd, {"Problem receiving response.", "Request successful.", "Request failed.\a"}, false);
    }
    // From here the rest of the page goes out as one line of text. "-p 2 -n 12@acme hi there" is
    // sent in just that form, with single blanks between the words however they were spaced in the
    // shell.
    if (priority != -1 && !sendText(fd, "-p " + std::to_string(priority) + " ")) writeFailed(fd);
    if (numeric && !sendText(fd, "-n ")) writeFailed(fd);
    for (int i = optind; i < argc; ++i) {
        if (i > optind && !sendText(fd, " ")) writeFailed(fd);
        if (!sendText(fd, argv[i])) writeFailed(fd);
    }
    // The page's only zero byte goes last, after all message words; the summary request ends with
    // a newline instead.
    if (!sendText(fd, "", true)) writeFailed(fd);
    return pageReadAnswers(fd,
                           {"Problem receiving response.\nCondition of message unknown.", "Message sent successfully.",
                            "Message failed.\a"},
                           true);
}
