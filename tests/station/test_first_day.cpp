// The operator's guide's first day, run as written: every shell block of
// the chapter, line by line and in order, on a station installed and
// started as "make run" does it (the README's first steps right after it,
// the map program still open once they are done), and the map actions between them done
// with the operator's hands. After each block the station shows what the
// text says it shows: the daemons qzstatus lists, the map's Root submap
// with the map and its mode in its status area, the LAN and its three
// devices with their pictures, gw1 red on its linkDown with its page
// queued and green on its linkUp, gw1's events in a file and in the event
// console's window, a box for a node without any, the LAN's failing
// resources following gw1, nonipd ready, the other operator oper2 made
// on this machine (afresh, in the test's own layer over /etc and its own
// /home, whether or not the machine has an oper2) and in the security
// administration with its group granted the mail tool, the failing
// submap's picture mailed from the mail tool to oper2, its packets
// counted in oper2's folder and the picture shown by oper2's own mail tool
// after oper2's log-on, every log a step's text names there to be read,
// the trap log and the topology in SQL with the topology's counts,
// and the day put away: oper2's mail tool ended and its session logged
// off, oper2 deleted at the station with its group, the day's files gone
// from the operator's own directory (none in the shared /tmp), oper2's
// machine account gone with its home and mail, the log-off ending the map
// program. Followed on a fresh machine and on one where an earlier day
// left the station installed and oper2 an account of the machine, each at
// make run's screen and at 1024x768, and on each the next day again, word
// for word, on the station the first day left running with its logs (the
// chapter's waits look only at what the day writes). A screenshot of the
// operator's display per step.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "day/day_node.h"
#include "installed_station.h"
#include "mail_drop.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "require.h"
#include "station/screen_state.h"
#include "station_topology.h"

namespace {

using installed::kRoot;
using installed::kTools;
using installed::runningPid;
using installed::tool;
using stationtopo::apiStatus;
using stationtopo::apiType;
using stationtopo::kCritical;
using stationtopo::kNormal;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

const std::string kChapter = "## First day";
const std::string kFirstSteps = "## First steps";
const std::string kSecurity = "QZ Security Administration";
const std::string kAddUser = "Add User";
const std::string kPassword = "0per4t0r";
const std::string kHome = "Root";
const std::string kLan = "LAN 1";
constexpr int kSmallPatch = 10;
const std::string kConsoleWindow = "showZakEvents";
const std::string kNoEvents = "dispzak: No events available for the selected resources";
// gw1's linkDown and linkUp as the chapter sends them: its first
// interface's index and states.
const std::string kLinkBindings = " 1.3.6.1.2.1.2.2.1.1.1 i 1 1.3.6.1.2.1.2.2.1.7.1 i 1 1.3.6.1.2.1.2.2.1.8.1 i ";
const std::string kLinkDown = "snmptrap -v1 -c public localhost 1.3.6.1.6.3.1.1.5 10.1.1.1 2 0 \"\"" + kLinkBindings + "2";
const std::string kLinkUp = "snmptrap -v1 -c public localhost 1.3.6.1.6.3.1.1.5 10.1.1.1 3 0 \"\"" + kLinkBindings + "1";

// The text's lines, an empty last one left out.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Block {
    std::string step;  // its first line, a comment naming the step
    std::vector<std::string> commands;
    std::string prose;  // the text of its step ("### ..." up to the next), shell blocks left out
};

// The text of the step a block at that place of the chapter is in, without
// its shell blocks.
std::string proseAround(const std::string& chapter, size_t at) {
    size_t from = chapter.rfind("\n### ", at);
    from = from == std::string::npos ? 0 : from;
    size_t to = chapter.find("\n### ", at);
    const std::string step = chapter.substr(from, to == std::string::npos ? std::string::npos : to - from);
    std::string prose;
    for (size_t pos = 0;;) {
        const size_t open = step.find("\n```sh\n", pos);
        prose += step.substr(pos, open == std::string::npos ? std::string::npos : open - pos);
        if (open == std::string::npos) break;
        const size_t close = step.find("\n```\n", open + 7);
        if (close == std::string::npos) break;
        pos = close + 5;
    }
    return prose;
}

// The station's logs ("name.log") a step's text names.
std::vector<std::string> logsNamed(const std::string& prose) {
    std::vector<std::string> logs;
    for (size_t at = prose.find(".log"); at != std::string::npos; at = prose.find(".log", at + 4)) {
        size_t from = at;
        while (from > 0 && (std::isalnum(static_cast<unsigned char>(prose[from - 1])) || prose[from - 1] == '_'))
            --from;
        const char after = at + 4 < prose.size() ? prose[at + 4] : ' ';
        if (from == at || std::isalnum(static_cast<unsigned char>(after))) continue;
        const std::string name = prose.substr(from, at + 4 - from);
        if (std::find(logs.begin(), logs.end(), name) == logs.end()) logs.push_back(name);
    }
    return logs;
}

// A block's commands, as the operator types them: each line on its own,
// a here-document with the lines up to its end word, comments left out.
std::vector<std::string> commandsOf(const std::string& text) {
    std::vector<std::string> commands;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t here = line.find("<<");
        if (here != std::string::npos) {
            std::string word = line.substr(here + 2);
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '\'' || c == '"' || c == ' '; }),
                       word.end());
            for (std::string body; std::getline(in, body);) {
                line += "\n" + body;
                if (body == word) break;
            }
        }
        commands.push_back(line);
    }
    return commands;
}

// The shell blocks ("```sh" ... "```") of a document's chapter of that
// heading, up to the next chapter.
std::vector<Block> chapterBlocks(const std::string& guide, const std::string& heading = kChapter) {
    std::vector<Block> blocks;
    const size_t at = guide.find("\n" + heading + "\n");
    if (at == std::string::npos) return blocks;
    const size_t end = guide.find("\n## ", at + heading.size() + 1);
    const std::string chapter = guide.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (size_t open = chapter.find("\n```sh\n"); open != std::string::npos;
         open = chapter.find("\n```sh\n", open + 1)) {
        const size_t body = open + 7;
        const size_t close = chapter.find("\n```\n", body);
        if (close == std::string::npos) break;
        const std::string text = chapter.substr(body, close - body + 1);
        blocks.push_back({text.substr(0, text.find('\n')), commandsOf(text), proseAround(chapter, open + 1)});
    }
    return blocks;
}

// A shell variable the chapter sets for the lines after it ("T=...",
// 'V="..."'); a command run with a variable of its own ("XAUTHORITY=... xwd
// ...") is none.
bool isAssignment(const std::string& command) {
    const size_t eq = command.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    const std::string value = command.substr(eq + 1);
    const bool whole = value.find(' ') == std::string::npos ||
                       (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front());
    const bool substituted = value.size() > 3 && value.compare(0, 2, "$(") == 0 && value.back() == ')';
    return (whole || substituted) &&
           std::all_of(command.begin(), command.begin() + long(eq),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)) || c == '_'; });
}

// How many times the part stands in the text.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The number "Pages queued: N" of pagestatus's answer; -1 without it.
int pagesQueued(const std::string& said) {
    const std::string mark = "Pages queued: ";
    const size_t at = said.rfind(mark);
    return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + mark.size());
}

