#include "widgets/Help.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwdb.h"
#include "qzwsession.h"
#include "widgets/Dialogs.h"

namespace {

const char kViewer[] = "/usr/QZ/bin/qzhelp";
const char kEcho[] = "/bin/echo";
const char kOnlineHelp[] = "/usr/QZ/online_help";
const char kRemote[] = "/usr/QZ/bin/netscapeRemote";
const char kDefaultHelpDir[] = "/usr/QZ/help/";
constexpr int kPageMax = 199;
// How often running viewers are looked at for their exit.
constexpr unsigned long kReapIntervalMs = 250;

// One running help viewer; the list is circular with a sentinel head.
struct help_file_struct {
    help_file_struct* next;
    help_file_struct* prev;
    int pid;
    char* helpFile;
};

help_file_struct head = {&head, &head, -1, const_cast<char*>("head_of_help_file_struct")};

// Browser remote controls started for web pages: reaped by pid like the viewers.
struct Child {
    Child* next;
    int pid;
};
Child* browsers = nullptr;

XtAppContext reapContext = nullptr;
XtIntervalId reapTimer = 0;

help_file_struct* findHelpByFile(const char* topic) {
    for (help_file_struct* e = head.next; e != &head; e = e->next)
        if (strcmp(e->helpFile, topic) == 0) return e;
    return nullptr;
}

help_file_struct* findHelpByPid(int pid) {
    for (help_file_struct* e = head.next; e != &head; e = e->next)
        if (e->pid == pid) return e;
    return nullptr;
}

int addHelpEntry(int pid, const char* topic) {
    auto* e = static_cast<help_file_struct*>(malloc(sizeof(help_file_struct)));
    char* copy = e ? strdup(topic) : nullptr;
    if (!copy) {
        free(e);
        return -1;
    }
    e->pid = pid;
    e->helpFile = copy;
    e->prev = head.prev;
    e->next = &head;
    head.prev->next = e;
    head.prev = e;
    return 0;
}

void unlinkEntry(help_file_struct* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    free(e->helpFile);
    free(e);
}

int removeHelpByPid(int pid) {
    help_file_struct* e = findHelpByPid(pid);
    if (!e) return -1;
    unlinkEntry(e);
    return 0;
}

// True when the child has ended and its status was collected (or somebody
// else collected it: ECHILD counts as ended).
bool childEnded(int pid) {
    int status;
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r == pid || (r < 0 && errno == ECHILD);
}

// Collects the ended viewers and browser controls, each by its own pid, so
// that no other child of the program loses its exit status.
void reapHelpViewers() {
    int saved = errno;
    for (help_file_struct* e = head.next; e != &head;) {
        help_file_struct* next = e->next;
        if (childEnded(e->pid)) removeHelpByPid(e->pid);
        e = next;
    }
    for (Child** p = &browsers; *p;) {
        if (childEnded((*p)->pid)) {
            Child* gone = *p;
            *p = gone->next;
            delete gone;
        } else {
            p = &(*p)->next;
        }
    }
    errno = saved;
}

void scheduleReap();

void reapTimeout(XtPointer, XtIntervalId*) {
    reapTimer = 0;
    reapHelpViewers();
    scheduleReap();
}

// Looks again shortly while anything is left to collect.
void scheduleReap() {
    if (reapTimer || !reapContext) return;
    if (head.next == &head && !browsers) return;
    reapTimer = XtAppAddTimeOut(reapContext, kReapIntervalMs, reapTimeout, nullptr);
}

void noteContext(Widget w) {
    if (reapContext) return;
    if (app_c)
        reapContext = app_c;
    else if (w)
        reapContext = XtWidgetToApplicationContext(w);
    else if (toplevel)
        reapContext = XtWidgetToApplicationContext(toplevel);
}

// The window whose Help was pressed: the top-level shell holding the widget
// (a pulldown's item is held, through its menu, by the window of its menu
// bar); 0 while it is not on the screen.
Window askingWindow(Widget w) {
    while (w && !XtIsWMShell(w)) w = XtParent(w);
    return w && XtIsRealized(w) ? XtWindow(w) : 0;
}

bool endsInSlash(const char* path) {
    size_t n = strlen(path);
    return n > 0 && path[n - 1] == '/';
}

void appendText(char* path, const char* text) {
    size_t n = strlen(path);
    size_t room = PATH_MAX - 1 > n ? PATH_MAX - 1 - n : 0;
    strncat(path, text, room);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A page name found, or none, for a topic: 0 or 1 as lookupWebHelp.
bool webMapped(const char* topic, char* page) { return lookupWebHelp(topic, page) == 0; }

}  // namespace

void appendLanguageDir(char* path) {
    const char* lang = getenv("LANG");
    if (lang && *lang) {
        if (!endsInSlash(path)) appendText(path, "/");
        // A language whose directory is missing, or that would not fit the
        // path, falls back to C.
        bool fits = strlen(path) + strlen(lang) < PATH_MAX;
        if (fits && isDirectory(std::string(path) + lang))
            appendText(path, lang);
        else
            appendText(path, "C");
    } else {
        if (!endsInSlash(path)) appendText(path, "/");
        appendText(path, "C");
    }
}

char* getHelpDirectory() {
    static char directory[PATH_MAX];
    static char* resourceDir = nullptr;
    static bool resourceRead = false;
    if (!resourceRead) {
        resourceRead = true;
        if (toplevel) {
            XtResource res = {const_cast<char*>("helpDirectory"), const_cast<char*>("HelpDirectory"), XtRString,
                              sizeof(char*), 0, XtRString, const_cast<char*>(kDefaultHelpDir)};
            char* value = nullptr;
            XtGetApplicationResources(toplevel, &value, &res, 1, nullptr, 0);
            // The value lives in the resource database, which may change.
            if (value) resourceDir = strdup(value);
        }
        if (!resourceDir) resourceDir = const_cast<char*>(kDefaultHelpDir);
    }
    const char* env = getenv("QZwHelpDir");
    if (env) {
        snprintf(directory, sizeof directory, "%s", env);
    } else {
        snprintf(directory, sizeof directory, "%s", resourceDir);
        appendLanguageDir(directory);
    }
    if (!endsInSlash(directory)) appendText(directory, "/");
    return directory;
}

int lookupWebHelp(const char* topic, char* page) {
    if (!topic) return 1;
    std::string mapPath = std::string(getHelpDirectory()) + "dhelpmap";
    FILE* f = fopen(mapPath.c_str(), "r");
    if (!f) return 1;
    char line[kPageMax + 2];
    int result = 1;
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] != '\n' && !feof(f)) {
            // Longer than a line may be: no mapping, and the rest is not a
            // line of its own.
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        if (line[0] == '#') continue;
        char* save = nullptr;
        char* first = strtok_r(line, " \t\r\n", &save);
        char* second = first ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
        if (!first || !second) continue;
        if (strcmp(first, topic) == 0) {
            snprintf(page, kPageMax + 1, "%s", second);
            result = 0;
            break;
        }
    }
    fclose(f);
    return result;
}

