// hostlookup: a host name to its address, or an address to its host name.

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>

#include "qzhost.h"

int main(int argc, char** argv) {
    char prog[100], name[100], answer[100];
    const char* slash = strrchr(argv[0], '/');
    snprintf(prog, sizeof prog, "%s", slash ? slash + 1 : argv[0]);
    // No host name or address begins with "-": such a word is an option
    // this command does not have.
    if (argc < 2 || argv[1][0] == '-') {
        if (argc >= 2) fprintf(stderr, "%s: no such option: %s\n", prog, argv[1]);
        fprintf(stderr, "usage: %s [ hostname | ip address ]\n", prog);
        return 1;
    }
    // Longer texts are no host name or address the resolver would take.
    if (strlen(argv[1]) >= sizeof name) return 1;
    snprintf(name, sizeof name, "%s", argv[1]);
    if (name[0] && strspn(name, "0123456789.") == strlen(name)) {
        in_addr_t a = inet_addr(name);
        if (a == INADDR_NONE) return 1;
        snprintf(answer, sizeof answer, "%s", name);
        struct hostent* h = gethostbyaddr_new(&a, 4, AF_INET);
        if (h && h->h_name) snprintf(name, sizeof name, "%s", h->h_name);
    } else {
        struct hostent* h = gethostbyname_new(name);
        if (!h || !h->h_addr_list || !h->h_addr_list[0]) return 1;
        struct in_addr a;
        memcpy(&a, h->h_addr_list[0], 4);
        snprintf(answer, sizeof answer, "%s", inet_ntoa(a));
        if (h->h_name) snprintf(name, sizeof name, "%s", h->h_name);
    }
    printf("%s is %s\n", name, answer);
    return 0;
}
