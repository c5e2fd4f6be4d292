// The installed station as a new operator meets its commands: each program of
// /usr/QZ/bin given an option it does not know answers with its usage and a
// non-zero status and changes nothing (the daemons keep running under the
// same processes, the installation's files stay byte for byte) that its
// manual page shows; every command installed has a page that man finds; and
// each program that asks the security service runs for the bootstrap
// administrator once he has logged on. The GUI programs, given a word they
// do not know or an option without its value, answer the same way before
// any window or file exists.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "installed_station.h"
#include "qztest.h"

#include <X11/Xlib.h>

namespace {

using installed::startUpWritesDone;

const std::string kRoot = "/usr/QZ";
const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";
const char kRefused[] = "zrs_isClientAuthorized(): permission denied for";

// Installed programs this table leaves to tests of their own, with why.
const std::map<std::string, const char*> kElsewhere = {
    // The manager takes its arguments from qzstart and writes only to its
    // log; its commands' tests check what it refuses.
    {"qzspmd", "the process manager"},
    // Tells a wrong command line to the process manager and its log, never
    // the terminal; its own tests give it unknown options.
    {"regsvcd", "the registration daemon, which reports to the process manager"},
    {"zorvaned", "the map daemon, which runs only under the process manager"},
    {"zorvaned.spmd", "the map daemon's start-up script"},
    // The X programs open their display before they read their options.
    {"qzw", "needs a display"}, {"qzw_binary", "needs a display"}, {"ShowAbout", "needs a display"},
    {"xnote", "needs a display"}, {"qzxnote", "needs a display"}, {"zrrsEdit", "needs a display"},
    {"zrsec_admin", "needs a display"},
    {"xrdappmon", "needs a display"},
    // Asks the security service, then opens its display; it takes only the
    // toolkit's options.
    {"seteditor", "needs a display"},
    // A map application: an option it does not know only resets its count,
    // and without a map session it shows why in a message box.
    {"dispzak", "a map application, tested with the correlation tools"},
    // Asks whether qztopmd answers before it reads its options, and the
    // station runs it; its own tests give it unknown options.
    {"topoclear", "refuses while the topology daemon runs"},
    // Its usage is the first lines of its help, which never say "usage".
    {"topodump", "its own tests give it unknown options"},
    // Every word it is given, a leading dash or not, is a program it asks
    // about; its own tests show its usage without arguments.
    {"perm_check", "takes every word for a program name"},
    // Stand-ins for outside programs that only record how they were run.
    {"qzhelp", "outside program"}, {"netscapeRemote", "outside program"},
    {"rsam", "outside program"}, {"xrdbrowser", "outside program"},
};


// Commands whose usage goes to standard output by their definition; an
// option getopt rejects is named on standard error all the same.
const std::set<std::string> kUsageOnOutput = {"zrUtil",       "zrulvo",      "ulvofetch", "trapFileMigrate",
                                               "sqlnodequery", "sqlsegquery", "zrpagerd",  "pagesend",
                                               "zrepq",        "pagestatus"};

qztest::RunResult step(const std::string& script, const std::vector<std::string>& args, int timeoutMs) {
    return qztest::runScript(kTools + script, args, {}, timeoutMs);
}

qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {},
                       const std::string& input = "") {
    std::vector<std::string> argv = {kRoot + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, input, {}, 60000);
}

