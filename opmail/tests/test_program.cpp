// The real opmail on the test's own X server under the station's window
// manager, driven through XTest by the operator's hands alone, beside a real
// zrsecd with security off: what it refuses, the folder it lists and keeps in
// step, the message shown, deleted and written back at Exit, mail sent
// through a recording stand-in of the mail command that delivers into the
// recipient's folder, and a picture captured from the screen that the
// recipient's opmail rebuilds pixel for pixel.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "GifImage.h"
#include "UuCode.h"
#include "qzguitest_geometry.h"
#include "qzguitest.h"
#include "qzguitest_placed.h"
#include "qztest.h"
#include "security_off.h"
#include "station/help_pages.h"
#include "station/operator_input.h"
#include "station/screen_state.h"

namespace {

using qzwstation::FoundWidget;
using zrsadmin_test::answerTop;
using zrsadmin_test::choose;
using zrsadmin_test::textOf;

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

const char kFolder[] =
    "a line before the first message\n"
    "--- End of Text ---\n"
    "\n"
    "From alice@example.org Thu Dec 31 10:00:00 2026\n"
    "From: Alice Example <alice@example.org>\n"
    "To: op\n"
    "Subject: Disk full\n"
    "Date: Thu, 31 Dec 2026 10:00:33 +0000\n"
    "\n"
    "The disk of router-7 is full.\n"
    "\n"
    "From sender Thu Dec 31 10:05:00 2026\n"
    "From: sender\n"
    "To: op\n"
    "Subject: ZRI 1 of 1, lonely\n"
    "Date: Thu, 31 Dec 2026 10:05:00 +0000\n"
    "\n"
    "begin 600 lonely\n"
    "`\n"
    "end\n"
    "\n"
    "From bob Thu Dec 31 11:00:00 2026\n"
    "From: bob\n"
    "To: op\n"
    "Subject: Link down\n"
    "Date: Thu, 31 Dec 2026 11:00:44 +0000\n"
    "Status: R\n"
    "\n"
    "The link to site B went down at noon.\n"
    "\n";

// The mail command as the station's tests have it: its arguments and input
// recorded, each message delivered at the end of the recipient's folder.
const char kMailStandIn[] =
    "#!/bin/sh\n"
    "subject=\n"
    "[ \"$1\" = -s ] && { subject=$2; shift 2; }\n"
    "[ \"$1\" = -- ] && shift\n"
    "body=$(mktemp /tmp/mailrec/body.XXXXXX)\n"
    "cat > \"$body\"\n"
    "{ printf 'argv:'; printf ' [%s]' -s \"$subject\" -- \"$@\"; printf '\\n'; cat \"$body\"; "
    "printf '\\n--end--\\n'; } >> /tmp/mailrec/calls\n"
    "for r in \"$@\"; do\n"
    "  { printf 'From %s Thu Dec 31 12:00:00 2026\\nFrom: %s\\nTo: %s\\nSubject: %s\\n' \"$USER\" \"$USER\" \"$r\" "
    "\"$subject\"\n"
    "    printf 'Date: Thu, 31 Dec 2026 12:00:00 +0000\\n\\n'; cat \"$body\"; printf '\\n'; } >> /var/mail/$r\n"
    "done\n"
    "rm -f \"$body\"\n";

class OpmailProgram : public qzgui::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The users' folders of this test alone.
        ASSERT_EQ(0, mount("tmpfs", "/var/mail", "tmpfs", 0, "mode=1777")) << "cannot mount /var/mail";
        secPort_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(secPort_) + "/tcp\n"));
        ASSERT_EQ(0, system("mkdir -p /tmp/mailbin /tmp/mailrec"));
        qztest::writeFile("/tmp/mailbin/Mail", kMailStandIn, 0755);
        qztest::writeFile("/var/mail/op", kFolder, 0600);
    }
    void TearDown() override {
        if (HasFailure()) screenshot(qzgui::currentTestFileName() + "-seen");
        for (pid_t& p : programs_)
            if (p > 0) qztest::stopProgram(p, 9, 1000);
        if (secPid_ > 0) qztest::stopProgram(secPid_);
        ProgramTest::TearDown();
    }
    void startSecurity() {
        secPid_ = startSecurityOff(secPort_);
        ASSERT_GT(secPid_, 0);
    }
    std::vector<std::string> env(const std::string& user) const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        e.push_back("USER=" + user);
        e.push_back("PATH=/tmp/mailbin:/usr/bin:/bin");
        for (const std::string& p : qzgui::labelProbeEnv()) e.push_back(p);
        return e;
    }
    pid_t start(const std::string& user, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {qztest::binPath("opmail"), "-xrm", "*refreshPeriod: 300"};
        argv.insert(argv.end(), options.begin(), options.end());
        pid_t pid = qztest::startProgram(argv, env(user));
        programs_.push_back(pid);
        return pid;
    }
    int ended(pid_t pid, int timeoutMs = 30000) {
        int status = qztest::waitExit(pid, timeoutMs);
        if (status == -1) return -1;
        std::replace(programs_.begin(), programs_.end(), pid, static_cast<pid_t>(-1));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static std::string title(const std::string& user) { return "Mail: /var/mail/" + user; }
    // The list's line at that position (from 1) selected as an operator
    // does with the keyboard: a click on the first line, then Down and the
    // select key.
    bool selectLine(qzwstation::OperatorInput& op, const std::string& shell, int line) {
        FoundWidget list;
        if (!op.find(shell, {}, "messageList", &list)) return false;
        // A click of its own: one close after the last would be a double
        // click, which views the line.
        op.pastDoubleClick();
        op.click({list.widget.x + 40, list.widget.y + 8});
        if (!op.clickSettled(list.shell.window)) return false;
        for (int i = 1; i < line; ++i) op.key(XK_Down);
        if (line > 1) op.key(XK_space);
        return op.caughtUp();
    }
    // The texts of the topmost box of that title, read inside the program.
    std::string boxText(qzwstation::OperatorInput& op, const std::string& boxTitle) {
        std::vector<Window> boxes;
        if (!qztest::eventually([&] { return !(boxes = zrsadmin_test::windowsTitled(op.display(), boxTitle)).empty(); },
                                20000))
            return "<no box>";
        std::vector<qzgui::LabelBox> labels;
        if (!qzgui::labelsOf(op.display(), boxes.back(), &labels)) return "<unread>";
        std::string out;
        for (const qzgui::LabelBox& l : labels) out += l.text + "|";
        return out;
    }
    std::string viewText(qzwstation::OperatorInput& op) { return textOf(op, "Mail Tool - View", {}, "viewText"); }

    void captureAndReceive(bool manyColours = false);

    int secPort_ = 0;
    pid_t secPid_ = -1;
    std::vector<pid_t> programs_;
};

TEST_F(OpmailProgram, UnknownOptionsAndARefusedUserGetNoWindow) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("opmail"), "-bogus"}, "", env("op"), 30000);
    EXPECT_EQ(2, r.exitCode());
    EXPECT_EQ("usage: opmail [X toolkit options]\n", r.err);
    // No security daemon answers: the service cannot grant the permission.
    r = qztest::runProgram({qztest::binPath("opmail")}, "", env("op"), 30000);
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"opmail\".\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(" authorized=0, status=")) << r.err;
    EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
}

