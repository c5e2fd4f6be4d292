// zrulvo_popup: shows one message of the address-translation catalogue in
// the message box qzxnote, with the caller's arguments filled in. The words
// of the message are qzxnote's arguments; no shell ever sees them.
#include <locale.h>
#include <nl_types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "qzusage.h"

namespace {

const char* const Untranslated = "Unable to translate.\n";

// The catalogue's texts by set and number, each with a line end, kept for
// the life of the process.
class CatalogueTexts {
public:
    std::string text(int set, int number, const char* def) {
        int saved = errno;
        std::string out = lookup(set, number, def);
        errno = saved;
        return out;
    }

private:
    std::string lookup(int set, int number, const char* def) {
        if (!opened_) {
            opened_ = true;
            cat_ = catopen("zrulvo.cat", NL_CAT_LOCALE);
            if (cat_ == reinterpret_cast<nl_catd>(-1)) cat_ = catopen("/usr/QZ/nls/C/zrulvo.cat", 0);
        }
        if (number <= 0 || set <= 0 || cat_ == reinterpret_cast<nl_catd>(-1)) return Untranslated;
        std::vector<std::string>& texts = cache_[set];
        if (static_cast<size_t>(number) >= texts.size()) texts.resize(static_cast<size_t>(number / 10 * 10 + 30));
        std::string& t = texts[static_cast<size_t>(number)];
        if (t.empty()) t = std::string(catgets(cat_, set, number, def)) + "\n";
        return t;
    }

    bool opened_ = false;
    nl_catd cat_ = reinterpret_cast<nl_catd>(-1);
    std::vector<std::string> cache_[2];
};

// Fills the arguments in: %s takes the next one, %n$s the n-th; an argument
// that was not given is empty. Nothing else of the text is a conversion.
std::string fill(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (text[i + 1] == 's') {
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            size_t j = i + 1, n = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && n < 1000) n = n * 10 + size_t(text[j++] - '0');
            if (j > i + 1 && j + 1 < text.size() && text[j] == '$' && text[j + 1] == 's') {
                if (n >= 1 && n <= args.size()) out += args[n - 1];
                i = j + 1;
            } else {
                out += text[i];
            }
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
        if (i > b) out.push_back(text.substr(b, i - b));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // An option in the place of the message number is a mistake, not a
    // message to show.
    if (argc < 2 || qzIsOptionWord(argv[1])) {
        fputs("Usage: zrulvo_popup msgNumber [arg1..arg6]\n", stderr);
        return 1;
    }
    std::vector<std::string> args;
    for (int i = 2; i < argc && i < 8; ++i) args.push_back(argv[i]);
    static CatalogueTexts catalogue;
    std::string text = catalogue.text(1, atoi(argv[1]), "Unable to locate message in zrulvo.cat catalog.");
    std::vector<std::string> w = words(fill(text, args));

    std::vector<char*> av;
    av.push_back(const_cast<char*>("qzxnote"));
    for (std::string& s : w) av.push_back(&s[0]);
    av.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp("qzxnote", av.data());
        _exit(127);
    }
    if (pid > 0) {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }
    return 0;
}