// Every command installed, the programs other tests run included.
std::vector<std::string> installedCommands() {
    std::vector<std::string> names;
    DIR* dir = opendir((kRoot + "/bin").c_str());
    if (!dir) return names;
    for (dirent* e; (e = readdir(dir)) != nullptr;)
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The programs (links followed) this table runs.
std::vector<std::string> installedPrograms() {
    std::vector<std::string> names;
    for (const std::string& name : installedCommands()) {
        struct stat st {};
        if (stat((kRoot + "/bin/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) &&
            !kElsewhere.count(name))
            names.push_back(name);
    }
    return names;
}

// Every file of the installation with its contents, but what the station
// writes as it runs: logs, pid files, sockets, the audit trail, login caches,
// the databases' shared-memory and log companions, and the empty file whose
// lock the trap tools take before they read the trap configuration.
void snapshot(const std::string& path, std::map<std::string, std::string>& out) {
    static const std::set<std::string> kRunning = {kRoot + "/log", kRoot + "/pids", kRoot + "/sockets",
                                                   kRoot + "/security/audit", kRoot + "/security/cache"};
    if (kRunning.count(path)) return;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    const auto endsWith = [&](const char* tail) {
        const size_t n = std::char_traits<char>::length(tail);
        return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
    };
    if (endsWith("-shm") || endsWith("-wal") || endsWith("-journal") || endsWith("/trapd.conf.lock")) return;
    if (S_ISREG(st.st_mode)) {
        out[path] = std::to_string(st.st_mode) + " " + qztest::readFile(path);
    } else if (S_ISDIR(st.st_mode)) {
        out[path] = std::to_string(st.st_mode);
        DIR* dir = opendir(path.c_str());
        if (!dir) return;
        std::vector<std::string> entries;
        for (dirent* e; (e = readdir(dir)) != nullptr;)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") entries.push_back(e->d_name);
        closedir(dir);
        for (const std::string& e : entries) snapshot(path + "/" + e, out);
    } else {
        out[path] = std::to_string(st.st_mode);
    }
}

std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string d;
    for (const auto& [path, v] : a)
        if (!b.count(path)) d += "gone: " + path + "\n";
        else if (b.at(path) != v) d += "changed: " + path + "\n";
    for (const auto& [path, v] : b)
        if (!a.count(path)) d += "new: " + path + "\n";
    return d;
}

// Words of a line one blank apart, the installation's directory left out of
// program names: a usage is compared as an operator reads it.
std::string normalized(std::string line) {
    for (size_t at; (at = line.find(kRoot + "/bin/")) != std::string::npos;) line.erase(at, kRoot.size() + 5);
    std::string out;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else if (std::iscntrl(static_cast<unsigned char>(c))) {
            // A bell is heard, not shown: no page can carry it.
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The page man shows for a name, the name's own or the one it includes.
struct ManualPage {
    std::string path;  // as man -w names it
    std::string roff;
    std::string error;
};

ManualPage manualPage(const std::string& name) {
    ManualPage page;
    const qztest::RunResult where = qztest::runProgram({"/usr/bin/env", "-u", "MANPATH", "man", "-w", name});
    if (where.exitCode() != 0) {
        page.error = "man -w " + name + " failed: " + where.err;
        return page;
    }
    page.path = where.out.substr(0, where.out.find('\n'));
    page.roff = qztest::readFile(page.path);
    if (page.roff.compare(0, 4, ".so ") == 0) {
        const std::string top = page.path.substr(0, page.path.rfind('/', page.path.rfind('/') - 1));
        page.roff = qztest::readFile(top + "/" + page.roff.substr(4, page.roff.find('\n') - 4));
    }
    if (page.roff.empty()) page.error = page.path + " is empty";
    return page;
}

// The lines of a section of a page as they read, roff's escapes undone.
std::vector<std::string> sectionOf(const std::string& roff, const std::string& section) {
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line : linesOf(roff)) {
        if (line.compare(0, 4, ".SH ") == 0) {
            inside = line.substr(4) == section;
            continue;
        }
        if (!inside || line == ".PP" || line == ".nf" || line == ".fi") continue;
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                if (c == 'e') plain += '\\';
                else if (c == '-') plain += '-';
                else if (c == 'f' && i + 1 < line.size()) ++i;  // a font change
                continue;                                       // "\&" and the like print nothing
            }
            plain += line[i];
        }
        if (!normalized(plain).empty()) lines.push_back(normalized(plain));
    }
    return lines;
}

// The usage a program printed: from the word "usage" (or "syntax") of its
// first line that has one to the next empty line.
std::vector<std::string> usageOf(const std::string& output) {
    std::vector<std::string> usage;
    for (const std::string& line : linesOf(output)) {
        if (usage.empty()) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            size_t at = std::min(lower.find("usage"), lower.find("syntax"));
            if (at != std::string::npos) usage.push_back(normalized(line.substr(at)));
        } else if (normalized(line).empty()) {
            break;
        } else {
            usage.push_back(normalized(line));
        }
    }
    return usage;
}

// True when the usage stands, line after line, in the page's synopsis.
bool synopsisHolds(const std::vector<std::string>& synopsis, const std::vector<std::string>& usage) {
    return !usage.empty() && std::search(synopsis.begin(), synopsis.end(), usage.begin(), usage.end()) !=
                                 synopsis.end();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "  " + l + "\n";
    return text;
}