// Without USER (a session a service manager started has none) the folder is
// the login's of the user it runs as, not the mail directory itself; a name
// that would lead out of the mail directory is refused before any window.
TEST_F(OpmailProgram, WithoutUserTheFolderIsTheLoginsAndNeverOutsideTheMailDirectory) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(nullptr, pw);
    const std::string login = pw->pw_name;
    for (const char* user : {"..", "../etc", "."}) {
        qztest::RunResult r = qztest::runProgram({qztest::binPath("opmail")}, "", env(user), 30000);
        EXPECT_EQ(1, r.exitCode()) << user;
        EXPECT_EQ("opmail: no user name for the mail folder (USER)\n", r.err) << user;
    }
    EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
    startSecurity();
    qztest::writeFile("/var/mail/" + login, kFolder, 0600);
    pid_t pid = start("");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title(login)));
    FoundWidget list;
    ASSERT_TRUE(op.find(title(login), {}, "messageList", &list));
    ASSERT_TRUE(choose(op, title(login), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
}

// The folder's text messages listed (the packet hidden, the lines before the
// first message ignored), one shown, mail delivered meanwhile listed at the
// next refresh, one deleted; at Exit the folder holds the status letters,
// not the deleted message, and the mail delivered while it ran.
TEST_F(OpmailProgram, ListsShowsDeletesAndWritesTheFolderBackAtExit) {
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    FoundWidget list;
    ASSERT_TRUE(op.find(title("op"), {}, "messageList", &list));
    screenshot("opmail-main");
    EXPECT_TRUE(zrsadmin_test::treeMatches(op, title("op"), "main_window"));
    // The default geometry "0700x0480+0300+0300": its size kept by the window
    // manager (which places it in the middle of the screen).
    const std::vector<Window> mains = zrsadmin_test::windowsTitled(op.display(), title("op"));
    ASSERT_EQ(1u, mains.size());
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(op.display(), mains.front(), &attrs));
    EXPECT_EQ(700, attrs.width);
    EXPECT_EQ(480, attrs.height);

    ASSERT_TRUE(selectLine(op, title("op"), 2));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i"));
    ASSERT_TRUE(zrsadmin_test::shown(op, "Mail Tool - View"));
    std::string text = viewText(op);
    EXPECT_NE(std::string::npos, text.find("Subject: Link down")) << text;
    EXPECT_NE(std::string::npos, text.find("site B")) << text;
    // Taller than the mail window's work area, it stands below the window's
    // menu bar, which the screen has room for, not over it.
    {
        ASSERT_TRUE(op.managerCaughtUp());
        qzwstation::FoundWidget bar;
        ASSERT_TRUE(op.find(title("op"), {}, "menuBar", &bar));
        int viewTop = -1;
        for (const qzgui::TopLevel& t : qzgui::topLevelWindows(op.display()))
            if (t.title == "Mail Tool - View") viewTop = t.y;
        EXPECT_GE(viewTop, bar.widget.y + bar.widget.height);
    }
    screenshot("opmail-view");
    ASSERT_TRUE(op.clickWidget("Mail Tool - View", {}, "pushButton"));
    ASSERT_TRUE(zrsadmin_test::gone(op, "Mail Tool - View"));

    // Delivered while it runs: listed as line 3 at the next refresh.
    {
        FILE* f = fopen("/var/mail/op", "a");
        ASSERT_NE(nullptr, f);
        fputs("From carol Thu Dec 31 12:30:00 2026\nFrom: carol\nTo: op\nSubject: Late news\n"
              "Date: Thu, 31 Dec 2026 12:30:00 +0000\n\nArrived late.\n\n",
              f);
        fclose(f);
    }
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!selectLine(op, title("op"), 3)) return false;
            if (!choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i")) return false;
            return viewText(op).find("Arrived late.") != std::string::npos;
        },
        30000));
    ASSERT_TRUE(op.clickWidget("Mail Tool - View", {}, "pushButton"));

    // Line 1 deleted; line 1 is then the former line 2.
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_Delete_p", "menuBar_Delete_b", "menuBar_Delete_i"));
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i"));
    EXPECT_NE(std::string::npos, viewText(op).find("Link down"));

    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
    std::string folder = qztest::readFile("/var/mail/op");
    EXPECT_EQ(std::string::npos, folder.find("Disk full")) << folder;
    EXPECT_NE(std::string::npos, folder.find("Subject: Link down\nDate: Thu, 31 Dec 2026 11:00:44 +0000\nStatus: R\n"))
        << folder;
    EXPECT_NE(std::string::npos, folder.find("Subject: Late news")) << folder;
    EXPECT_NE(std::string::npos, folder.find("Arrived late.")) << folder;
}

// A folder that another program rewrote while opmail ran (the message last
// read no longer starts where it did): the notice, then the folder read
// again from its start.
TEST_F(OpmailProgram, AFolderRewrittenUnderItIsReadAgainAfterTheNotice) {
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    qztest::writeFile("/var/mail/op",
                      "From erin Thu Dec 31 14:00:00 2026\nFrom: erin\nTo: op\nSubject: Only one left\n"
                      "Date: Thu, 31 Dec 2026 14:00:00 +0000\n\nThe folder was rewritten.\n\n",
                      0600);
    EXPECT_EQ("The current folder has changed.The folder will be loaded again.|OK|", boxText(op, "Error"));
    screenshot("opmail-folder-changed");
    ASSERT_TRUE(answerTop(op, "Error", XK_Return));
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i"));
    EXPECT_NE(std::string::npos, viewText(op).find("The folder was rewritten."));
    ASSERT_TRUE(op.clickWidget("Mail Tool - View", {}, "pushButton"));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
    EXPECT_NE(std::string::npos, qztest::readFile("/var/mail/op").find("Subject: Only one left\nDate: Thu, 31 Dec 2026 "
                                                                        "14:00:00 +0000\nStatus: R\n\n"));
}

// No folder yet is an empty list, not an error; a folder that cannot be read
// is said once, and read as soon as it can be, with no box in between.
TEST_F(OpmailProgram, AnEmptyFolderIsAnEmptyListAndAnUnreadableOneIsSaidOnce) {
    startSecurity();
    for (bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "a folder that is a directory" : "no folder yet");
        unlink("/var/mail/op");
        if (unreadable) {
            ASSERT_EQ(0, mkdir("/var/mail/op", 0700));
        }
        pid_t pid = start("op");
        qzwstation::OperatorInput op(server().display());
        ASSERT_TRUE(op.ok());
        ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
        if (unreadable) {
            EXPECT_EQ("Error reading mail file or mail file not found.|OK|", boxText(op, "Error"));
            ASSERT_TRUE(answerTop(op, "Error", XK_Return));
            ASSERT_EQ(0, rmdir("/var/mail/op"));
        }
        // Mail arrives; the refreshes that follow show it. Until one has, View
        // finds no line to show and says so; any other box is the fault.
        qztest::writeFile("/var/mail/op", kFolder, 0600);
        std::string otherBox;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                if (!zrsadmin_test::windowsTitled(op.display(), "Error").empty()) {
                    std::string said = boxText(op, "Error");
                    if (said.find("No messages selected.") == std::string::npos) {
                        otherBox = said;
                        return true;
                    }
                    answerTop(op, "Error", XK_Return);
                    return false;
                }
                auto seen = [&](const char* t) { return !zrsadmin_test::windowsTitled(op.display(), t).empty(); };
                return selectLine(op, title("op"), 1) &&
                       choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i") &&
                       qztest::eventually([&] { return seen("Mail Tool - View") || seen("Error"); }, 20000) &&
                       seen("Mail Tool - View");
            },
            120000));
        ASSERT_EQ("", otherBox) << "a box came again";
        EXPECT_NE(std::string::npos, viewText(op).find("Subject: Disk full"));
        ASSERT_TRUE(op.clickWidget("Mail Tool - View", {}, "pushButton"));
        ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
        EXPECT_EQ(0, ended(pid));
    }
}