// The lines of a block's output that hold the mark (the lines its wait
// printed) are lines the log wrote since the step began, at `from` or
// after, none of them a line it held before: a wait that read the whole
// log again would print an earlier day's line, and be over before the
// station did what it waits for.
void expectWrittenSince(const std::string& out, const std::string& mark, const std::string& log, size_t from) {
    const std::string text = qztest::readFile(log);
    const std::string before = text.substr(0, std::min(from, text.size()));
    int printed = 0;
    for (const std::string& line : linesOf(out)) {
        if (line.find(mark) == std::string::npos) continue;
        ++printed;
        EXPECT_NE(std::string::npos, text.find(line + "\n", before.size()))
            << "the wait printed a line " << log << " did not write after the step began: " << line;
        EXPECT_EQ(std::string::npos, before.find(line))
            << "the wait printed a line " << log << " held before the step: " << line;
    }
    EXPECT_GT(printed, 0) << "the block's wait printed no line with \"" << mark << "\" of " << log << "\n" << out;
}

// An assignment whose value a command gives ("N=$(... | wc -c)"): the
// shell runs the command once, where the line stands.
bool isSubstitution(const std::string& command) {
    const size_t eq = command.find('=');
    return isAssignment(command) && command.compare(eq + 1, 2, "$(") == 0;
}

// A line that looks into a log for what a daemon wrote: the operator looks
// again until it is there.
bool looksIntoALog(const std::string& command) {
    return command.compare(0, 5, "grep ") == 0 && command.find(" -c ") == std::string::npos &&
           command.find("/log/") != std::string::npos;
}

// The machine the chapter is followed on: a fresh one, or one where an
// earlier day left the station installed and oper2 an account of the
// machine.
enum class Machine { Fresh, LivedIn };

// The machine, and the operator's screen as make run's Xvfb has it.
struct Setting {
    Machine machine;
    const char* screen;
};

void PrintTo(const Setting& s, std::ostream* os) {
    *os << (s.machine == Machine::Fresh ? "a fresh machine" : "a lived-in machine") << " at " << s.screen;
}

class FirstDay : public ::testing::TestWithParam<Setting> {
protected:
    // The operator's own directory ("~" of the chapter), the test's own.
    void SetUp() override {
        const std::string dir = "/tmp/operator-home";
        ASSERT_EQ(0, mkdir(dir.c_str(), 0700)) << strerror(errno);
        setenv("HOME", dir.c_str(), 1);
        setenv("QZ_RUN_SCREEN", GetParam().screen, 1);
        if (GetParam().machine == Machine::LivedIn) {
            const qztest::RunResult install =
                qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
            ASSERT_EQ(0, install.exitCode()) << install.out << install.err;
        }
    }
    void TearDown() override {
        hands_.reset();
        installed::stopStation();
        unsetenv("QZ_RUN_SCREEN");
    }
    static std::string home(const std::string& name) { return std::string(getenv("HOME")) + "/" + name; }
    static std::string oper2Home() {
        const struct passwd* user = getpwnam("oper2");
        return user == nullptr ? std::string("/home/oper2") : std::string(user->pw_dir);
    }

    // "make run" as the station tests do it: installed, then started.
    qztest::RunResult makeRun() {
        const qztest::RunResult install =
            qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
        EXPECT_EQ(0, install.exitCode()) << install.out << install.err;
        if (install.exitCode() != 0) return install;
        stationtopo::registerProbe();
        // The map program and the programs it starts carry the label
        // probe, through which the test reads what their labels say.
        const qztest::RunResult start =
            qztest::runScript(kTools + "run-station.sh", {kRoot}, qzgui::labelProbeEnv(), 180000);
        display_ = installed::operatorDisplay(start.out);
        if (!display_.empty()) hands_.reset(new qzwstation::OperatorInput(display_));
        return start;
    }

    // One line of the chapter: run in a shell with the variables set so
    // far; "make run" by the harness; the exit statuses the text allows.
    qztest::RunResult run(const std::string& command, const std::set<int>& allowed) {
        if (command == "make run") return makeRun();
        std::string line = command;
        // The chapter's display is the first one (":0" after a blank or an
        // "="); the isolated station's may be another.
        if (!display_.empty() && display_ != ":0")
            for (size_t at = line.find(":0"); at != std::string::npos; at = line.find(":0", at + 1)) {
                const char before = at > 0 ? line[at - 1] : ' ';
                const char after = at + 2 < line.size() ? line[at + 2] : ' ';
                if ((before == ' ' || before == '=') && (after == ' ' || after == '\'' || after == '"')) {
                    line.replace(at, 2, display_);
                    at += display_.size() - 1;
                }
            }
        const std::string script = variables_ + line;
        qztest::RunResult r;
        const auto once = [&] {
            r = qztest::runProgram({"/bin/sh", "-e", "-c", script}, "", {}, 60000);
            return allowed.count(r.exitCode()) > 0;
        };
        if (looksIntoALog(command))
            EXPECT_TRUE(qztest::eventually(once, 60000)) << command << "\n" << r.out << r.err;
        else
            EXPECT_TRUE(once()) << command << "\nexit " << r.exitCode() << "\n" << r.out << r.err;
        if (isSubstitution(command)) {
            const std::string name = command.substr(0, command.find('='));
            const qztest::RunResult value =
                qztest::runProgram({"/bin/sh", "-e", "-c", script + "\nprintf %s \"$" + name + "\""}, "", {}, 60000);
            EXPECT_EQ(0, value.exitCode()) << command << "\n" << value.err;
            variables_ += name + "='" + value.out + "'\n";
        } else if (isAssignment(command)) {
            variables_ += command + "\n";
        }
        return r;
    }

    void shot(int n, const std::string& step) {
        if (display_.empty()) return;
        std::string name;
        for (char c : step) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        EXPECT_TRUE(
            qzgui::screenshotDisplay(display_, qzgui::artifactDir() + "/FirstDay-" + shotPrefix_ + std::to_string(n) +
                                                   name + ".png"));
    }