// The daemons qzstatus lists as running, by name, with their processes.
std::map<std::string, std::string> runningDaemons() {
    std::map<std::string, std::string> found;
    const qztest::RunResult status = tool("qzstatus");
    size_t at = 0;
    while ((at = status.out.find(": running, pid ", at)) != std::string::npos) {
        const size_t start = status.out.rfind('\n', at);
        const std::string name = status.out.substr(start == std::string::npos ? 0 : start + 1,
                                                   at - (start == std::string::npos ? 0 : start + 1));
        const size_t end = status.out.find('\n', at);
        found[name] = status.out.substr(at + 15, end - at - 15);
        at = end;
    }
    return found;
}

bool mentionsUsage(const std::string& err) {
    std::string lower = err;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("usage") != std::string::npos || lower.find("syntax") != std::string::npos;
}

// The machine's services without any entry for the station's own names, so
// that the install step gives the station its ports whatever was left there.
std::string servicesWithoutTheStation() {
    static const std::set<std::string> kOwn = {"zrsecd", "zrcold", "zrcorrd", "zrsecltd", "dadi", "xxmd",
                                               "zrlockd", "zrtrapd-client", "actionsvr", "extmond", "pmd",
                                               "zrlibqzw", "zrpagerd", "qztopmd"};
    std::string kept, line;
    const std::string all = qztest::readFile("/etc/services");
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        line = all.substr(at, end - at);
        at = end + 1;
        if (!kOwn.count(line.substr(0, line.find_first_of(" \t")))) kept += line + "\n";
    }
    return kept;
}

class CommandLines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithoutTheStation()));
        const qztest::RunResult install = step("install-station.sh", {QZ_BUILD_DIR, kRoot}, 180000);
        ASSERT_EQ(0, install.exitCode()) << install.out << install.err;
        ASSERT_EQ(0, tool("tracectl", {"-st"}).exitCode());
        const qztest::RunResult start = tool("qzstart");
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
        daemons_ = runningDaemons();
        ASSERT_TRUE(daemons_.count("zrsecd")) << tool("qzstatus").out;
        programs_ = installedPrograms();
        ASSERT_FALSE(programs_.empty());
    }
    void TearDown() override {
        tool("qzstop");
        tool("tracectl", {"-sp"});
    }
    void logOn() {
        const qztest::RunResult login = tool("zrauth", {"-login", "-u", "secadmin,secadmin", "-f", "0"},
                                             qztest::readFile(kRoot + "/security/secadmin.password"));
        ASSERT_EQ(0, login.exitCode()) << login.out << login.err;
    }

    std::map<std::string, std::string> daemons_;
    std::vector<std::string> programs_;
};

TEST_F(CommandLines, AnUnknownOptionGivesTheUsageAndChangesNothing) {
    // Logged on, the programs that ask the security service get as far as
    // their command line.
    logOn();
    const bool extmond = daemons_.count("extmond") != 0;
    ASSERT_TRUE(qztest::eventually([&] { return startUpWritesDone(extmond); }, 120000))
        << "the station's start-up writes never ended";
    std::map<std::string, std::string> before, after;
    snapshot(kRoot, before);
    for (const std::string& name : programs_) {
        for (const char* word : {"-@", "--no-such-option"}) {
            SCOPED_TRACE(name + " " + word);
            const qztest::RunResult r = tool(name, {word});
            EXPECT_TRUE(WIFEXITED(r.status)) << "ended by a signal or hung";
            EXPECT_NE(0, r.exitCode()) << r.out << r.err;
            EXPECT_TRUE(mentionsUsage(kUsageOnOutput.count(name) ? r.out : r.err))
                << "no usage:\n" << r.err << "\nout:\n" << r.out;
            EXPECT_EQ(std::string::npos, r.err.find(kRefused)) << r.err;
            // The page's synopsis is the usage the program gives.
            const std::vector<std::string> usage = usageOf(kUsageOnOutput.count(name) ? r.out : r.err);
            const ManualPage page = manualPage(name);
            EXPECT_TRUE(synopsisHolds(sectionOf(page.roff, "SYNOPSIS"), usage))
                << page.error << page.path << " does not show the usage:\n" << joined(usage);
        }
        // Whatever the program did, it did to none of the station.
        EXPECT_EQ(daemons_, runningDaemons()) << "after " << name;
    }
    snapshot(kRoot, after);
    EXPECT_EQ("", differences(before, after));
}

// The GUI programs, each with what it refuses: a word it does not know and,
// where it has one, an option that wants a value given none. What a GUI
// program leaves behind would show where an operator looks: a window on
// his screen, a working copy among the rule sets, a log begun.
struct GuiCommand {
    const char* program;
    std::vector<std::string> refused;
};