// New and Reply in the compose window: the reply's address from the angle
// brackets and its "Re:" subject, a recipient that would be an option
// refused with the text kept, and the mail command's argument vector and
// input as recorded.
TEST_F(OpmailProgram, ComposesRepliesAndSendsThroughTheMailCommand) {
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_Compose_p", "menuBar_Compose_b", "menuBar_Reply__i"));
    const std::string compose = "Mail Tool - Compose";
    ASSERT_TRUE(zrsadmin_test::shown(op, compose));
    EXPECT_EQ("alice@example.org", textOf(op, compose, {}, "destination"));
    EXPECT_EQ("Re:Disk full", textOf(op, compose, {}, "subject"));
    screenshot("opmail-reply");

    FoundWidget text;
    ASSERT_TRUE(op.find(compose, {}, "composeText", &text));
    ASSERT_TRUE(op.typeInto(text, "Cleaned up.\n~v not a command\n"));
    // A text file inserted where the text's cursor stands, at its end.
    qztest::writeFile("/tmp/mailrec/signature", "-- \nThe operators\n");
    ASSERT_TRUE(choose(op, compose, "menuBar_File_p", "menuBar_File_b", "menuBar_Text__i"));
    ASSERT_TRUE(op.typeInto("File Selection", {}, "Text", "/tmp/mailrec/signature\n"));
    ASSERT_TRUE(zrsadmin_test::gone(op, "File Selection"));
    FoundWidget cc;
    ASSERT_TRUE(op.find(compose, {}, "cc", &cc));
    ASSERT_TRUE(op.typeInto(cc, "-x"));
    ASSERT_TRUE(choose(op, compose, "menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
    ASSERT_TRUE(zrsadmin_test::shown(op, "Error"));
    screenshot("opmail-refused-recipient");
    ASSERT_TRUE(answerTop(op, "Error", XK_Return));
    // Refused before the mail command: nothing went, the text stays.
    EXPECT_EQ("", qztest::readFile("/tmp/mailrec/calls"));
    EXPECT_NE(std::string::npos, textOf(op, compose, {}, "composeText").find("Cleaned up."));

    ASSERT_TRUE(op.typeInto(cc, "carol"));
    // The mail command delivers and then fails: what it says is not
    // examined, and no box tells the operator the mail went.
    qztest::writeFile("/tmp/mailbin/Mail", std::string(kMailStandIn) + "exit 1\n", 0755);
    ASSERT_TRUE(choose(op, compose, "menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
    ASSERT_TRUE(zrsadmin_test::gone(op, compose));
    ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile("/tmp/mailrec/calls").empty(); }, 20000));
    ASSERT_TRUE(op.caughtUp());
    screenshot("opmail-sent");
    EXPECT_TRUE(zrsadmin_test::windowsTitled(op.display(), "Information").empty()) << "a box says the mail went";
    EXPECT_EQ("argv: [-s] [Re:Disk full] [--] [alice@example.org] [carol]\nCleaned up.\n~v not a command\n-- \n"
              "The operators\n\n--end--\n",
              qztest::readFile("/tmp/mailrec/calls"));
    EXPECT_NE(std::string::npos, qztest::readFile("/var/mail/carol").find("~v not a command"));

    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
}

// A picture of noise in a few colours, just large enough that its
// uuencoded GIF file makes three 50-line packets.
IndexedPicture threePacketPicture() {
    for (int side = 40;; side += 2) {
        IndexedPicture pic;
        pic.width = side;
        pic.height = side;
        unsigned seed = 7;
        for (int i = 0; i < side * side; ++i) {
            seed = seed * 1103515245u + 12345u;
            pic.pixels.push_back(static_cast<uint8_t>((seed >> 16) % 200));
        }
        for (int v = 0; v < 200; ++v) {
            pic.red[v] = static_cast<uint8_t>(v);
            pic.green[v] = static_cast<uint8_t>(255 - v);
            pic.blue[v] = static_cast<uint8_t>((v * 7) & 0xFF);
        }
        if (splitLines(uuencode(encodeGif87(pic), "/tmp/x/pic77")).size() == 3) return pic;
    }
}

// The text message that announces the picture "pic77" and its packets k.
std::string announcing(int count) {
    return "From alice Thu Dec 31 09:00:00 2026\nFrom: alice\nTo: op\nSubject: Router picture\n"
           "Date: Thu, 31 Dec 2026 09:00:00 +0000\n\nThe router's front panel.\n\n--- End of Text ---\n" +
           std::to_string(count) + " pic77\n\n";
}
std::string packet(const std::vector<std::string>& pieces, int k) {
    return "From alice Thu Dec 31 09:00:0" + std::to_string(k) + " 2026\nFrom: alice\nTo: op\nSubject: ZRI " +
           std::to_string(k) + " of " + std::to_string(pieces.size()) + ", pic77\n"
           "Date: Thu, 31 Dec 2026 09:00:00 +0000\n\n" + pieces[static_cast<size_t>(k - 1)] + "\n";
}
std::vector<std::string> piecesOf(const IndexedPicture& pic) {
    return splitLines(uuencode(encodeGif87(pic), "/tmp/x/pic77"));
}

void appendTo(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "a");
    ASSERT_NE(nullptr, f);
    fputs(text.c_str(), f);
    fclose(f);
}

// The picture's pixels as the screen should show them, as 0xRRGGBB.
std::vector<unsigned long> rgbOf(const IndexedPicture& pic) {
    std::vector<unsigned long> out;
    for (uint8_t v : pic.pixels)
        out.push_back(static_cast<unsigned long>(pic.red[v]) << 16 | static_cast<unsigned long>(pic.green[v]) << 8 |
                      pic.blue[v]);
    return out;
}

// The ground of a Motif window, which the picture's other colours must not
// push off its value.
constexpr unsigned long kLightGrey = 0xD3D3D3;

// A plain window of four coloured quarters for the capture to take; with
// many colours, a window's light grey ground across which runs a band of
// more colours than a GIF's table holds.
Window openTarget(Display* d, int x, int y, int w, int h, bool manyColours = false) {
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, 0, 0);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(d, win, &hints);
    // Untitled: the widget probe, which asks every titled window for its
    // widgets, passes it by.
    Pixmap bg = XCreatePixmap(d, win, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    GC gc = XCreateGC(d, bg, 0, nullptr);
    const char* colours[4] = {"red", "green", "blue", "yellow"};
    for (int q = 0; q < 4; ++q) {
        XColor c, exact;
        XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), colours[q], &c, &exact);
        XSetForeground(d, gc, c.pixel);
        XFillRectangle(d, bg, gc, (q % 2) * w / 2, (q / 2) * h / 2, static_cast<unsigned>(w / 2),
                       static_cast<unsigned>(h / 2));
    }
    if (manyColours) {
        XSetForeground(d, gc, kLightGrey);
        XFillRectangle(d, bg, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        for (int row = 0; row < 20; ++row)
            for (int col = 0; col < w; ++col) {
                XSetForeground(d, gc, static_cast<unsigned long>(col * 255 / w) << 16 |
                                          static_cast<unsigned long>(row * 12) << 8 | 0x40);
                XDrawPoint(d, bg, gc, col, 50 + row);
            }
    }
    XSetWindowBackgroundPixmap(d, win, bg);
    XFreeGC(d, gc);
    XMapWindow(d, win);
    XSync(d, False);
    return win;
}