    // The labels of the program's shell of that title (its first), read
    // inside the program; empty when none shows or none answers.
    std::vector<qzgui::LabelBox> labelsOf(const std::string& title) {
        std::vector<qzgui::LabelBox> labels;
        for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands_->display()))
            if (w.title == title && qzgui::labelsOf(hands_->display(), w.client, &labels, 5000)) break;
        return labels;
    }

    // The map window's status area along its bottom, under the submap's
    // drawing: its left line names the map, its right line the map's mode.
    void statusArea() {
        qzwstation::OperatorInput& hands = *hands_;
        std::string left, right;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                left.clear();
                right.clear();
                for (const qzgui::LabelBox& l : labelsOf(kHome)) {
                    const auto endsWith = [&](const std::string& name) {
                        return l.path.size() > name.size() &&
                               l.path.compare(l.path.size() - name.size() - 1, std::string::npos, "." + name) == 0;
                    };
                    if (endsWith("status1")) left = l.text;
                    if (endsWith("status2")) right = l.text;
                }
                return left == "Map: default" && right == "Read-Write";
            },
            60000))
            << "the status area says \"" << left << "\" and \"" << right << "\"";
        qzwstation::FoundWidget drawing, status1, status2;
        ASSERT_TRUE(hands.submapDrawing(kHome, &drawing));
        ASSERT_TRUE(hands.find(kHome, {"frameStatus1"}, "status1", &status1));
        ASSERT_TRUE(hands.find(kHome, {"frameStatus2"}, "status2", &status2));
        const qzwstation::RemoteWidget& map = drawing.widget;
        for (const qzwstation::RemoteWidget* line : {&status1.widget, &status2.widget})
            EXPECT_GE(line->y, map.y + map.height) << line->name << " at " << line->x << "," << line->y
                                                   << ", the drawing down to " << map.y + map.height;
        EXPECT_GE(status2.widget.x, status1.widget.x + status1.widget.width)
            << "status2 at " << status2.widget.x << ", status1 from " << status1.widget.x << " wide "
            << status1.widget.width;
    }

    // The one symbol of that label on the LAN's submap selected, by a click
    // on its picture.
    void selectAlone(const std::string& label) {
        qzwstation::OperatorInput& hands = *hands_;
        qzwstation::Point at;
        ASSERT_TRUE(qztest::eventually(
            [&] { return (at = stationtopo::symbolOn(hands, kLan, label, "green", kSmallPatch)).x >= 0; }, 60000))
            << label << " on " << kLan;
        qzwstation::FoundWidget drawing;
        ASSERT_TRUE(hands.submapDrawing(kLan, &drawing));
        hands.pastDoubleClick();
        hands.click(at);
        ASSERT_TRUE(hands.clickSettled(drawing.shell.window));
    }

    // Events, Console Events... with gw1 selected on the LAN's submap: the
    // event console's window lists what the block's file lists; with host1,
    // which no trap came from, a box says there is none, and OK ends it.
    void consoleEvents() {
        qzwstation::OperatorInput& hands = *hands_;
        const std::vector<std::string> listed = linesOf(qztest::readFile(home("gw1.events")));
        ASSERT_NO_FATAL_FAILURE(selectAlone("gw1"));
        ASSERT_TRUE(hands.chooseMenu(kLan, {menuEntryName("Events"), menuItemName("Console Events...")}));
        qzwstation::FoundWidget output;
        ASSERT_TRUE(hands.find(kConsoleWindow, {}, "output", &output, 60000))
            << qztest::readFile(kRoot + "/log/dispzak.log");
        EXPECT_NE(std::string::npos,
                  qztest::readFile(kRoot + "/log/dispzak.log").find("origin in ('10.1.1.1') -d"))
            << qztest::readFile(kRoot + "/log/dispzak.log");
        std::string shown;
        EXPECT_TRUE(qztest::eventually([&] { return hands.readText(output, &shown) && linesOf(shown) == listed; },
                                       30000))
            << "the console's window:\n" << shown << "\nthe file:\n" << qztest::readFile(home("gw1.events"));
        shot(50, "console-events-gw1");
        ASSERT_TRUE(hands.clickWidget(kConsoleWindow, {}, "OK"));
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const std::vector<std::string> titles = qzwstation::viewableTitles(display_);
                return std::find(titles.begin(), titles.end(), kConsoleWindow) == titles.end();
            },
            30000));

        ASSERT_NO_FATAL_FAILURE(selectAlone("host1"));
        ASSERT_TRUE(hands.chooseMenu(kLan, {menuEntryName("Events"), menuItemName("Console Events...")}));
        // The box's toolkit tree hangs under its program's unmapped top
        // level, where the widget probe does not look: its OK is found by
        // its label.
        std::string box;
        qzwstation::Point ok;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display())) {
                    std::vector<qzgui::LabelBox> labels;
                    if (w.title == kHome || w.title == kLan ||
                        !qzgui::labelsOf(hands.display(), w.client, &labels, 5000))
                        continue;
                    bool says = false;
                    for (const qzgui::LabelBox& l : labels) says = says || l.text.find(kNoEvents) != std::string::npos;
                    for (const qzgui::LabelBox& l : labels) {
                        Window child = 0;
                        if (says && l.text == "OK" &&
                            XTranslateCoordinates(hands.display(), w.client, DefaultRootWindow(hands.display()),
                                                  l.drawn.x + l.drawn.width / 2, l.drawn.y + l.drawn.height / 2,
                                                  &ok.x, &ok.y, &child))
                            box = w.title;
                    }
                }
                return !box.empty();
            },
            60000))
            << "no box says \"" << kNoEvents << "\"\n" << qztest::readFile(kRoot + "/log/dispzak.log");
        // Asked for by host1's address, not left out for want of one.
        const std::string log = qztest::readFile(kRoot + "/log/dispzak.log");
        EXPECT_NE(std::string::npos, log.find("origin in ('10.1.1.11') -d")) << log;
        const std::vector<std::string> titles = qzwstation::viewableTitles(display_);
        EXPECT_EQ(titles.end(), std::find(titles.begin(), titles.end(), kConsoleWindow))
            << "the console's window opened for host1";
        shot(51, "console-events-none");
        hands.click(ok);
        EXPECT_TRUE(windowGone(box)) << box << " stays after OK";
    }

    // No viewable window of that title, within half a minute.
    bool windowGone(const std::string& title) {
        return qztest::eventually(
            [&] {
                const std::vector<std::string> now = qzwstation::viewableTitles(display_);
                return std::find(now.begin(), now.end(), title) == now.end();
            },
            30000);
    }

    // gw1's status as the map API gives it and, on the LAN's submap, red
    // while it is critical and only then.
    void gw1Is(int status) {
        EXPECT_TRUE(qztest::eventually([&] { return apiStatus("/LAN 1/gw1") == status; }, 60000))
            << apiStatus("/LAN 1/gw1") << "\n" << qztest::readFile(kRoot + "/log/dadi.log");
        if (hands_ == nullptr) return;
        size_t red = 0;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                red = stationtopo::patchesOn(*hands_, kLan, "red", kSmallPatch).size();
                return (red > 0) == (status == kCritical);
            },
            30000))
            << red << " red patches on the LAN 1 submap";
    }

    // The failing-resources submap of step 6 still on the screen; "" when
    // none is.
    std::string failingSubmap() {
        const std::string suffix = " Failing Resources";
        std::string failing;
        for (const qzwstation::RemoteShell& s : hands_->shells())
            if (s.title.size() > suffix.size() && s.title.compare(s.title.size() - suffix.size(), suffix.size(), suffix) == 0)
                failing = s.title;
        return failing;
    }

    // gw1 critical, red on the failing-resources submap, or normal and gone
    // from it.
    void gw1OnTheFailingSubmap(bool failing) {
        EXPECT_TRUE(qztest::eventually(
            [&] { return apiStatus("/LAN 1/gw1") == (failing ? kCritical : kNormal); }, 60000))
            << apiStatus("/LAN 1/gw1") << "\n" << qztest::readFile(kRoot + "/log/dadi.log");
        ASSERT_NE(nullptr, hands_);
        const std::string submap = failingSubmap();
        ASSERT_FALSE(submap.empty()) << "no failing-resources submap on the screen";
        size_t red = 0;
        EXPECT_TRUE(qztest::eventually(
            [&] { return ((red = stationtopo::patchesOn(*hands_, submap, "red", kSmallPatch).size()) > 0) == failing; },
            60000))
            << red << " red patches on " << submap;
    }

    // The LAN selected on the Root submap (reached by the LAN submap's
    // popup, Show Root), gw1 failed, Tools, Failing Resources (Updated)...:
    // gw1 alone, red, on a submap of its own; gw1's linkUp takes it off.
    void failingResources() {
        qzwstation::OperatorInput& hands = *hands_;
        qzwstation::FoundWidget lanDrawing;
        ASSERT_TRUE(qztest::eventually([&] { return hands.submapDrawing(kLan, &lanDrawing); }, 60000));
        const qzwstation::Point background{lanDrawing.widget.x + 8, lanDrawing.widget.y + lanDrawing.widget.height - 8};
        ASSERT_TRUE(hands.chooseObjectMenu(kLan, background, "root"));
        qzwstation::Point lan;
        ASSERT_TRUE(qztest::eventually([&] { return (lan = stationtopo::symbolOn(hands, kHome, kLan, "green")).x >= 0; },
                                       60000));
        qzwstation::RemoteShell root;
        ASSERT_TRUE(hands.mainWindow(kHome, &root));
        hands.pastDoubleClick();
        hands.click(lan);
        ASSERT_TRUE(hands.clickSettled(root.window));
        // Step 4's linkDown, as the chapter has it.
        ASSERT_EQ(0, run(kLinkDown, {0}).exitCode());
        ASSERT_TRUE(qztest::eventually([] { return apiStatus("/LAN 1/gw1") == kCritical; }, 60000));
        ASSERT_TRUE(hands.chooseMenu(kHome, {qzwstation::menuEntryName("Tools"),
                                             qzwstation::menuItemName("Failing Resources (Updated)...")}));
        // Its title: the LAN's selection name, then this.
        const std::string suffix = " Failing Resources";
        std::string failing;
        std::vector<qzwstation::Point> red, green;
        std::string titles;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                titles.clear();
                failing.clear();
                for (const qzwstation::RemoteShell& s : hands.shells()) {
                    titles += "\"" + s.title + "\" ";
                    if (s.title.size() > suffix.size() &&
                        s.title.compare(s.title.size() - suffix.size(), suffix.size(), suffix) == 0)
                        failing = s.title;
                }
                if (failing.empty()) return false;
                red = stationtopo::patchesOn(hands, failing, "red", kSmallPatch);
                green = stationtopo::patchesOn(hands, failing, "green", kSmallPatch);
                return !red.empty() && green.empty();
            },
            60000))
            << "windows " << titles << "; " << red.size() << " red, " << green.size() << " green";
        shot(60, "failing-resources");
        ASSERT_EQ(0, run(kLinkUp, {0}).exitCode());
        EXPECT_TRUE(qztest::eventually([] { return apiStatus("/LAN 1/gw1") == kNormal; }, 60000));
        EXPECT_TRUE(qztest::eventually(
            [&] { return stationtopo::patchesOn(hands, failing, "red", kSmallPatch).empty(); }, 60000))
            << "gw1 stays on " << failing;
        shot(61, "failing-resources-left");
    }

    // The README's first steps, right after "make run", as written: the
    // log-on of the shell, a tool, one trap and the trap log's last line
    // (the trap's enterprise, logged only); the map program stays open
    // through them.
    void readmeFirstSteps() {
        const std::string kHelloTrap = "enterprise 1.3.6.1.4.1.99.1 generic 6 specific 42";
        const std::vector<Block> steps =
            chapterBlocks(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/README.md"), kFirstSteps);
        ASSERT_FALSE(steps.empty()) << "no shell block in the README's \"" << kFirstSteps << "\"";
        std::string out;
        // The trap log's lines of the trap so far (an earlier day's among them).
        const auto hellos = [&] {
            const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
            size_t n = 0;
            for (size_t at = log.find(kHelloTrap); at != std::string::npos; at = log.find(kHelloTrap, at + 1)) ++n;
            return n;
        };
        const size_t before = hellos();
        for (const Block& b : steps)
            for (const std::string& command : b.commands) {
                // The trap log's line comes once trapd took the trap.
                if (command.compare(0, 5, "tail ") == 0) {
                    EXPECT_TRUE(qztest::eventually([&] { return hellos() > before; }, 60000))
                        << qztest::readFile(kRoot + "/log/trapd.log");
                }
                out += run(command, {0}).out;
                ASSERT_FALSE(HasFailure()) << command;
            }
        EXPECT_NE(std::string::npos, out.find(kHelloTrap)) << "the trap log's last line:\n" << out;
        ASSERT_GT(mapPid_, 0);
        EXPECT_EQ(0, kill(mapPid_, 0)) << "the map program ended in the README's first steps";
        qzwstation::RemoteShell root;
        EXPECT_TRUE(hands_->mainWindow(kHome, &root)) << "the map's window is gone";
        shot(15, "readme-first-steps");
    }

    // Step 8 on the map: Administer, Security...; Add... with oper2 in the
    // new group ops, any client and manager, its password twice, OK and
    // Ok; File, Exit.
    void addOper2() {
        qzwstation::OperatorInput& hands = *hands_;
        const auto titled = [&](const std::string& title) {
            const std::vector<std::string> t = qzwstation::viewableTitles(display_);
            return std::find(t.begin(), t.end(), title) != t.end();
        };
        const auto shown = [&](const std::string& title) {
            return qztest::eventually([&] { return titled(title); }, 30000);
        };
        const auto gone = [&](const std::string& title) {
            return qztest::eventually([&] { return !titled(title); }, 30000);
        };
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Administer"), menuItemName("Security...")}));
        ASSERT_TRUE(shown(kSecurity)) << qztest::readFile(kRoot + "/log/qzw_run.log");
        ASSERT_TRUE(hands.clickWidget(kSecurity, {}, "addUserButton"));
        ASSERT_TRUE(shown(kAddUser));
        ASSERT_TRUE(hands.typeInto(kAddUser, {}, "user", "oper2"));
        ASSERT_TRUE(hands.typeInto(kAddUser, {}, "group", "ops"));
        ASSERT_TRUE(hands.typeInto(kAddUser, {}, "client", "*"));
        ASSERT_TRUE(hands.typeInto(kAddUser, {}, "manager", "*"));
        ASSERT_TRUE(hands.clickWidget(kAddUser, {}, "passwordButton"));
        ASSERT_TRUE(shown("Set Password..."));
        // As the chapter says: the first field, Return, the second, Return.
        ASSERT_TRUE(hands.typeInto("Set Password...", {}, "hiddenText1", kPassword));
        hands.key(XK_Return);
        ASSERT_TRUE(hands.type(kPassword));
        hands.key(XK_Return);
        ASSERT_TRUE(gone("Set Password...")) << "the password dialog stays after Return in both fields";
        shot(80, "add-user-oper2");
        ASSERT_TRUE(hands.clickWidget(kAddUser, {}, "Ok"));
        ASSERT_TRUE(gone(kAddUser));
        ASSERT_NO_FATAL_FAILURE(grantMailTool(shown, gone));
        ASSERT_TRUE(zrsadmin_test::choose(hands, kSecurity, "filemenu", "File", "Exit"));
        ASSERT_TRUE(zrsadmin_test::answerTop(hands, "Information", XK_Return));
        ASSERT_TRUE(gone(kSecurity));
    }

    // Add/Chg... with the group ops and the station programs'
    // registration; in its rows, opmail's (the registration's seventeenth)
    // displayed, brought into the rows' view first, and given "x".
    void grantMailTool(const std::function<bool(const std::string&)>& shown,
                       const std::function<bool(const std::string&)>& gone) {
        qzwstation::OperatorInput& hands = *hands_;
        const std::string registration = "Add/Change Group Security Registration", element = "opmail";
        const size_t row = 16;
        ASSERT_TRUE(hands.clickWidget(kSecurity, {}, "addChangeButton"));
        ASSERT_TRUE(shown(registration));
        ASSERT_TRUE(hands.typeInto(registration, {"groups"}, "text", "ops"));
        ASSERT_TRUE(hands.typeInto(registration, {"applics"}, "text", "zrsec_admin"));
        ASSERT_TRUE(hands.clickWidget(registration, {}, "Ok"));
        std::vector<qzwstation::FoundWidget> rows;
        ASSERT_TRUE(qztest::eventually(
            [&] { return (rows = hands.findAll(registration, {"elementMainForm"}, "Display")).size() > row; }, 20000))
            << rows.size() << " rows";
        qzwstation::FoundWidget bar;
        if (hands.find(registration, {}, "VertScrollBar", &bar, 2000) && bar.widget.mapped) {
            // A click in the bar's trough under its slider shows the next
            // page of rows.
            for (int page = 0; page < 10; ++page) {
                const qzwstation::RemoteWidget& r = rows[row].widget;
                if (r.y >= bar.widget.y && r.y + r.height <= bar.widget.y + bar.widget.height) break;
                hands.click({bar.widget.x + bar.widget.width / 2, bar.widget.y + bar.widget.height - bar.widget.width - 3});
                ASSERT_TRUE(hands.caughtUp());
                rows = hands.findAll(registration, {"elementMainForm"}, "Display");
                ASSERT_GT(rows.size(), row);
            }
        }
        hands.clickWidget(rows[row]);
        const std::string box = "Element Permissions";
        ASSERT_TRUE(shown(box)) << "no window for the row of " << element;
        ASSERT_TRUE(hands.clickWidget(box, {}, "tog1"));   // x, after r
        ASSERT_TRUE(hands.clickWidget(box, {}, "Ok"));
        ASSERT_TRUE(gone(box));
        shot(81, "grant-opmail");
        ASSERT_TRUE(hands.clickWidget(registration, {}, "Ok"));
        ASSERT_TRUE(gone(registration));
    }

    // oper2's own mail tool on the display: its folder's first message,
    // the text, viewed shows the picture.
    void oper2ReadsThePicture() {
        qzwstation::OperatorInput& hands = *hands_;
        const std::string folder = "Mail: /var/mail/oper2", view = "Mail Tool - View";
        qzwstation::RemoteShell tool;
        ASSERT_TRUE(qztest::eventually([&] { return hands.mainWindow(folder, &tool); }, 60000))
            << qztest::readFile(oper2Home() + "/opmail.log");
        qzwstation::FoundWidget list;
        ASSERT_TRUE(hands.find(folder, {}, "messageList", &list));
        hands.pastDoubleClick();
        hands.click({list.widget.x + 40, list.widget.y + 8});
        ASSERT_TRUE(hands.clickSettled(list.shell.window));
        ASSERT_TRUE(hands.chooseMenu(folder, {menuEntryName("View"), menuItemName("View")}));
        qzwstation::FoundWidget picture;
        ASSERT_TRUE(hands.find(view, {}, "viewImage", &picture, 60000)) << qztest::readFile(oper2Home() + "/opmail.log");
        EXPECT_GT(picture.widget.width, 100);
        EXPECT_GT(picture.widget.height, 100);
        shot(90, "oper2-reads-the-picture");
        // The tool stays open, as the operator leaves it; the station's
        // stop at the test's end ends it with the station's other programs.
    }

    // Step 9 as the chapter has it, on the map: Tools, Mail... from the
    // failing-resources submap's window; the tool's box about the operator's
    // empty folder answered; Compose, New... to oper2, the submap's window
    // captured with a click, Deliver, Send; the operator waits for the
    // packets in oper2's folder. Their count, from the text's trailer.
    int mailedPicture() {
        qzwstation::OperatorInput& hands = *hands_;
        Display* d = hands.display();
        const std::string failing = failingSubmap();
        EXPECT_FALSE(failing.empty()) << "no failing-resources submap on the screen";
        if (failing.empty()) return 0;
        // The picture is of gw1 failing: the submap holds it, red.
        EXPECT_FALSE(stationtopo::patchesOn(hands, failing, "red", kSmallPatch).empty()) << "gw1 is not on " << failing;
        EXPECT_TRUE(hands.chooseMenu(failing, {qzwstation::menuEntryName("Tools"), qzwstation::menuItemName("Mail...")}));
        const std::string mail = "Mail: /var/mail/root", compose = "Mail Tool - Compose";
        // The tool's window is in the map's: its widgets are read there.
        hands.readHeld(mail);
        qzwstation::RemoteShell tool;
        EXPECT_TRUE(qztest::eventually([&] { return hands.mainWindow(mail, &tool); }, 60000));
        // Having answered, the tool has shown its box on the empty folder.
        EXPECT_TRUE(hands.managerCaughtUp());
        for (Window box : qzwstation::topLevelWindows(d)) {
            char* name = nullptr;
            const bool isBox = XFetchName(d, box, &name) != 0 && name != nullptr && std::string(name) == "Error";
            if (name != nullptr) XFree(name);
            XWindowAttributes a{};
            if (!isBox || XGetWindowAttributes(d, box, &a) == 0 || a.map_state != IsViewable) continue;
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(d, box, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
            hands.click({x, y});
            EXPECT_TRUE(hands.caughtUp(box));
            hands.key(XK_Return);
        }
        EXPECT_TRUE(hands.chooseMenu(mail, {qzwstation::menuEntryName("Compose"), qzwstation::menuItemName("New...")}));
        qzwstation::FoundWidget at;
        EXPECT_TRUE(hands.typeInto(compose, {}, "destination", "oper2"));
        EXPECT_TRUE(hands.typeInto(compose, {}, "subject", failing));
        EXPECT_TRUE(hands.moveAside(compose));
        qzwstation::FoundWidget drawing;
        qzwstation::RemoteShell window;
        const auto onTop = [&] {
            return hands.submapDrawing(failing, &drawing) && hands.mainWindow(failing, &window) &&
                   hands.onTopAt(window, {drawing.widget.x + 8, drawing.widget.y + 8});
        };
        // The tool's window came up over it: the operator clicks on the
        // submap's window to have it on top again.
        EXPECT_TRUE(hands.submapDrawing(failing, &drawing));
        hands.pastDoubleClick();
        hands.clickWidget(drawing);
        EXPECT_TRUE(hands.clickSettled(drawing.shell.window));
        EXPECT_TRUE(qztest::eventually(onTop, 30000)) << failing << " is under another window";
        // The menus of the compose window's own menu bar.
        const auto choose = [&](const std::string& pane, const std::string& entry, const std::string& item) {
            qzwstation::FoundWidget button, chosen;
            if (!hands.find(compose, {}, entry, &button)) return false;
            hands.clickWidget(button);
            if (!hands.find(compose, {pane}, item, &chosen) || !chosen.widget.mapped) return false;
            hands.choose(chosen.widget);
            return true;
        };
        const std::vector<unsigned long> hand = qzwstation::fontCursorShape(d, XC_hand2);
        EXPECT_TRUE(choose("menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
        EXPECT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(d, hand); }, 30000)) << "no capture";
        hands.click({drawing.widget.x + 8, drawing.widget.y + 8}, 1);
        EXPECT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(d); }, 30000));
        EXPECT_TRUE(hands.find(compose, {}, "composeImage", &at, 30000)) << "no picture captured";
        EXPECT_TRUE(choose("menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
        // The text's trailer names the packets, which come as mails of their own.
        int packets = 0;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const std::string folder = qztest::readFile("/var/mail/oper2");
                const size_t trailer = folder.find("--- End of Text ---\n");
                if (trailer == std::string::npos) return false;
                packets = std::atoi(folder.c_str() + trailer + 20);
                return packets > 0 && folder.find("\nSubject: ZRI " + std::to_string(packets) + " of " +
                                                  std::to_string(packets) + ", ") != std::string::npos;
            },
            90000))
            << qztest::readFile("/var/mail/oper2");
        return packets;
    }

    // Step 11 on the display: oper2's mail tool ends with File, Exit.
    void closeOper2sMailTool() {
        qzwstation::OperatorInput& hands = *hands_;
        const std::string folder = "Mail: /var/mail/oper2";
        // The tool on its own, its view over its menu bar: moved aside first.
        ASSERT_TRUE(zrsadmin_test::choose(hands, folder, "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
        EXPECT_TRUE(windowGone(folder)) << folder << " stays after File, Exit";
    }

    // Step 11 on the map: Administer, Security...; oper2 selected in the
    // users list, Delete, Delete; the question about its emptied group ops,
    // Delete; File, Exit.
    void deleteOper2() {
        qzwstation::OperatorInput& hands = *hands_;
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName("Administer"), menuItemName("Security...")}));
        ASSERT_TRUE(zrsadmin_test::shown(hands, kSecurity)) << qztest::readFile(kRoot + "/log/qzw_run.log");
        // The list's lines, a user each in the order of their names.
        const qztest::RunResult users =
            qztest::runProgram({"/bin/sh", "-c", "ls " + kRoot + "/security/C/Users | sort"});
        const std::vector<std::string> names = linesOf(users.out);
        const auto at = std::find(names.begin(), names.end(), "oper2");
        ASSERT_NE(names.end(), at) << users.out;
        qzwstation::FoundWidget list;
        ASSERT_TRUE(hands.find(kSecurity, {}, "SLBusers", &list));
        hands.pastDoubleClick();
        hands.click({list.widget.x + 20, list.widget.y + 10 + 16 * int(at - names.begin())});
        ASSERT_TRUE(hands.clickSettled(list.shell.window));
        ASSERT_TRUE(hands.clickWidget(kSecurity, {}, "deleteUserButton"));
        ASSERT_TRUE(zrsadmin_test::shown(hands, "Delete Confirmation"));
        const Window box = zrsadmin_test::pressOnTop(hands, "Delete Confirmation", XK_Return);
        ASSERT_NE(0u, box);
        ASSERT_TRUE(qztest::eventually([] { return access((kRoot + "/security/C/Users/oper2").c_str(), F_OK) != 0; },
                                       30000))
            << "oper2 stays a user of the station";
        // The question about the emptied group comes over the delete box,
        // and its answer takes both.
        ASSERT_NE(0u, zrsadmin_test::nextOf(hands, "Delete Confirmation", box)) << "no question about the group ops";
        EXPECT_TRUE(zrsadmin_test::showsWindow(hands, "Delete Confirmation", box)) << "the delete box left the screen";
        ASSERT_TRUE(zrsadmin_test::answerTop(hands, "Delete Confirmation", XK_Return));
        ASSERT_TRUE(zrsadmin_test::gone(hands, "Delete Confirmation"));
        ASSERT_TRUE(qztest::eventually([] { return access((kRoot + "/security/C/Groups/ops").c_str(), F_OK) != 0; },
                                       30000))
            << "the group ops stays";
        ASSERT_TRUE(zrsadmin_test::choose(hands, kSecurity, "filemenu", "File", "Exit"));
        ASSERT_TRUE(zrsadmin_test::answerTop(hands, "Information", XK_Return));
        ASSERT_TRUE(zrsadmin_test::gone(hands, kSecurity));
    }

    std::string display_;
    pid_t mapPid_ = 0;
    int packets_ = 0;   // the picture's packets step 8 mailed
    std::map<std::string, size_t> logFrom_;   // each log's size as a step began
    int queuedBefore_ = -1;                    // the pages waiting before step 4's
    int day_ = 1;       // of the chapter followed on the station
    std::string variables_;
    std::string shotPrefix_;  // the day's and the screen's, for the pictures' names
    std::unique_ptr<qzwstation::OperatorInput> hands_;
};