const GuiCommand kGuiCommands[] = {
    {"zrrsEdit", {"-x"}},
    {"zrrsEdit", {"--no-such-option"}},
    {"zrrsEdit", {"-display"}},
    {"zrrsEdit", {"Default.rs", "-geometry"}},
    {"seteditor", {"-x"}},
    {"seteditor", {"-display"}},
    {"seteditor", {"Kohort"}},
    {"zrsec_admin", {"-x"}},
    {"zrsec_admin", {"-title"}},
    {"filtered", {"-x"}},
    {"filtered", {"-f"}},
    {"filtered", {"-e", "-r"}},
    {"dispzak", {"-x"}},
    {"dispzak", {"-n"}},
    {"dispzak", {"-s"}},
    {"corrstatshow", {"-x"}},
    {"xxmap", {"-x"}},
    {"qzhelp", {"-x"}},
    {"qzhelp", {"-topic"}},
    {"qzw_binary", {"-x"}},
    {"qzw_binary", {"-map"}},
    {"qzw_binary", {"-ro", "-server"}},
};

// Every window made on the display while the program ran, seen from a
// connection of the test's that hears what happens under the root.
class WindowWatch {
public:
    explicit WindowWatch(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_) return;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, True);
    }
    ~WindowWatch() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool open() const { return dpy_ != nullptr; }
    // What was made or mapped since the last call: "" for nothing.
    std::string made() {
        XSync(dpy_, False);
        std::string seen;
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == CreateNotify) seen += "made window " + std::to_string(e.xcreatewindow.window) + "\n";
            if (e.type == MapNotify) seen += "mapped window " + std::to_string(e.xmap.window) + "\n";
        }
        return seen;
    }

private:
    Display* dpy_;
};

// The names under a directory, recursively.
void namesUnder(const std::string& path, std::set<std::string>& out) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    for (dirent* e; (e = readdir(dir)) != nullptr;) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        out.insert(path + "/" + name);
        if (e->d_type == DT_DIR) namesUnder(path + "/" + name, out);
    }
    closedir(dir);
}

std::set<std::string> traces() {
    std::set<std::string> names;
    for (const char* dir : {"/usr/QZ/conf/rulesets", "/usr/QZ/log", "/usr/QZ/tmp"}) namesUnder(dir, names);
    return names;
}

TEST_F(CommandLines, AGuiProgramGivenAWrongCommandLineGivesItsUsageBeforeAnyWindowOrFile) {
    // Logged on, so that a program that asks the security service would go
    // on to its windows were its command line not refused first.
    logOn();
    // A bare server: every window mapped there is the program's (a window
    // manager maps windows of its own).
    qzgui::Xvfb xvfb;
    ASSERT_TRUE(xvfb.start(qzgui::ScreenSetup::bare())) << xvfb.error();
    WindowWatch watch(xvfb.display());
    ASSERT_TRUE(watch.open()) << "no connection to " << xvfb.display();
    const std::vector<std::string> env = {"DISPLAY=" + xvfb.display(),
                                          "XAUTHORITY=" + qzgui::Xvfb::authorityFile()};
    for (const GuiCommand& c : kGuiCommands) {
        std::string shown = c.program;
        for (const std::string& w : c.refused) shown += " " + w;
        SCOPED_TRACE(shown);
        const std::string path = kRoot + "/bin/" + c.program;
        struct stat st {};
        ASSERT_EQ(0, stat(path.c_str(), &st)) << path << " is not installed";
        std::vector<std::string> argv = {path};
        argv.insert(argv.end(), c.refused.begin(), c.refused.end());
        const std::set<std::string> before = traces();
        // A program that does not refuse its command line stays up with its
        // window: the bound ends it, and the checks below say why.
        const qztest::RunResult r = qztest::runProgram(argv, "", env, 20000);
        EXPECT_TRUE(WIFEXITED(r.status)) << "ended by a signal or still running:\n" << r.err;
        EXPECT_NE(0, r.exitCode()) << r.out << r.err;
        EXPECT_TRUE(mentionsUsage(r.err)) << "no usage on standard error:\n" << r.err << "\nout:\n" << r.out;
        EXPECT_EQ("", watch.made());
        std::string made;
        for (const std::string& name : traces())
            if (!before.count(name)) made += name + "\n";
        EXPECT_EQ("", made);
    }
}