// The target window shown where the window manager framed it: its client's
// origin on the screen and its frame's geometry.
struct Target {
    Window window = 0;
    int x = 0, y = 0;
    XWindowAttributes frame{};
};
::testing::AssertionResult showTarget(qzwstation::OperatorInput& op, Target* t, bool manyColours = false,
                                      int x = 1100, int y = 80) {
    Display* d = op.display();
    t->window = openTarget(d, x, y, 140, 100, manyColours);
    const bool viewable = qztest::eventually(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(d, t->window, &a) && a.map_state == IsViewable;
        },
        20000);
    if (!viewable || !op.managerCaughtUp()) return ::testing::AssertionFailure() << "the target never showed";
    Window child = 0;
    XTranslateCoordinates(d, t->window, DefaultRootWindow(d), 0, 0, &t->x, &t->y, &child);
    Window frame = t->window;
    for (;;) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, frame, &root, &parent, &kids, &n)) return ::testing::AssertionFailure() << "no tree";
        if (kids) XFree(kids);
        if (parent == root) break;
        frame = parent;
    }
    if (!XGetWindowAttributes(d, frame, &t->frame)) return ::testing::AssertionFailure() << "no frame";
    return ::testing::AssertionSuccess();
}

// On each screen: a rubber band drawn with button 2 inside a window and ended with button 1
// is captured, mailed in packets by the image sender and rebuilt by the
// recipient's opmail: its pixels are the screen's under the band.
void OpmailProgram::captureAndReceive(bool manyColours) {
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    Display* d = op.display();
    Target t;
    ASSERT_TRUE(showTarget(op, &t, manyColours));
    const Window target = t.window;
    const int tx = t.x, ty = t.y;
    const XWindowAttributes& fa = t.frame;

    ASSERT_TRUE(choose(op, title("op"), "menuBar_Compose_p", "menuBar_Compose_b", "menuBar_New__i"));
    const std::string compose = "Mail Tool - Compose";
    ASSERT_TRUE(zrsadmin_test::shown(op, compose));
    ASSERT_TRUE(op.typeInto(compose, {}, "destination", "bob"));
    ASSERT_TRUE(op.typeInto(compose, {}, "subject", "Picture"));
    const std::vector<unsigned long> hand = qzwstation::fontCursorShape(d, XC_hand2);
    ASSERT_TRUE(choose(op, compose, "menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
    ASSERT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(d, hand); }, 20000));
    // The band drawn from inside the red quarter past the window's right
    // edge stops at the edge of the window's frame; taken by its middle it
    // moves 30 to the left and 5 down, keeping its size.
    const int edge = fa.x + fa.width + 2 * fa.border_width - 1;
    const int w = edge - (tx + 50), h = 50;
    // What the band ends up over, read before the band is drawn on it.
    const std::vector<unsigned long> before = qzwstation::screenPixels(d, tx + 20, ty + 35, w, h);
    drag(tx + 50, ty + 30, tx + 200, ty + 80, 2);
    const int cx = tx + 50 + w / 2, cy = ty + 30 + h / 2;
    drag(cx, cy, cx - 30, cy + 5, 2);
    click(tx + 60, ty + 60, 1);
    ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(d); }, 20000));
    FoundWidget image;
    ASSERT_TRUE(op.find(compose, {}, "composeImage", &image));
    EXPECT_EQ(w, image.widget.width);
    EXPECT_EQ(h, image.widget.height);
    screenshot("opmail-captured");
    ASSERT_TRUE(choose(op, compose, "menuBar_Deliver_p", "menuBar_Deliver_b", "menuBar_Send_i"));
    ASSERT_TRUE(zrsadmin_test::gone(op, compose));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));

    // The text and every packet the trailer announces delivered to bob.
    ASSERT_TRUE(qztest::eventually(
        [] {
            std::string f = qztest::readFile("/var/mail/bob");
            size_t at = f.find("--- End of Text ---\n");
            if (at == std::string::npos) return false;
            int n = atoi(f.c_str() + at + 20);
            return n > 0 && f.find("Subject: ZRI " + std::to_string(n) + " of " + std::to_string(n) + ",") !=
                                std::string::npos;
        },
        30000));

    XDestroyWindow(d, target);
    XSync(d, False);
    pid_t receiver = start("bob");
    ASSERT_TRUE(zrsadmin_test::shown(op, title("bob")));
    ASSERT_TRUE(selectLine(op, title("bob"), 1));
    ASSERT_TRUE(choose(op, title("bob"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i"));
    FoundWidget shown;
    ASSERT_TRUE(op.find("Mail Tool - View", {}, "viewImage", &shown));
    ASSERT_EQ(w, shown.widget.width);
    ASSERT_EQ(h, shown.widget.height);
    ASSERT_TRUE(op.caughtUp());
    screenshot("opmail-received");
    const std::vector<unsigned long> after = qzwstation::screenPixels(d, shown.widget.x, shown.widget.y, w, h);
    if (!manyColours) {
        EXPECT_TRUE(after == before);
    } else {
        // More colours than the file holds: the window's grey arrives as it
        // was, every other colour within half a step of the table's cube.
        ASSERT_EQ(before.size(), after.size());
        std::vector<unsigned long> distinct(before);
        std::sort(distinct.begin(), distinct.end());
        EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 256);
        size_t grey = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] == kLightGrey) {
                ++grey;
                ASSERT_EQ(kLightGrey, after[i]) << "pixel " << i << ": the light grey arrives as " << std::hex
                                                << after[i];
                continue;
            }
            const long dr = long(before[i] >> 16 & 0xFF) - long(after[i] >> 16 & 0xFF),
                       dg = long(before[i] >> 8 & 0xFF) - long(after[i] >> 8 & 0xFF),
                       db = long(before[i] & 0xFF) - long(after[i] & 0xFF);
            ASSERT_LE(dr * dr + dg * dg + db * db, 3 * 26 * 26) << "pixel " << i << std::hex << ": " << before[i]
                                                                << " arrives as " << after[i];
        }
        EXPECT_GT(grey, before.size() / 2);
    }
    ASSERT_TRUE(choose(op, title("bob"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(receiver));
}


TEST_F(OpmailProgram, ACapturedAreaArrivesAsTheSamePicture) { captureAndReceive(); }

// An area of more colours than the file's table: a window's light grey
// arrives as it was on the screen, not moved to the nearest of a fixed table
// (218,218,170 for 211,211,211).
TEST_F(OpmailProgram, ACapturedAreaOfManyColoursKeepsTheWindowsGrey) { captureAndReceive(true); }

// The same on an 8-bit PseudoColor screen, where the pixel values are the
// colormap's cells.
class OpmailOnPseudoColor : public OpmailProgram {
protected:
    qzgui::ScreenSetup screen() const override { return {1280, 1024, 8, true, true}; }
};

TEST_F(OpmailOnPseudoColor, ACapturedAreaArrivesAsTheSamePicture) { captureAndReceive(); }

// The capture's gestures on one window, each judged by the picture the
// compose window then shows: a click of button 1 takes the window with its
// frame; a band's right edge taken by button 2 changes its width alone; its
// bottom-left corner moves both of its edges; button 3 cancels, attaching
// nothing and saying nothing. A GIF file attached shows as it is; a file
// that is not one is refused.
TEST_F(OpmailProgram, CaptureGesturesAndAttachedFilesGiveTheirPictures) {
    startSecurity();
    start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    Display* d = op.display();
    Target t;
    ASSERT_TRUE(showTarget(op, &t));
    const int tx = t.x, ty = t.y;
    const XWindowAttributes& fa = t.frame;

    ASSERT_TRUE(choose(op, title("op"), "menuBar_Compose_p", "menuBar_Compose_b", "menuBar_New__i"));
    const std::string compose = "Mail Tool - Compose";
    ASSERT_TRUE(zrsadmin_test::shown(op, compose));
    const std::vector<unsigned long> hand = qzwstation::fontCursorShape(d, XC_hand2);
    ASSERT_FALSE(hand.empty());
    // Every band starts as the same 60 x 50 one.
    const auto band = [&] { drag(tx + 20, ty + 20, tx + 80, ty + 70, 2); };
    struct Case {
        const char* what;
        std::function<void()> hands;
        int x, y, width, height;   // the area taken; width 0: none
    } cases[] = {
        {"window_by_button_1", [&] { click(tx + 30, ty + 30, 1); }, fa.x, fa.y, fa.width + 2 * fa.border_width,
         fa.height + 2 * fa.border_width},
        {"right_edge_taken",
         [&] {
             band();
             drag(tx + 75, ty + 45, tx + 100, ty + 60, 2);
             click(tx + 50, ty + 50, 1);
         },
         tx + 20, ty + 20, 80, 50},
        {"bottom_left_corner_taken",
         [&] {
             band();
             drag(tx + 22, ty + 68, tx + 10, ty + 90, 2);
             click(tx + 50, ty + 50, 1);
         },
         tx + 10, ty + 20, 70, 70},
        {"button_3_cancels",
         [&] {
             band();
             click(tx + 50, ty + 50, 3);
         },
         0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned long> before =
            c.width ? qzwstation::screenPixels(d, c.x, c.y, c.width, c.height) : std::vector<unsigned long>();
        ASSERT_TRUE(choose(op, compose, "menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
        ASSERT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(d, hand); }, 20000));
        c.hands();
        ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(d); }, 20000));
        ASSERT_TRUE(op.caughtUp());
        FoundWidget image;
        if (!c.width) {
            EXPECT_FALSE(op.find(compose, {}, "composeImage", &image, 2000));
            EXPECT_TRUE(zrsadmin_test::windowsTitled(d, "Error").empty());
            continue;
        }
        ASSERT_TRUE(op.find(compose, {}, "composeImage", &image));
        EXPECT_EQ(c.width, image.widget.width);
        EXPECT_EQ(c.height, image.widget.height);
        screenshot(std::string("opmail-capture-") + c.what);
        if (c.x == fa.x && c.y == fa.y) {
            // A window taken with its frame: the window manager draws the
            // frame focused or not as the focus moves during the gesture, so
            // the frame's colours are the moment's; the window inside it is
            // the same picture.
            const int ix = tx - fa.x, iy = ty - fa.y;
            EXPECT_TRUE(qzwstation::screenPixels(d, image.widget.x + ix, image.widget.y + iy, 140, 100) ==
                        qzwstation::screenPixels(d, tx, ty, 140, 100));
        } else {
            EXPECT_TRUE(qzwstation::screenPixels(d, image.widget.x, image.widget.y, c.width, c.height) == before);
        }
        ASSERT_TRUE(choose(op, compose, "menuBar_Clear_p", "menuBar_Clear_b", "menuBar_Image_i"));
        ASSERT_TRUE(qztest::eventually([&] { return !op.find(compose, {}, "composeImage", &image, 200); }, 20000));
    }

    const IndexedPicture pic = threePacketPicture();
    ASSERT_EQ(0, system("mkdir -p /tmp/out"));
    ASSERT_TRUE(writeGifFile("/tmp/out/noise.gif", pic));
    qztest::writeFile("/tmp/out/text.gif", "not a picture\n");
    ASSERT_TRUE(choose(op, compose, "menuBar_File_p", "menuBar_File_b", "menuBar_Image__i"));
    ASSERT_TRUE(op.typeInto("File Selection", {}, "Text", "/tmp/out/text.gif\n"));
    EXPECT_EQ("Invalid image.Unable to load file.|OK|", boxText(op, "Error"));
    ASSERT_TRUE(answerTop(op, "Error", XK_Return));
    ASSERT_TRUE(choose(op, compose, "menuBar_File_p", "menuBar_File_b", "menuBar_Image__i"));
    ASSERT_TRUE(op.typeInto("File Selection", {}, "Text", "/tmp/out/noise.gif\n"));
    FoundWidget image;
    ASSERT_TRUE(op.find(compose, {}, "composeImage", &image));
    ASSERT_EQ(pic.width, image.widget.width);
    ASSERT_EQ(pic.height, image.widget.height);
    ASSERT_TRUE(op.caughtUp());
    EXPECT_TRUE(qzwstation::screenPixels(d, image.widget.x, image.widget.y, pic.width, pic.height) == rgbOf(pic));
}

