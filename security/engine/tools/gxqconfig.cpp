// gxqconfig: shows and changes the credential engine's configuration.
//
//   gxqconfig                    every keyword of this platform with its value
//   gxqconfig KEYWORD            one keyword's value
//   gxqconfig KEYWORD VALUE      sets the keyword (the value must pass its rule)
//
// Exit status: 0 done, 1 unknown keyword or usage, 2 value rejected, 3 the
// configuration file cannot be read or written. The file changes only on 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zrgss/zelta_cfgtool.h"

namespace {

void release(char** names, char** values) {
    for (int i = 0; i < GXQ_CFG_TABLE; ++i) {
        free(names[i]);
        free(values[i]);
    }
}

const char kUsage[] =
    "usage: gxqconfig [KEYWORD [VALUE]]\n"
    "  gxqconfig                  list every keyword with its value\n"
    "  gxqconfig KEYWORD          show one keyword's value\n"
    "  gxqconfig KEYWORD VALUE    set the keyword; the value must pass the keyword's rule\n"
    "The configuration file is /etc/gxqcfg, or the file named by ZELTA.\n"
    "Exit status: 0 done, 1 unknown keyword or usage, 2 value rejected,\n"
    "3 the configuration file cannot be read or written.\n";

}  // namespace

int main(int argc, char** argv) {
    // Keywords are words: an option is a call for help or a mistake.
    if (argc >= 2 && argv[1][0] == '-') {
        bool help = strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-?") == 0;
        fputs(kUsage, help && argc == 2 ? stdout : stderr);
        return help && argc == 2 ? 0 : 1;
    }
    if (argc > 3) {
        fputs(kUsage, stderr);
        return 1;
    }
    if (argc == 3) {
        const int rc = gxq_config(argv[1], argv[2]);
        switch (rc) {
            case 0: return 0;
            case 2:
                fprintf(stderr, "gxqconfig: the value \"%s\" is not valid for %s; nothing changed\n",
                        argv[2], argv[1]);
                return 2;
            case GXQ_E_CFGTOOL_KEYWORD:
                fprintf(stderr, "gxqconfig: unknown keyword %s; nothing changed\n", argv[1]);
                return 1;
            default:
                fprintf(stderr, "gxqconfig: the configuration file cannot be read or written "
                                "(code %d); nothing changed\n", rc);
                return 3;
        }
    }
    char* names[GXQ_CFG_TABLE];
    char* values[GXQ_CFG_TABLE];
    int count = 0;
    if (gxq_get_cfg(names, values, &count, nullptr) != 0) {
        release(names, values);
        fprintf(stderr, "gxqconfig: the configuration file cannot be read\n");
        return 3;
    }
    int status = argc == 2 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        if (!names[i]) continue;
        if (argc == 2) {
            if (strcasecmp(names[i], argv[1]) != 0) continue;
            status = 0;
        }
        printf("%s=%s\n", names[i], values[i] ? values[i] : "");
    }
    if (status) fprintf(stderr, "gxqconfig: unknown keyword %s (gxqconfig alone lists them)\n", argv[1]);
    release(names, values);
    return status;
}