// The product's placeholder names, which an operator must never read: the
// station is "QZ", as its README names it.
const char* const kPlaceholders[] = {"Zoradod_Ivirivo_z", "Ruzedev_Evivodi_z", "Zorvane", "Quarel"};

// Texts that keep a placeholder by right: names other files hold and
// formats other programs read.
const std::set<std::string> kPlaceholderKept = {
    // The map program's registered application name, the name its
    // registration file and the map applications' files give it.
    "Ruzedev_Evivodi_z", "Application \"Ruzedev_Evivodi_z\"",
    // The headings of the security and SNMP configuration files, part of
    // their formats.
    "File for Zorvane/Axel Security System", "Zorvane SNMP Configuration File",
    "Zorvane SNMP Platform now uses an ndbm database", "snmp configuration database for backward compatibility of Zorvane",
};

bool identifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The texts of a file a person could read: runs of printable characters on
// one line, as strings(1) finds them, that hold a placeholder as a word of its own (a
// placeholder inside an identifier, "authenticate_Zorvane", is a name of the
// code, not a text).
std::vector<std::string> placeholderTexts(const std::string& bytes) {
    std::vector<std::string> found;
    std::string run;
    auto take = [&] {
        for (const char* p : kPlaceholders) {
            const std::string word = p;
            for (size_t at = run.find(word); at != std::string::npos; at = run.find(word, at + 1)) {
                const bool before = at > 0 && identifierCharacter(run[at - 1]);
                const bool after = at + word.size() < run.size() && identifierCharacter(run[at + word.size()]);
                if (before || after) continue;
                bool kept = false;
                for (const std::string& k : kPlaceholderKept)
                    kept = kept || run == k || (k.find(' ') != std::string::npos && run.find(k) != std::string::npos);
                if (!kept) found.push_back(run);
                return;
            }
        }
    };
    for (char c : bytes) {
        if (std::isprint(static_cast<unsigned char>(c)) || c == '\t') {
            run += c;
        } else {
            if (run.size() >= 4) take();
            run.clear();
        }
    }
    if (run.size() >= 4) take();
    return found;
}