// What Exit leaves on standard error (the map's run log): nothing for a
// user who has no folder yet; for a folder gone from under the mail read,
// the catalogue's words and the folder's name on a line of its own, so that
// the next program's message starts a line of its own.
TEST_F(OpmailProgram, ExitSaysNothingWithoutAFolderAndEndsItsLineWhenOneCannotBeWritten) {
    startSecurity();
    struct Case {
        const char* what;
        bool folder;
        std::string err;
    } cases[] = {
        {"no folder", false, ""},
        {"folder gone", true, "Error actualizing mail file data.\n/var/mail/op\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("/var/mail/op");
        if (c.folder) qztest::writeFile("/var/mail/op", kFolder, 0600);
        const std::string errFile = "/tmp/mailrec/opmail.err";
        unlink(errFile.c_str());
        // No refresh comes between the folder's going and Exit.
        pid_t pid = qztest::startProgram({"/bin/sh", "-c", "exec \"$0\" -xrm '*refreshPeriod: 600000' 2>\"$1\"",
                                          qztest::binPath("opmail"), errFile},
                                         env("op"));
        programs_.push_back(pid);
        qzwstation::OperatorInput op(server().display());
        ASSERT_TRUE(op.ok());
        ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
        ASSERT_TRUE(op.caughtUp());
        if (c.folder) {
            ASSERT_EQ(0, unlink("/var/mail/op"));
        }
        ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
        EXPECT_EQ(0, ended(pid));
        EXPECT_EQ(c.err, qztest::readFile(errFile));
        EXPECT_NE(0, access("/var/mail/op", F_OK)) << "Exit made a folder";
    }
}

// The window the operator clicks lies under the compose window, which
// stands centred over the mail tool (as step 9 of the first day has it over
// the failing resources): the picture holds that window's own pixels, its
// four quarters, not the compose window's panes that covered it.
TEST_F(OpmailProgram, ACaptureTakesTheClickedWindowNotTheComposeWindowOverIt) {
    startSecurity();
    start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    Display* d = op.display();
    const auto geometry = [&](const std::string& name, qzgui::TopLevel* out) {
        for (const qzgui::TopLevel& w : qzgui::topLevelWindows(d))
            if (w.title == name) {
                *out = w;
                return true;
            }
        return false;
    };
    qzgui::TopLevel tool;
    ASSERT_TRUE(geometry(title("op"), &tool));
    // The window of four quarters in the middle of the mail tool's.
    const int w = 140, h = 100;
    Target t;
    ASSERT_TRUE(showTarget(op, &t, false, tool.x + tool.width / 2 - w / 2, tool.y + tool.height / 2 - h / 2));
    const int tx = t.x, ty = t.y;
    const XWindowAttributes& frame = t.frame;

    ASSERT_TRUE(choose(op, title("op"), "menuBar_Compose_p", "menuBar_Compose_b", "menuBar_New__i"));
    const std::string compose = "Mail Tool - Compose";
    ASSERT_TRUE(zrsadmin_test::shown(op, compose));
    ASSERT_TRUE(op.caughtUp());
    qzgui::TopLevel over;
    ASSERT_TRUE(geometry(compose, &over));
    ASSERT_TRUE(over.x <= tx && over.y <= ty && tx + w <= over.x + over.width && ty + h <= over.y + over.height)
        << "the compose window at " << over.x << "," << over.y << " " << over.width << "x" << over.height
        << " does not cover the window at " << tx << "," << ty;
    screenshot("opmail-capture-covered");

    // The quarters as the window draws them, 0xRRGGBB.
    const unsigned long quarter[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<unsigned long> own;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) own.push_back(quarter[(x >= w / 2) + 2 * (y >= h / 2)]);
    const auto shows = [&] { return qzwstation::screenPixels(d, tx, ty, w, h) == own; };
    const std::vector<unsigned long> hand = qzwstation::fontCursorShape(d, XC_hand2);
    ASSERT_TRUE(choose(op, compose, "menuBar_Capture_p", "menuBar_Capture_b", "menuBar_Capture_i"));
    ASSERT_TRUE(qztest::eventually([&] { return qzwstation::heldWithShape(d, hand); }, 20000));
    // The operator clicks it once it is in sight.
    EXPECT_TRUE(qztest::eventually(shows, 10000)) << "the window stays covered while the operator picks";
    screenshot("opmail-capture-picking");
    click(tx + w / 4, ty + h / 4, 1);
    ASSERT_TRUE(qztest::eventually([&] { return !qzwstation::pointerGrabbedElsewhere(d); }, 20000));
    ASSERT_TRUE(zrsadmin_test::shown(op, compose));
    FoundWidget image;
    ASSERT_TRUE(op.find(compose, {}, "composeImage", &image));
    ASSERT_TRUE(op.caughtUp());
    screenshot("opmail-capture-under-compose");
    // The window with its frame: the window's own pixels at its place in it.
    EXPECT_EQ(frame.width + 2 * frame.border_width, image.widget.width);
    EXPECT_EQ(frame.height + 2 * frame.border_width, image.widget.height);
    EXPECT_TRUE(qzwstation::screenPixels(d, image.widget.x + tx - frame.x, image.widget.y + ty - frame.y, w, h) == own)
        << "the picture is not the clicked window's";
    XDestroyWindow(d, t.window);
    XSync(d, False);
}

// Packets that arrive late: two of three (out of order) reported with the
// counts and a timer, lost once "timeOut" has passed, and the picture built
// once the third arrives.
TEST_F(OpmailProgram, APictureWhosePacketsArriveLateIsReportedThenLostThenBuilt) {
    const IndexedPicture pic = threePacketPicture();
    const std::vector<std::string> pieces = piecesOf(pic);
    ASSERT_EQ(3u, pieces.size());
    qztest::writeFile("/var/mail/op", announcing(3) + packet(pieces, 2) + packet(pieces, 1), 0600);
    startSecurity();
    pid_t pid = start("op", {"-xrm", "*timeOut: 2"});
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    const auto view = [&] {
        return selectLine(op, title("op"), 1) &&
               choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i");
    };
    ASSERT_TRUE(view());
    // The box's lines are read as one string.
    EXPECT_EQ("Image is incomplete.Unable to build imageThere are 1 of 3 packets missing.|OK|", boxText(op, "Error"));
    screenshot("opmail-incomplete");
    ASSERT_TRUE(answerTop(op, "Error", XK_Return));
    const std::string shownText = viewText(op);
    EXPECT_NE(std::string::npos, shownText.find("front panel")) << shownText;
    EXPECT_EQ(std::string::npos, shownText.find("End of Text")) << shownText;
    // Once the two seconds have passed the picture is given up.
    std::string said;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!view()) return false;
            said = boxText(op, "Error");
            answerTop(op, "Error", XK_Return);
            return said.find("can not be build") != std::string::npos;
        },
        30000))
        << said;
    EXPECT_EQ("Image can not be build.Please, Discard mail item.There are 1 of 3 packets missing.|OK|", said);

    appendTo("/var/mail/op", packet(pieces, 3));
    FoundWidget image;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!view()) return false;
            if (op.find("Mail Tool - View", {}, "viewImage", &image, 1000)) return true;
            answerTop(op, "Error", XK_Return);
            return false;
        },
        30000));
    ASSERT_EQ(pic.width, image.widget.width);
    ASSERT_EQ(pic.height, image.widget.height);
    ASSERT_TRUE(op.caughtUp());
    screenshot("opmail-late-built");
    EXPECT_TRUE(qzwstation::screenPixels(op.display(), image.widget.x, image.widget.y, pic.width, pic.height) == rgbOf(pic));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
    // Viewed: the message and its packets are read.
    EXPECT_EQ(4u, countOf(qztest::readFile("/var/mail/op"), "Status: R\n"));
}

