#include "permcheck.h"

#include <string.h>

#include "zrsec.h"

bool parsePermCheckArgs(int argc, char** argv, PermCheckRequest& out) {
    out = PermCheckRequest();
    if (argc < 2) return false;
    const auto is = [&](int i, const char* text) { return !strcmp(argv[i], text); };
    if (is(1, "-v") || is(1, "-V") || is(1, "?")) return false;
    if (argc == 2 && is(1, "-perm")) return false;
    if (argc == 3 && (is(1, "-perm") || is(2, "-perm"))) return false;
    if (argc >= 4 && is(argc - 1, "-perm")) return false;
    int last = argc;
    if (argc >= 4 && is(argc - 2, "-perm")) {
        out.perms = argv[argc - 1];
        last = argc - 2;
    }
    // Any other word is a program, one that begins with '-' too: the
    // security service refuses a name it does not know.
    for (int i = 1; i < last; ++i) {
        const char* slash = strrchr(argv[i], '/');
        out.programs.push_back(slash ? slash + 1 : argv[i]);
    }
    return true;
}

void printPermCheckUsage(FILE* out) {
    fputs("Usage: perm_check prog_name... [-perm string] \n\n", out);
    fputs("\t\t prog_name...   base_name of executable(s). \n", out);
    fputs("\t\t -perm string   optional permission string of executable(s). \n", out);
    fputs("\t Return Codes: \n", out);
    fputs("\t\t 0 - successful authorization\n", out);
    fputs("\t\t 1 - other errors \n", out);
    fputs("\t\t 2 - user not logged in \n", out);
    fputs("\t\t 3 - cannot connect to zrsecd \n", out);
    fputs("\t\t 4 - user logged in but not authorized \n", out);
}

int runPermCheck(const PermCheckRequest& request, const PermAsk& ask) {
    for (const std::string& program : request.programs) {
        int authorized = 0, status = 0;
        ask(program.c_str(), request.perms.c_str(), &authorized, &status);
        if (status) {
            const char* text = zrs_SecErrMsg(status);
            fprintf(stderr, " %s, status=%d.\n", text ? text : "", status);
            if (status == 6) return 3;
            if (status == 36) return 2;
            return 1;
        }
        if (!authorized) {
            fprintf(stderr, _zrsecMsg(6, 1, "zrs_isClientAuthorized(): permission denied for \"%s\".\n"),
                    program.c_str());
            return 4;
        }
    }
    return 0;
}