// The shared libraries of the station a program loads, as the loader finds
// them.
std::vector<std::string> stationLibrariesOf(const std::string& program) {
    std::vector<std::string> libs;
    const qztest::RunResult ldd = qztest::runProgram({"/usr/bin/ldd", program});
    for (const std::string& line : linesOf(ldd.out)) {
        const size_t at = line.find(kRoot + "/");
        if (at != std::string::npos) libs.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return libs;
}

// What the GUI programs show (their titles, dialogs and messages, from the
// catalogues' default texts they and their libraries carry, the station's
// catalogues and resource files where it installs them, and the help pages)
// names the station, never a placeholder.
TEST_F(CommandLines, NoWindowOrMessageOfAGuiProgramCarriesAPlaceholderName) {
    std::set<std::string> programs;
    for (const GuiCommand& c : kGuiCommands) programs.insert(c.program);
    std::set<std::string> files;
    for (const std::string& name : programs) {
        const std::string program = kRoot + "/bin/" + name;
        ASSERT_FALSE(qztest::readFile(program).empty()) << program << " is not installed";
        files.insert(program);
        for (const std::string& lib : stationLibrariesOf(program)) files.insert(lib);
    }
    // The libraries the toolkit's programs share were found, so that a
    // scan of the programs alone cannot pass.
    bool security = false;
    for (const std::string& f : files) security = security || f.find("libzrsec") != std::string::npos;
    EXPECT_TRUE(security) << "libzrsec not among the files";
    std::set<std::string> texts;
    for (const char* dir : {"/usr/QZ/nls", "/usr/QZ/app-defaults", "/usr/QZ/help", "/usr/QZ/registration"})
        namesUnder(dir, texts);
    for (const std::string& t : texts) {
        struct stat st {};
        if (stat(t.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.insert(t);
    }
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        for (const std::string& text : placeholderTexts(qztest::readFile(f))) ADD_FAILURE() << "\"" << text << "\"";
    }
}

// What the command-line tools print (the usage a wrong option gets, on
// either stream) and every text their programs carry (the messages a run
// that fails would print, which no command line here reaches) names the
// station, never a placeholder.
TEST_F(CommandLines, NoUsageOrMessageOfACommandLineToolCarriesAPlaceholderName) {
    // Logged on, the programs that ask the security service get as far as
    // their usage.
    logOn();
    size_t usages = 0;
    for (const std::string& name : programs_) {
        SCOPED_TRACE(name);
        const qztest::RunResult r = tool(name, {"-@"});
        if (mentionsUsage(r.out + r.err)) ++usages;
        for (const std::string& text : placeholderTexts(r.out + "\n" + r.err))
            ADD_FAILURE() << "printed \"" << text << "\"";
    }
    // The usages were there to be read, so that a run printing nothing
    // cannot pass.
    EXPECT_EQ(programs_.size(), usages);
    std::set<std::string> files;
    for (const std::string& name : installedCommands()) {
        const std::string program = kRoot + "/bin/" + name;
        struct stat st {};
        if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.insert(program);
        for (const std::string& lib : stationLibrariesOf(program)) files.insert(lib);
    }
    for (const char* known : {"zrUtil", "zrulvo", "ulvofetch", "zrwakeup", "topoclear"})
        EXPECT_TRUE(files.count(kRoot + "/bin/" + known)) << known << " is not installed";
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        for (const std::string& text : placeholderTexts(qztest::readFile(f))) ADD_FAILURE() << "\"" << text << "\"";
    }
}

// An operator finds every command of the station with man, without its
// directory on PATH: each name has a page of the installation's pages, and
// the page names the command (a second name of a program is on the page of
// its first).
TEST_F(CommandLines, EveryInstalledCommandHasAManualPage) {
    const std::vector<std::string> commands = installedCommands();
    for (const char* known : {"agentget", "agentset_unsecure", "qzstop", "trapd", "qzw", "zorvaned.spmd"})
        ASSERT_NE(commands.end(), std::find(commands.begin(), commands.end(), known)) << known;
    for (const std::string& name : commands) {
        SCOPED_TRACE(name);
        const ManualPage page = manualPage(name);
        ASSERT_EQ("", page.error);
        EXPECT_EQ(0u, page.path.find(kRoot + "/man/man")) << page.path;
        const std::vector<std::string> title = sectionOf(page.roff, "NAME");
        ASSERT_FALSE(title.empty()) << page.roff;
        const std::string names = title[0].substr(0, title[0].find(" - "));
        EXPECT_TRUE((", " + names + ",").find(", " + name + ",") != std::string::npos) << title[0];
        EXPECT_FALSE(sectionOf(page.roff, "SYNOPSIS").empty()) << page.path;
        EXPECT_FALSE(sectionOf(page.roff, "DESCRIPTION").empty()) << page.path;
        // And man shows it as the operator reads it.
        const qztest::RunResult shown = qztest::runProgram(
            {"/usr/bin/env", "-u", "MANPATH", "MANWIDTH=80", "man", "-P", "cat", name});
        EXPECT_EQ(0, shown.exitCode()) << shown.err;
        EXPECT_NE(std::string::npos, shown.out.find("SYNOPSIS")) << shown.out << shown.err;
    }
    // The guides the pages point to are installed beside them.
    for (const char* guide : {"README.md", "operator.md", "admin.md", "developer.md"})
        EXPECT_FALSE(qztest::readFile(kRoot + "/doc/" + guide).empty()) << guide;
}

// Which programs ask the security service is learnt from the programs
// themselves: not logged on, they refuse before they read their command
// line. Logged on as the bootstrap administrator, none of them does, and
// each goes on to its command line (whose unknown option ends it).
TEST_F(CommandLines, EveryProgramThatAsksTheSecurityServiceRunsForTheAdministrator) {
    std::vector<std::string> asking;
    for (const std::string& name : programs_) {
        const qztest::RunResult r = tool(name, {"-@"});
        if (r.err.find(kRefused) != std::string::npos) asking.push_back(name);
    }
    // The derivation found what is known to ask, so that an empty list can
    // never pass.
    for (const char* known : {"setmaint", "qzobjprint", "zrdbformat", "zrdbimport", "zrwakeup", "appexec",
                              "agentget", "c_reg2sec"})
        EXPECT_NE(asking.end(), std::find(asking.begin(), asking.end(), known)) << known << " did not ask";

    logOn();
    for (const std::string& name : asking) {
        SCOPED_TRACE(name);
        const qztest::RunResult r = tool(name, {"-@"});
        EXPECT_TRUE(WIFEXITED(r.status));
        EXPECT_EQ(std::string::npos, r.err.find(kRefused)) << r.err;
        EXPECT_TRUE(mentionsUsage(r.err)) << r.err;
    }
}

}  // namespace