void showWebHelp(const char* page) {
    char dir[PATH_MAX];
    snprintf(dir, sizeof dir, "%s", kOnlineHelp);
    appendLanguageDir(dir);
    std::string command = std::string("openURL(file:") + dir + "/" + (page ? page : "") + ")";
    pid_t pid = fork();
    if (pid == 0) {
        execl(kRemote, kRemote, "-raise", "-remote", command.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    if (pid > 0) {
        browsers = new Child{browsers, pid};
        noteContext(nullptr);
        scheduleReap();
    }
}

void help_CB(Widget widget, XtPointer clientData, XtPointer) {
    noteContext(widget);
    const char* topic = static_cast<const char*>(clientData);
    int tellPid = (QZwInit() != 0 && QZwError() == 2) ? static_cast<int>(getppid()) : static_cast<int>(getpid());
    char pidArg[64];
    snprintf(pidArg, sizeof pidArg, "%s%i", "-QZWPIDNEXT ", tellPid);
    if (!topic) return;

    reapHelpViewers();
    char page[kPageMax + 1];
    if (help_file_struct* running = findHelpByFile(topic)) {
        if (webMapped(topic, page))
            showWebHelp(page);
        else
            ShowInfoMessage(_util_libMsg(1, 8, "Help screen for %s is already displayed (pid %d).\n"), topic,
                            running->pid);
        return;
    }

    std::string path = std::string(getHelpDirectory()) + topic;
    if (!webMapped(topic, page)) {
        if (access(path.c_str(), F_OK) != 0) {
            ShowErrorMessage(_util_libMsg(1, 9, "Help file does not exist: %s.\n"), path.c_str());
            return;
        }
        if (access(path.c_str(), R_OK) != 0) {
            ShowErrorMessage(_util_libMsg(1, 10,
                                          "Cannot access help file: %s\nMake sure you have read permission on the "
                                          "file, then try again."),
                             path.c_str());
            return;
        }
    }

    // The viewer opens over the window that asked, as that window's dialogs
    // do; it reads the window from its environment, so the command line
    // stays what every viewer takes.
    // Made before the fork: the child only executes.
    std::vector<char*> env;
    std::string over;
    if (Window asker = askingWindow(widget)) over = "QZwHelpOver=" + std::to_string(static_cast<unsigned long>(asker));
    for (char** e = environ; e && *e; ++e)
        if (strncmp(*e, "QZwHelpOver=", 12) != 0) env.push_back(*e);
    if (!over.empty()) env.push_back(&over[0]);
    env.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(kViewer), const_cast<char*>("-topic"), &path[0], pidArg, nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        execve(kViewer, argv, env.data());
        execl(kEcho, kEcho, "cannot execute", kViewer, "-topic", path.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    if (pid < 0) {
        ShowErrorMessage(_util_libMsg(1, 18, "Cannot fork help process: %s."), strerror(errno));
        return;
    }
    if (addHelpEntry(pid, topic) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ShowErrorMessage("%s", _util_libMsg(1, 13, "Error: Out of Memory"));
        return;
    }
    scheduleReap();
}

void killHelpProcesses() {
    char page[kPageMax + 1];
    for (help_file_struct* e = head.next; e != &head; e = e->next) {
        if (webMapped(e->helpFile, page)) sleep(2);
        kill(e->pid, SIGTERM);
    }
}

int killHelpProcess(const char* topic) {
    if (!topic) return -1;
    reapHelpViewers();
    help_file_struct* e = findHelpByFile(topic);
    if (!e) return -1;
    kill(e->pid, SIGTERM);
    return 0;
}
