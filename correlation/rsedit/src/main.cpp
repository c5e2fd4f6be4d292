// zrrsEdit: the ruleset editor.
#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Authorization.h"
#include "RemoteLaunch.h"
#include "ToolkitOptions.h"
#include "aotlog.h"
#include "esemsg.h"
#include "qzlookup.h"
#include "rsEditWin.h"

extern char** environ;

// Under the sanitizers: what X, Xt and Motif keep for the life of the
// process (the drag-and-drop's window properties among it) is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libXt.so\n"
           "leak:libXm.so\n"
           "leak:libXpm.so\n";
}

namespace {

// The message box shows the words of the text; it runs without a shell.
void showNote(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char*> argv{const_cast<char*>("/usr/QZ/bin/xnote")};
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Past the toolkit's options: "-install" and rule set files (the last word
// names the one opened). Any other option, or a toolkit option without its
// value, is refused before the log, the display or a working copy exists,
// so that a mistyped option leaves no trace.
bool commandLineFits(int argc, char** argv) {
    for (const std::string& word : qzx::argumentsLeftByToolkit(argc, argv))
        if (word != "-install" && qzx::looksLikeOption(word)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (!commandLineFits(argc, argv)) {
        std::fputs("usage: zrrsEdit [X toolkit options] [-install] [rule set file]\n", stderr);
        return 2;
    }
    AotLog.open("/usr/QZ/log/zrrsEdit.alog", "/usr/QZ/log/zrrsEdit.blog", 1000);

    std::string msg;
    if (!editorAuthorized(&msg)) {
        showNote(msg);
        AOT_ERROR << msg << std::endl;
        std::fprintf(stderr, "%s\n", msg.c_str());
        return 1;
    }
    if (_ZRisClient()) clientRsam("/usr/QZ/bin/zrrsEdit", "Ruleset Editor", argc, argv);

    auto* win = new rsEditWin(argc, argv);
    win->Run();
    delete win;
    return 0;
}