// A picture taller than the view's pane scrolls by the wheel over it, down
// and back.
TEST_F(OpmailProgram, AViewedPictureScrollsByTheWheel) {
    IndexedPicture pic;
    pic.width = 60;
    pic.height = 900;
    for (int i = 0; i < pic.width * pic.height; ++i) pic.pixels.push_back(static_cast<uint8_t>(i / pic.width / 100));
    for (int v = 0; v < 10; ++v) {
        pic.red[v] = static_cast<uint8_t>(v * 25);
        pic.green[v] = static_cast<uint8_t>(255 - v * 25);
        pic.blue[v] = 128;
    }
    const std::vector<std::string> pieces = piecesOf(pic);
    std::string folder = announcing(static_cast<int>(pieces.size()));
    for (size_t k = 1; k <= pieces.size(); ++k) folder += packet(pieces, static_cast<int>(k));
    qztest::writeFile("/var/mail/op", folder, 0600);
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_View_p", "menuBar_View_b", "menuBar_View_i"));
    FoundWidget image, area;
    ASSERT_TRUE(op.find("Mail Tool - View", {}, "viewImage", &image));
    ASSERT_TRUE(op.find("Mail Tool - View", {}, "imageArea", &area));
    ASSERT_EQ(pic.height, image.widget.height);
    ASSERT_LT(area.widget.height, pic.height) << "the whole picture shows: nothing to scroll";
    ASSERT_TRUE(op.caughtUp());
    const qzwstation::Point over = {area.widget.x + area.widget.width / 2, area.widget.y + area.widget.height / 2};
    const auto topAfter = [&](unsigned button, int clicks) {
        for (int i = 0; i < clicks; ++i) op.click(over, button);
        EXPECT_TRUE(op.caughtUp());
        FoundWidget now;
        EXPECT_TRUE(op.find("Mail Tool - View", {}, "viewImage", &now));
        return now.widget.y;
    };
    const int top = image.widget.y;
    EXPECT_LT(topAfter(5, 3), top) << "the wheel down left the picture where it was";
    EXPECT_EQ(top, topAfter(4, 6)) << "the wheel up did not bring the picture's top back";
    screenshot("opmail-view-wheel");
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
}

