// A test program run by hand, outside tools/qz-isolate, ends before it does
// anything: its fixtures and static objects would make the station's
// directories, logs and sockets on the machine itself. Linked as an object
// into every test program, and run ahead of every static initialiser (the
// lowest priority the toolkit leaves to programs), so that nothing of the
// program has run yet when it refuses.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Listing the cases runs none of them (ctest lists them outside the
// isolation), and neither does a question about the options.
bool runsNoCase(int argc, char** argv) {
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0 || std::strcmp(argv[i], "--help") == 0 ||
            std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--gtest_help") == 0)
            return true;
    return false;
}

void say(const char* text) {
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

__attribute__((constructor(101))) void refuseOutsideTheIsolation(int argc, char** argv, char**) {
    if (std::getenv("QZ_ISOLATED") != nullptr || runsNoCase(argc, argv)) return;
    say(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "test");
    say(": the test runs outside tools/qz-isolate, where it would make the station's files on this machine; "
        "run it through ctest, or as: tools/qz-isolate --stage BUILD/bin PROGRAM [ARG...]\n");
    _exit(2);
}

}  // namespace
