// commlookup: the get and set communities the SNMP configuration gives for
// each host named.

#include <cstdio>

#include "qzsnmp.h"
#include "qzsnmp_api.h"

int main(int argc, char** argv) {
    // No host name begins with "-": such a word is an option this command
    // does not have, never a host to look up.
    bool option = false;
    for (int i = 1; i < argc; ++i) option = option || argv[i][0] == '-';
    if (argc < 2 || option) {
        if (option) fprintf(stderr, "commlookup: no such option\n");
        fprintf(stderr,
                "usage: commlookup [hostname ...]\n"
                "  returns a list of community name(s) for the specified hostname(s)\n"
                "  using information contained in /usr/QZ/conf/qzsnmp.conf.\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        // A node without a set community of its own has none (null).
        const char* get = QZsnmpGetNodeCommunity(argv[i]);
        const char* set = QZsnmpGetNodeSetCommunity(argv[i]);
        printf("get community name = %s\n", get ? get : "");
        printf("set community name = %s\n", set ? set : "");
    }
    return 0;
}