// The File menu on a message that announces a picture: saved into a new
// file with its packets, copied to the end of an existing mailbox, a move
// into a place that cannot be opened refused with the message kept, a move
// into a new mailbox that takes it out of the list, and the print command
// run on its text alone through a file that is gone after.
TEST_F(OpmailProgram, SavesCopiesMovesAndPrintsAMessageWithItsPackets) {
    const std::vector<std::string> pieces = piecesOf(threePacketPicture());
    qztest::writeFile("/var/mail/op", std::string(kFolder) + announcing(3) + packet(pieces, 1) + packet(pieces, 2) +
                                          packet(pieces, 3), 0600);
    ASSERT_EQ(0, system("mkdir -p /tmp/out && printf 'From old Thu Dec 31 08:00:00 2026\\nSubject: kept\\n\\nold\\n\\n'"
                        " > /tmp/out/existing"));
    qztest::writeFile("/tmp/mailbin/lpr",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > /tmp/mailrec/lpr.argv\n"
                      "for f; do :; done\ncat \"$f\" > /tmp/mailrec/lpr.text\n", 0755);
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    const auto fileOp = [&](const char* item, const std::string& path) {
        return selectLine(op, title("op"), 3) && choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", item) &&
               op.typeInto("File Selection", {}, "Text", path + "\n") && zrsadmin_test::gone(op, "File Selection") &&
               op.caughtUp();
    };
    const std::string message = announcing(3).substr(0, announcing(3).size() - 1);
    const std::string packets = packet(pieces, 1) + packet(pieces, 2) + packet(pieces, 3);

    ASSERT_TRUE(fileOp("menuBar_Save__i", "/tmp/out/saved"));
    EXPECT_EQ(message + "\n" + packets, qztest::readFile("/tmp/out/saved"));
    ASSERT_TRUE(fileOp("menuBar_Copy_into__i", "/tmp/out/existing"));
    EXPECT_EQ(0u, qztest::readFile("/tmp/out/existing").find("From old"));
    EXPECT_NE(std::string::npos, qztest::readFile("/tmp/out/existing").find(message + "\n" + packets));

    ASSERT_TRUE(fileOp("menuBar_Move_into__i", "/tmp/out"));
    EXPECT_EQ("Error opening file.Unable to move message|OK|", boxText(op, "Error"));
    ASSERT_TRUE(answerTop(op, "Error", XK_Return));

    ASSERT_TRUE(selectLine(op, title("op"), 3));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Print_i"));
    ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile("/tmp/mailrec/lpr.text").empty(); }, 20000));
    const std::string argv = qztest::readFile("/tmp/mailrec/lpr.argv");
    EXPECT_EQ(0u, argv.find("-r\n")) << argv;
    const std::string printed = argv.substr(3, argv.size() - 4);
    EXPECT_EQ(message.substr(0, message.find("--- End of Text ---")), qztest::readFile("/tmp/mailrec/lpr.text"));
    EXPECT_TRUE(qztest::eventually([&] { return access(printed.c_str(), F_OK) != 0; }, 20000)) << printed;

    ASSERT_TRUE(fileOp("menuBar_Move_into__i", "/tmp/out/moved"));
    EXPECT_EQ(message + "\n" + packets, qztest::readFile("/tmp/out/moved"));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
    const std::string left = qztest::readFile("/var/mail/op");
    EXPECT_EQ(std::string::npos, left.find("Router picture")) << left;
    EXPECT_EQ(std::string::npos, left.find("pic77")) << left;
    EXPECT_NE(std::string::npos, left.find("Link down")) << left;
}