TEST_P(FirstDay, TheChaptersCommandsGiveWhatItSays) {
    const std::vector<Block> blocks = chapterBlocks(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/doc/operator.md"));
    ASSERT_FALSE(blocks.empty()) << "no shell block in the chapter \"" << kChapter << "\"";
    for (const char* need : {"/usr/bin/snmptrap", "/usr/bin/xwd"})
        QZTEST_REQUIRE(access(need, X_OK) == 0, need, "the chapter runs it");

    // What the station shows after each step of the chapter, by the step's
    // comment; a step the table does not know fails, so that the test
    // follows the guide.
    const std::map<std::string, std::function<void(const std::string&)>> after = {
        {"# start the station",
         [&](const std::string& out) {
             const std::string said = "map program on " + display_ + ", pid ";
             const size_t at = out.find(said);
             ASSERT_NE(std::string::npos, at) << out;
             mapPid_ = pid_t(std::atoi(out.c_str() + at + said.size()));
             const std::string status = tool("qzstatus").out;
             for (const char* d : {"trapd", "zrcorrd", "actionsvr", "evconsd", "zrcold", "zrsecd", "dadi", "xxmd",
                                   "zrotd", "zrlockd", "qztopmd", "pmd", "QZORS_M", "zrpagefront", "extmond",
                                   "ems_sieve_agent"}) {
                 EXPECT_GT(runningPid(d), 0) << d << "\n" << status;
                 // The step's list names each daemon that runs.
                 EXPECT_NE(std::string::npos, blocks.front().prose.find(std::string("`") + d + "`"))
                     << "step 1 does not name " << d;
             }
             ASSERT_NE(nullptr, hands_) << out;
             qzwstation::RemoteShell root;
             ASSERT_TRUE(qztest::eventually([&] { return hands_->mainWindow(kHome, &root); }, 60000));
             statusArea();
             if (HasFailure()) return;
             readmeFirstSteps();
         }},
        {"# a picture of the display",
         [](const std::string&) {
             EXPECT_GT(qztest::readFile(home("day-1.png")).size(), 100u) << "no picture in ~/day-1.png";
         }},
        {"# log on", [](const std::string&) {}},
        {"# announce the LAN, gw1, host1 and host2",
         [&](const std::string& out) {
             for (const char* said : {"gw1", "host1", "host2", "LAN 1", "extmond"})
                 EXPECT_NE(std::string::npos, out.find(said)) << "topodump does not name " << said << ":\n" << out;
             // As the scripted day: each device Normal with its picture.
             for (const std::pair<const char*, const char*>& d :
                  {std::make_pair("gw1", "Connector:Router"), std::make_pair("host1", "Computer:Workstation"),
                   std::make_pair("host2", "Computer:Workstation")}) {
                 const std::string path = std::string("/LAN 1/") + d.first;
                 EXPECT_TRUE(qztest::eventually([&] { return apiStatus(path) == kNormal; }, 60000)) << path;
                 EXPECT_EQ(d.second, apiType(path)) << path;
             }
             qzwstation::Point lan;
             ASSERT_TRUE(qztest::eventually(
                 [&] { return (lan = stationtopo::symbolOn(*hands_, kHome, kLan, "green")).x >= 0; }, 60000))
                 << stationtopo::patchesOn(*hands_, kHome, "green").size() << " green symbols on the root submap";
             hands_->click(lan, 1, 2);
             std::vector<qzwstation::Point> members;
             EXPECT_TRUE(qztest::eventually(
                 [&] { return (members = stationtopo::patchesOn(*hands_, kLan, "green", kSmallPatch)).size() >= 3; },
                 60000))
                 << members.size() << " green patches on the LAN 1 submap";
         }},
        {"# a rule set that colours and pages, then gw1's link goes down",
         [&](const std::string& out) {
             // Each wait's line is the one this day's step made the
             // daemon write; the page it waited for is among those
             // pagestatus counts, one more than before the step.
             expectWrittenSince(out, "rule set linkstate.rs running", kRoot + "/log/zrcorrd.log",
                                logFrom_["zrcorrd.log"]);
             expectWrittenSince(out, "page ID ", kRoot + "/log/zrpagefront.log", logFrom_["zrpagefront.log"]);
             EXPECT_EQ(queuedBefore_ + 1, pagesQueued(out)) << out;
             gw1Is(kCritical);
             // The page logged as queued (the block's grep); pagestatus
             // names the pager daemon's state and the pages waiting.
             EXPECT_NE(std::string::npos, out.find("Pager daemon zrpagerd: ")) << out;
             // The page is one a numeric pager takes: not failed as
             // letters for a number.
             EXPECT_EQ(std::string::npos, qztest::readFile(kRoot + "/log/zrpager.log").find("FAILED"))
                 << qztest::readFile(kRoot + "/log/zrpager.log");
             EXPECT_NE(std::string::npos, out.find("Pages queued: "))
                 << out << qztest::readFile(kRoot + "/log/zrpager.log") << qztest::readFile(kRoot + "/log/zrpagefront.log");
         }},
        {"# gw1's link is up again", [&](const std::string&) { gw1Is(kNormal); }},
        {"# gw1 fails again for the picture", [&](const std::string&) { gw1OnTheFailingSubmap(true); }},
        {"# gw1's link is up after the picture", [&](const std::string&) { gw1OnTheFailingSubmap(false); }},
        {"# gw1's events",
         [&](const std::string&) {
             // Its linkDown and its linkUp, a line each; on the next day
             // after the first day's three faults and their ends.
             const std::string events = qztest::readFile(home("gw1.events"));
             size_t lines = 0;
             std::istringstream in(events);
             for (std::string line; std::getline(in, line);) lines += line.find("10.1.1.1") != std::string::npos;
             EXPECT_EQ(day_ == 1 ? 2u : 8u, lines) << events;
             // Each names the interface whose link it tells of.
             const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
             for (const char* said : {"Agent 10.1.1.1: interface 1 down", "Agent 10.1.1.1: interface 1 up"})
                 EXPECT_NE(std::string::npos, log.find(said)) << said << "\n" << log;
             EXPECT_EQ(std::string::npos, log.find("interface  ")) << log;
             consoleEvents();
             if (HasFatalFailure()) return;
             failingResources();
         }},
        {"# a command for new nodes",
         [&](const std::string& out) {
             expectWrittenSince(out, "nonipd ready:", kRoot + "/log/nonipd.log", logFrom_["nonipd.log"]);
             EXPECT_NE(std::string::npos,
                       out.find("qzspmd: 1 object manager started (nonipd), 1 already running (trapd)\n"))
                 << out;
             EXPECT_NE(std::string::npos, qztest::readFile(kRoot + "/log/nonipd.log").find("nonipd ready: 1 lines"));
             EXPECT_NE(std::string::npos, out.find("nonipd: running, pid ")) << out;
         }},
        {"# the trap log and the topology into SQL",
         [](const std::string& out) {
             EXPECT_NE(std::string::npos, out.find("10.1.1.1")) << out;
             // gw1's rows are its linkDowns and linkUps, each line of the
             // trap log once: on the next day both days' lines, none twice.
             const qztest::RunResult rows = tool("sqltrapquery", {"-H", "10.1.1.1"});
             EXPECT_EQ(0, rows.exitCode()) << rows.err;
             EXPECT_NE(std::string::npos, out.find(rows.out)) << "the block printed other rows\n" << out;
             const std::string log = qztest::readFile(kRoot + "/log/trapd.log");
             for (const char* said : {"Agent 10.1.1.1: interface 1 down", "Agent 10.1.1.1: interface 1 up"}) {
                 EXPECT_GT(occurrences(log, said), 0u) << said;
                 EXPECT_EQ(occurrences(log, said), occurrences(rows.out, said)) << said << "\n" << rows.out;
             }
             // As the scripted day: sqltopocount counts what the
             // topology daemon's summary counts.
             std::string counted;
             std::istringstream lines(out);
             for (std::string line; std::getline(lines, line);) {
                 const size_t count = line.find(" Count");
                 if (count == std::string::npos || line.find(':') == std::string::npos) continue;
                 std::string kind = line.substr(0, count);
                 for (char& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
                 counted += (counted.empty() ? "" : ", ") + kind + "s " +
                            line.substr(line.find_first_not_of(' ', line.find(':') + 1));
             }
             // qztopmd, started again by the block's last line but one,
             // answers once it has read its store.
             std::string station;
             EXPECT_TRUE(qztest::eventually([&] { return (station = operatorday::topologyCounts()) == counted; },
                                            60000))
                 << station << "\n" << out;
         }},
        {"# the other operator's account on this machine",
         [](const std::string&) {
             const struct passwd* user = getpwnam("oper2");
             ASSERT_NE(nullptr, user) << "no user oper2 on this machine";
             EXPECT_EQ(0, access(user->pw_dir, F_OK)) << "no home directory " << user->pw_dir;
         }},
        {"# oper2's account at the station",
         [](const std::string& out) {
             EXPECT_EQ(0u, out.find("GROUP_LIST = ops\n    \"opmail\" x FALSE")) << out;
             EXPECT_EQ(2, std::count(out.begin(), out.end(), '\n')) << out;
         }},
        {"# oper2 reads the picture", [&](const std::string&) { oper2ReadsThePicture(); }},
        {"# the packets delivered to oper2",
         [&](const std::string& out) {
             EXPECT_GT(packets_, 0);
             EXPECT_EQ(std::to_string(packets_) + "\n", out);
         }},
        {"# oper2 logs off",
         [&](const std::string&) {
             const qztest::RunResult check = qztest::runProgram(
                 {"/bin/su", "oper2", "-c", "/usr/QZ/bin/perm_check opmail"}, "", {}, 60000);
             EXPECT_NE(0, check.exitCode()) << "oper2 still holds a session\n" << check.out << check.err;
         }},
        {"# put away the day",
         [&](const std::string&) {
             ASSERT_GT(mapPid_, 0);
             const pid_t map = mapPid_;
             EXPECT_TRUE(qztest::eventually([&] { return map <= 0 || kill(map, 0) != 0; }, 60000)) << map;
             for (const std::string& f : {home("day-1.png"), home("linkstate.rs"), home("gw1.events"),
                                          kRoot + "/conf/rulesets/linkstate.rs", std::string("/var/mail/oper2"),
                                          kRoot + "/security/C/Users/oper2", kRoot + "/security/C/Groups/ops",
                                          std::string("/home/oper2")})
                 EXPECT_NE(0, access(f.c_str(), F_OK)) << f << " is left";
             EXPECT_EQ(nullptr, getpwnam("oper2")) << "oper2 stays an account of the machine";
             // nonipd stopped, its table as the installation left it.
             EXPECT_TRUE(qztest::eventually([] { return runningPid("nonipd") <= 0; }, 30000)) << "nonipd runs on";
             EXPECT_EQ(std::string::npos, qztest::readFile(kRoot + "/conf/oid_to_command").find("qz-new-node"))
                 << qztest::readFile(kRoot + "/conf/oid_to_command");
             // Nothing of the day is left in the shared temporary directory.
             const qztest::RunResult left = qztest::runProgram(
                 {"/usr/bin/find", "/tmp", "-maxdepth", "1", "(", "-name", "*.rs", "-o", "-name", "*.events", "-o",
                  "-name", "*opmail*", "-o", "-name", "day-*", ")"});
             EXPECT_EQ("", left.out);
         }},
    };
    // Lines whose other exit statuses the chapter gives as fine.
    const std::map<std::string, std::set<int>> allowed = {};
    // A step whose premise is done by hand in a window this test does not
    // drive.
    const std::set<std::string> byHand = {};
    // What the operator's hands do on the map before a step's block.
    const std::map<std::string, std::function<void()>> before = {
        // The machine's mail and home directories, private to the test,
        // for the user the chapter adds; an oper2 the machine has already
        // (an operator followed the chapter on it) is taken out of the
        // test's own layer over /etc, so that the chapter's line makes it
        // afresh, home and all, whatever the machine holds.
        {"# the other operator's account on this machine",
         [] {
             EXPECT_EQ("", qztest::privateMailDrop({}));
             EXPECT_EQ(0, mount("tmpfs", "/home", "tmpfs", 0, "mode=0755")) << strerror(errno);
             const qztest::RunResult gone = qztest::runProgram(
                 {"/bin/sh", "-c",
                  "if id -u oper2 >/dev/null 2>&1; then /usr/sbin/userdel oper2; fi; "
                  "if getent group oper2 >/dev/null; then /usr/sbin/groupdel oper2; fi; ! id oper2 2>/dev/null"});
             EXPECT_EQ(0, gone.exitCode()) << gone.out << gone.err;
             // On a machine an earlier day was lived on, oper2 is there,
             // home and all, before the chapter's line.
             if (GetParam().machine == Machine::LivedIn) {
                 const qztest::RunResult made = qztest::runProgram({"/usr/sbin/useradd", "-m", "oper2"});
                 EXPECT_EQ(0, made.exitCode()) << made.out << made.err;
             }
         }},
        {"# a rule set that colours and pages, then gw1's link goes down",
         [&] {
             for (const char* log : {"zrcorrd.log", "zrpagefront.log"})
                 logFrom_[log] = qztest::readFile(kRoot + "/log/" + log).size();
             queuedBefore_ = pagesQueued(tool("pagestatus").out);
             EXPECT_GE(queuedBefore_, 0);
         }},
        {"# a command for new nodes", [&] { logFrom_["nonipd.log"] = qztest::readFile(kRoot + "/log/nonipd.log").size(); }},
        {"# oper2's account at the station", [&] { addOper2(); }},
        {"# the packets delivered to oper2", [&] { packets_ = mailedPicture(); }},
        {"# oper2 logs off", [&] { closeOper2sMailTool(); }},
        {"# put away the day", [&] { deleteOper2(); }},
    };
    // Of those, what makes the machine the day is followed on, done once.
    const std::set<std::string> machineOnly = {"# the other operator's account on this machine"};

    // The next day the chapter is followed again, word for word, on the
    // station the first one left running: the logs hold the first day's
    // lines, the machine is the one the first day left.
    std::string screen = GetParam().screen;
    screen = screen.substr(0, screen.rfind('x'));
    for (int day = 1; day <= 2 && !HasFailure(); ++day) {
        SCOPED_TRACE("day " + std::to_string(day) + " at " + screen);
        day_ = day;
        variables_.clear();
        mapPid_ = 0;
        packets_ = 0;
        shotPrefix_ = screen + "-day" + std::to_string(day) + "-";
        int n = 0;
        for (const Block& b : blocks) {
            SCOPED_TRACE(b.step);
            ++n;
            if (byHand.count(b.step) > 0) continue;
            const auto check = after.find(b.step);
            ASSERT_NE(after.end(), check) << "a step of the chapter this test does not know: " << b.step;
            if (const auto hands = before.find(b.step); hands != before.end() && (day == 1 || !machineOnly.count(b.step)))
                hands->second();
            if (HasFailure()) break;
            std::string out;
            for (const std::string& command : b.commands) {
                const auto codes = allowed.find(command);
                const qztest::RunResult r = run(command, codes == allowed.end() ? std::set<int>{0} : codes->second);
                out += r.out;
                if (HasFailure()) break;
            }
            if (HasFailure()) break;
            check->second(out);
            // A log the step's text points to is there to be read.
            for (const std::string& log : logsNamed(b.prose))
                EXPECT_EQ(0, access((kRoot + "/log/" + log).c_str(), F_OK)) << "the text names " << log << ", not there";
            shot(n, b.step);
            if (HasFailure()) break;
        }
    }
    if (HasFailure()) return;
    EXPECT_EQ(after.size() + byHand.size(), blocks.size()) << "every step of the table is in the chapter";
}

INSTANTIATE_TEST_SUITE_P(Machines, FirstDay,
                         ::testing::Values(Setting{Machine::Fresh, "1280x1024x24"}, Setting{Machine::Fresh, "1024x768x24"},
                                           Setting{Machine::LivedIn, "1280x1024x24"},
                                           Setting{Machine::LivedIn, "1024x768x24"}),
                         [](const ::testing::TestParamInfo<Setting>& m) {
                             std::string screen = m.param.screen;
                             screen = screen.substr(0, screen.rfind('x'));
                             return std::string(m.param.machine == Machine::Fresh ? "Fresh" : "LivedIn") + "At" + screen;
                         });

}  // namespace
