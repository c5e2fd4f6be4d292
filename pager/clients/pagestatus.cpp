// pagestatus: asks the paging service for its status.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "page_client.h"

int main(int argc, char** argv) {
    const char* prog = argv[0];
    const char* host = "localhost";
    int c;
    while ((c = getopt(argc, argv, "h:")) != -1) {
        if (c != 'h') {
            printf("\aUsage: %s [-h host]\n", prog);
            return 1;
        }
        host = optarg;
    }
    // Words left over after the options are refused, as the status request has no arguments.
    if (optind != argc) {
        printf("\aUsage: %s [-h host]\n", prog);
        return 1;
    }
    hostent* h = pageServiceHost(host);
    if (h == nullptr) {
        fprintf(stderr, "Error(%1$s): Unknown host \"%2$s\"\n", prog, host);
        // Status 2 is kept for an unknown host; the other failures in main give 1.
        return 2;
    }
    const int port = pageServicePort();
    const int fd = pageConnectReporting(prog, host, h, port, "Error(%s): Could not connect to %s: %s\n");
    if (fd < 0) return 1;
    const std::string who = pageSenderName();
    // Both texts travel with their closing zero byte, hence size() + 1 for the name and 7 for the
    // six letters of status. The name must go first, and a short count on either send is treated
    // as a failure.
    if (send(fd, who.c_str(), who.size() + 1, MSG_NOSIGNAL) != static_cast<ssize_t>(who.size() + 1) ||
        send(fd, "status", 7, MSG_NOSIGNAL) != 7) {
        fprintf(stderr, "Error(%s): Couldn't write to stream socket : %s\n\a", prog, strerror(errno));
        close(fd);
        return 1;
    }
    return pageReadAnswers(fd, {"Problem receiving response.", "Request successful.", "Request failed.\a"}, false);
}