// On the operator's 1024x768 screen under the window manager: the main
// window in the middle (no map program started it), and each window and
// dialog wholly on the screen, centred over the window it belongs to.
// The map calls' exit boxes, in a map tool made of those calls alone: the
// box shows its text, titled "Error Exit", with OK and no Help, and holds
// the tool until the operator answers; OK runs the tool's exit procedure
// and ends it with status 1. The map library's errors 3 and 6 end it at
// once without a box, and a second error while the first's box is up ends
// it at once.
TEST_F(OpmailProgram, TheExitBoxesHoldTheToolUntilTheOperatorAnswers) {
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    const std::string report = "/tmp/map-calls.log";
    struct Case {
        std::vector<std::string> args;
        const char* shown;   // the start of the box's text, its lines joined; null: no box
        const char* told;    // the report's lines after "ready"
    } cases[] = {
        {{"exit-box"}, "The calls end: asked.", "exit procedure 1\n"},
        {{"internal", "the folder vanished"},
         "INTERNAL ERROR at: FileOps.cpp:42.Contact your Product Support Representative.the folder vanished",
         "exit procedure 1\n"},
        {{"internal", "-"}, "INTERNAL ERROR at: FileOps.cpp:42.Contact your Product Support Representative.",
         "exit procedure 1\n"},
        {{"map-error", "9"},
         "INTERNAL ERROR at: MapCalls.cpp:7Contact your Product Support RepresentativeQZ Windows API Error: 9",
         "exit procedure 1\n"},
        {{"map-error", "3"}, nullptr, "exit procedure 1\n"},
        {{"map-error", "6"}, nullptr, "exit procedure 1\n"},
        {{"map-error-twice"}, nullptr, "second call\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        unlink(report.c_str());
        std::vector<std::string> argv = {OPMAIL_MAP_CALLS, c.args[0], report};
        argv.insert(argv.end(), c.args.begin() + 1, c.args.end());
        const pid_t pid = qztest::startProgram(argv, env("op"));
        programs_.push_back(pid);
        if (c.shown != nullptr) {
            ASSERT_TRUE(zrsadmin_test::shown(op, "Error Exit")) << qztest::readFile(report);
            const std::string text = boxText(op, "Error Exit");
            EXPECT_EQ(0u, text.find(c.shown)) << text;
            EXPECT_NE(std::string::npos, text.find("|OK|")) << text;
            EXPECT_EQ(std::string::npos, text.find("Help")) << text;
            // Unanswered, the tool waits.
            EXPECT_EQ("ready\n", qztest::readFile(report));
            ASSERT_TRUE(answerTop(op, "Error Exit", XK_Return));
        }
        EXPECT_EQ(1, ended(pid));
        EXPECT_EQ("ready\n" + std::string(c.told), qztest::readFile(report));
    }
}

class OpmailOnSmallScreen : public OpmailProgram {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
};

TEST_F(OpmailOnSmallScreen, EveryWindowAndDialogIsPlacedOverItsParent) {
    startSecurity();
    start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    for (const std::string& fault : qzgui::centredFaults(op.display(), title("op"))) ADD_FAILURE() << fault;
    const std::string main = title("op"), compose = "Mail Tool - Compose", view = "Mail Tool - View";
    const auto menu = [&](const std::string& shell, const std::string& entry, const std::string& item) {
        return choose(op, shell, "menuBar_" + entry + "_p", "menuBar_" + entry + "_b", item);
    };
    const auto closing = [&](const std::string& shell) {
        return zrsadmin_test::closeFromTheWindowManager(op.display(), shell) && zrsadmin_test::gone(op, shell);
    };
    const std::vector<qzgui::DialogStep> steps = {
        {"view", [&] { return selectLine(op, main, 1) && menu(main, "View", "menuBar_View_i"); }, view, main},
        // Line 1 deleted; a second Delete has no line selected.
        {"error_box",
         [&] {
             return closing(view) && menu(main, "Delete", "menuBar_Delete_i") &&
                    menu(main, "Delete", "menuBar_Delete_i");
         },
         "Error", main},
        {"open_dialog",
         [&] { return answerTop(op, "Error", XK_Return) && menu(main, "File", "menuBar_Open__i"); },
         "File Selection", main},
        {"compose",
         [&] { return answerTop(op, "File Selection", XK_Escape) && menu(main, "Compose", "menuBar_New__i"); },
         compose, main},
        {"text_dialog", [&] { return menu(compose, "File", "menuBar_Text__i"); }, "File Selection", compose},
    };
    const std::vector<std::string> faults = qzgui::dialogStepFaults(
        op.display(), steps, [&](const std::string& what) { screenshot("opmail-placed-" + what); });
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Wherever the operator moved the mail tool on the 1024x768 screen (low on
// it, as on the desk beside the map), the view and compose windows stand
// below its menu bar, made shorter where the room under it is less than
// their height, wholly on the screen.
TEST_F(OpmailOnSmallScreen, ViewAndComposeStandBelowTheMainWindowsMenuBarWhereverThatIs) {
    startSecurity();
    start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    const std::string main = title("op");
    ASSERT_TRUE(zrsadmin_test::shown(op, main));
    const auto menu = [&](const std::string& shell, const std::string& entry, const std::string& item) {
        return choose(op, shell, "menuBar_" + entry + "_p", "menuBar_" + entry + "_b", item);
    };
    int line = 0;   // a line not viewed yet
    const struct {
        const char* what;
        std::function<bool()> open;
        std::string title;
    } windows[] = {
        {"view", [&] { return selectLine(op, main, line) && menu(main, "View", "menuBar_View_i"); }, "Mail Tool - View"},
        {"compose", [&] { return menu(main, "Compose", "menuBar_New__i"); }, "Mail Tool - Compose"},
    };
    for (const int top : {330, 20}) {
        ++line;
        FoundWidget bar;
        ASSERT_TRUE(op.find(main, {}, "menuBar", &bar));
        // Moved as a program moves its window: the window manager puts the
        // frame's corner there.
        XMoveWindow(op.display(), bar.shell.window, 200, top);
        XSync(op.display(), False);
        ASSERT_TRUE(qztest::eventually([&] {
            FoundWidget now;
            if (!op.find(main, {}, "menuBar", &now) || now.widget.y <= top) return false;
            const bool still = now.widget.y == bar.widget.y;
            bar = now;
            return still && op.managerCaughtUp();
        }, 20000));
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(w.what) + " under the main window at y " + std::to_string(top));
            ASSERT_TRUE(w.open());
            EXPECT_EQ(qzgui::belowHeadFaults(op.display(), w.title, main, 1024, 768, bar.widget.y + bar.widget.height),
                      std::vector<std::string>{});
            screenshot(std::string("opmail-below-bar-") + w.what + "-" + std::to_string(top));
            ASSERT_TRUE(zrsadmin_test::closeFromTheWindowManager(op.display(), w.title));
            ASSERT_TRUE(zrsadmin_test::gone(op, w.title));
        }
    }
}

// Every Help opens the station's viewer with its installed page: the main
// window's, the compose window's for a new message and for a reply, and a
// file dialog's.
TEST_F(OpmailProgram, EveryHelpShowsItsInstalledPage) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    const std::string main = title("op"), compose = "Mail Tool - Compose";
    ASSERT_TRUE(zrsadmin_test::shown(op, main));
    const auto menu = [&](const std::string& shell, const std::string& entry, const std::string& item) {
        return choose(op, shell, "menuBar_" + entry + "_p", "menuBar_" + entry + "_b", item);
    };
    const struct {
        const char* what;
        std::function<bool()> open;
        std::string page;
    } cases[] = {
        {"main", [&] { return menu(main, "Help", "menuBar_Help_i"); }, "Help: Mail Tool"},
        {"new",
         [&] { return menu(main, "Compose", "menuBar_New__i") && menu(compose, "Help", "menuBar_Help_i"); },
         "Help: Compose a Message"},
        {"reply",
         [&] {
             return menu(compose, "File", "menuBar_Close_i") && zrsadmin_test::gone(op, compose) &&
                    selectLine(op, main, 1) && menu(main, "Compose", "menuBar_Reply__i") &&
                    menu(compose, "Help", "menuBar_Help_i");
         },
         "Help: Reply to a Message"},
        {"file_dialog",
         // Its buttons are gadgets, which the probe cannot place: the help
         // key in its selection field runs the same Help.
         [&] {
             FoundWidget field;
             if (!menu(compose, "File", "menuBar_Text__i") || !op.find("File Selection", {}, "Text", &field))
                 return false;
             op.clickWidget(field);
             op.key(XK_F1);
             return true;
         },
         "Help: File Selection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.open());
        EXPECT_TRUE(qzwstation::windowShows(server().display(), c.page));
        screenshot(std::string("opmail-help-") + c.what);
        ASSERT_TRUE(zrsadmin_test::closeFromTheWindowManager(op.display(), c.page));
        ASSERT_TRUE(zrsadmin_test::gone(op, c.page));
    }
    ASSERT_TRUE(answerTop(op, "File Selection", XK_Escape));
    ASSERT_TRUE(menu(main, "File", "menuBar_Exit_i"));
    EXPECT_EQ(0, ended(pid));
}

// A delivery that holds the folder's dot-lock when the operator chooses
// Exit: the rewrite waits until it ends, and keeps what it delivered.
TEST_F(OpmailProgram, ExitWaitsForADeliveryHoldingTheFolderLock) {
    startSecurity();
    pid_t pid = start("op");
    qzwstation::OperatorInput op(server().display());
    ASSERT_TRUE(op.ok());
    ASSERT_TRUE(zrsadmin_test::shown(op, title("op")));
    ASSERT_TRUE(selectLine(op, title("op"), 1));
    ASSERT_TRUE(choose(op, title("op"), "menuBar_Delete_p", "menuBar_Delete_b", "menuBar_Delete_i"));
    qztest::writeFile("/var/mail/op.lock", "");
    ASSERT_TRUE(choose(op, title("op"), "menuBar_File_p", "menuBar_File_b", "menuBar_Exit_i"));
    ASSERT_TRUE(zrsadmin_test::gone(op, title("op")));
    // Still waiting for the lock: the folder is as it was.
    EXPECT_EQ(-1, ended(pid, 2000));
    EXPECT_EQ(kFolder, qztest::readFile("/var/mail/op"));
    appendTo("/var/mail/op", "From dave Thu Dec 31 13:00:00 2026\nFrom: dave\nTo: op\nSubject: Delivered under "
                             "the lock\nDate: Thu, 31 Dec 2026 13:00:00 +0000\n\nHeld.\n\n");
    ASSERT_EQ(0, unlink("/var/mail/op.lock"));
    EXPECT_EQ(0, ended(pid));
    const std::string folder = qztest::readFile("/var/mail/op");
    EXPECT_EQ(std::string::npos, folder.find("Disk full")) << folder;
    EXPECT_NE(std::string::npos, folder.find("Delivered under the lock")) << folder;
    EXPECT_NE(std::string::npos, folder.find("Link down")) << folder;
}

}  // namespace
