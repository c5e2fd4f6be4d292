// showmsg: prints a catalogue message for shell scripts, in the user's
// language, with a default text and arguments placed into it.
#include <locale.h>
#include <nl_types.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "msgformat.h"

namespace {

const char* const Usage = "Usage: showmsg [-s setno] <catname> <msgno> ['default' arg ... ]";

nl_catd Catalogue = reinterpret_cast<nl_catd>(-1);

[[noreturn]] void fail(const char* text) {
    fflush(stdout);
    if (Catalogue != reinterpret_cast<nl_catd>(-1)) catclose(Catalogue);
    fprintf(stderr, "%s\n", text && *text ? text : "showmsg: Unknown Error\n");
    exit(1);
}

// A complete decimal number within the range of an int.
bool number(const char* s, int* out) {
    if (!s || !*s) return false;
    for (const char* p = s; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    errno = 0;
    long v = strtol(s, nullptr, 10);
    if (errno != 0 || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    int i = 1, set = 1, msgno = 0;
    if (argc - i < 2) fail(Usage);
    if (strcmp(argv[i], "-s") == 0) {
        if (argc - i < 4 || !number(argv[i + 1], &set)) fail(Usage);
        i += 2;
    }
    const char* catname = argv[i++];
    if (i < argc && strcmp(argv[i], "-s") == 0) {
        if (argc - i < 3 || !number(argv[i + 1], &set)) fail(Usage);
        i += 2;
    }
    if (i >= argc || !number(argv[i], &msgno)) fail(Usage);
    ++i;
    const char* def = i < argc ? argv[i++] : nullptr;
    std::vector<std::string> args(argv + i, argv + argc);

    Catalogue = catopen(catname, NL_CAT_LOCALE);
    const char* text = def;
    if (Catalogue != reinterpret_cast<nl_catd>(-1)) text = catgets(Catalogue, set, msgno, def);
    if (!text) fail("showmsg: missing default message");

    // Only the command line's own text carries escapes still to be resolved.
    MsgFormat fmt(text, text == def);
    std::string error;
    bool ok = fmt.write(args, stdout, &error);
    if (!ok) fail(error.c_str());
    fflush(stdout);
    if (Catalogue != reinterpret_cast<nl_catd>(-1)) catclose(Catalogue);
    return 0;
}
