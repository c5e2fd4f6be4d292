// "Change Notify" with a queued message: the icon record and the icon widget
// in a desk's strip, the refresh of the holding shell, the caption; and what
// an application may send that the program must not take: counts beyond the
// entries, fields without NUL, unknown kinds, resources that are no plain
// values, texts too long for a message, and icon properties of odd shapes.
#include "ApplStage.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Xm.h>

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

using applstage::ApplStage;

namespace {

// Adds to the stage one full change cycle (queue a message, announce it, wait until it is handled)
// and a box to draw the icon in. The helpers use fatal assertions, which leave only the helper
// itself, so tests wrap change() in ASSERT_NO_FATAL_FAILURE to stop as well.
class ChangeTest : public ApplStage {
protected:
    // Stores the peer even when no shell came, and returns null then; callers check the shell
    // before using it. The wait for a viewable window is not asserted here.
    ApplShell* standalone(std::vector<std::string> args, ApplPeer** peerOut) {
        args.insert(args.begin(), "--standalone");
        ApplPeer* peer = startPeer(args);
        *peerOut = peer;
        ApplShell* appl = waitShell(peer);
        if (appl != nullptr) pumpUntil([&] { return mapState(appl->shell()) == IsViewable; });
        return appl;
    }
    // One queued message, then "Change Notify"; waits until the queue is read.
    void change(ApplPeer* peer, const std::string& queueCommand) {
        // Counted before the command goes out, so the wait ends on the line of this message and
        // not on one logged by an earlier change.
        const int queued = linesStarting(peer, "queued");
        if (!queueCommand.empty()) {
            peer->command(queueCommand);
            ASSERT_TRUE(pumpUntil([&] { return linesStarting(peer, "queued") > queued; })) << queueCommand;
        }
        peer->command("change");
        // Waits for the whole queue to empty, so change() suits only messages the program takes;
        // one that stays queued would run into the timeout. With an empty queueCommand the count
        // can be 0 from the start, which is why the round trip below is needed too.
        ASSERT_TRUE(pumpUntil([&] { return queued_messages() == 0; }));
        // The notice itself: once it is handled, a round trip later.
        XSync(programDisplay, False);
        pumpPending();
        pumpPending();
    }
    // A failed msgctl gives -1 and not 0, so a queue that is gone never passes for an empty one.
    int queued_messages() const {
        msqid_ds state{};
        if (msgctl(queueId, IPC_STAT, &state) != 0) return -1;
        return static_cast<int>(state.msg_qnum);
    }
    // A box widget as the desk's strips make one for an application.
    Widget iconBox() {
        // The box needs a realized shell above it. A test that sets the box as icon widget sets it
        // back to null at its end, so the application shell does not keep a pointer to it.
        Widget top = XtVaAppCreateShell("strip", "Strip", topLevelShellWidgetClass, programDisplay, XtNwidth, 80,
                                        XtNheight, 80, nullptr);
        Widget box = XtVaCreateManagedWidget("icon", xzrBoxWidgetClass, top, XmNwidth, 80, XmNheight, 80, nullptr);
        XtRealizeWidget(top);
        return box;
    }
    // Building a std::string from a null pointer is undefined, and a fixed text for null also
    // keeps a missing value apart from an empty one.
    static std::string text(const char* s) { return s != nullptr ? s : "<null>"; }
    static Pixel pixelOf(Widget w, const char* name) {
        Pixel p = 0;
        XtVaGetValues(w, name, &p, nullptr);
        return p;
    }
};

// One step of a sequence: the command for the peer, then the full record expected after it,
// including the fields this step leaves alone.
struct IconChange {
    const char* what;
    std::string queue;
    bool withWidget;
    int type;
    const char* picture;
    const char* colour;
    const char* label;
    const char* labelColour;
    // On the widget: its picture resource ("fileName" or "bitmapFileName"), if any.
    const char* pictureResource;
};

// The record changes even while no icon widget is set, and the widget catches up at the next
// change: the label "Unseen" is queued in the first row without a widget and is expected on the
// box in the second, whose message does not name a label. In the last row 513 is 2 * 256 + 1, so
// its low byte gives type 1.
TEST_F(ChangeTest, IconChangesReachTheRecordAndTheIconWidget) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--icon", "start.xpm,green,Start,black,0"}, &peer);
    ASSERT_NE(nullptr, appl);
    Widget box = iconBox();
    // Applied one after the other: each row sees what the rows before left.
    const std::vector<IconChange> changes = {
        {"label while no icon widget is set", "queue 1:iconLabel=Unseen", false, 0, "start.xpm", "green", "Unseen",
         "black", nullptr},
        {"bitmap and picture", "queue 0:iconType=2 1:iconPicture=a.xbm", true, 2, "a.xbm", "green", "Unseen", "black",
         "bitmapFileName"},
        {"label and its colour", "queue 1:iconLabel=New%20Label 1:iconLabelColor=red", true, 2, "a.xbm", "green",
         "New Label", "red", "bitmapFileName"},
        {"coloured icon", "queue 0:iconType=1 1:iconColor=blue", true, 1, "a.xbm", "blue", "New Label", "red",
         nullptr},
        {"picture file", "queue 0:iconType=0 1:iconPicture=p.xpm", true, 0, "p.xpm", "blue", "New Label", "red",
         "fileName"},
        {"a type beyond the three", "queue 0:iconType=3", true, 3, "p.xpm", "blue", "New Label", "red", nullptr},
        {"the type's first byte", "queue 0:iconType=513", true, 1, "p.xpm", "blue", "New Label", "red", nullptr},
    };
    for (const IconChange& c : changes) {
        SCOPED_TRACE(c.what);
        appl->setIconWidget(c.withWidget ? box : nullptr);
        // No row uses type 99, so it serves as a marker: if it is still there after the change,
        // the widget was not written to. It is set again for each row, or the value of the row
        // before would hide a missing update.
        XtVaSetValues(box, "iconType", 99, nullptr);
        ASSERT_NO_FATAL_FAILURE(change(peer, c.queue));
        EXPECT_EQ(c.type, appl->icon.type);
        EXPECT_EQ(c.picture, text(appl->icon.picture));
        EXPECT_EQ(c.colour, text(appl->icon.colour));
        EXPECT_EQ(c.label, text(appl->icon.label));
        EXPECT_EQ(c.labelColour, text(appl->icon.labelColour));
        if (!c.withWidget) {
            EXPECT_EQ(99, intOf(box, "iconType")) << "nothing is drawn without an icon widget";
            continue;
        }
        EXPECT_EQ(c.type, intOf(box, "iconType"));
        EXPECT_EQ(c.label, boxLabel(box));
        // Both sides go through the same converter on the same widget, so the test compares pixels
        // without knowing the colour map.
        EXPECT_EQ(XzrConvertColor(box, c.labelColour), pixelOf(box, "labelColor"));
        if (c.pictureResource != nullptr) {
            EXPECT_EQ(c.picture, stringOf(box, c.pictureResource));
        }
        // The icon colour is checked on the widget just for the coloured type; for the other types
        // only the record is compared.
        if (c.type == applIconColour) {
            EXPECT_EQ(XzrConvertColor(box, c.colour), pixelOf(box, "iconColor"));
        }
    }
    appl->setIconWidget(nullptr);
}

// The holding shell ends at its old height, so a look at the final state could not tell a refresh
// from none. The test therefore reads the sizes the application's own window went through from the
// peer's log.
TEST_F(ChangeTest, ForceRefreshShrinksTheHoldingShellByOnePixelAndBack) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--size", "220x140"}, &peer);
    ASSERT_NE(nullptr, appl);
    ASSERT_NE(nullptr, appl->watchedShell);
    const int before = shortOf(appl->watchedShell, XtNheight);
    XWindowAttributes window{};
    XGetWindowAttributes(programDisplay, peer->window(), &window);
    // The application's window fills the container: it sees the holding
    // shell's pixel come and go.
    auto heights = [&] {
        std::vector<int> seen;
        for (const std::string& line : peer->lines()) {
            int x = 0, y = 0, w = 0, h = 0, synthetic = 0;
            // Synthetic events are left out because a client can send them without any resize;
            // they would add heights that are no part of the shrink and the growth. Lines of
            // another form fail the five-value match.
            if (sscanf(line.c_str(), "configure x=%d y=%d w=%d h=%d synthetic=%d", &x, &y, &w, &h, &synthetic) == 5 &&
                synthetic == 0)
                seen.push_back(h);
        }
        return seen;
    };
    // Configure events from the creation are already in the log, so the test waits for two more
    // than there were.
    const size_t seenBefore = heights().size();
    ASSERT_NO_FATAL_FAILURE(change(peer, "queue 0:forceRefresh=1"));
    EXPECT_TRUE(pumpUntil([&] { return heights().size() >= seenBefore + 2; }));
    const std::vector<int> seen = heights();
    ASSERT_GE(seen.size(), seenBefore + 2);
    // The last two heights are the step down and the step back: 139 and then 140 for a window 140
    // high. The height comes from the server and not from the --size option, as the layout may
    // have changed it.
    EXPECT_EQ(window.height - 1, seen[seen.size() - 2]);
    EXPECT_EQ(window.height, seen.back());
    EXPECT_EQ(before, shortOf(appl->watchedShell, XtNheight));
}

// The peer holds back its announcement until its process is registered for the main window,
// because the record has to be there when the shell is built and its place is chosen. The caption
// follows the title and not the icon name, so the message carries both with different texts.
TEST_F(ChangeTest, ATitleReachesTheCaptionOfAnEmbeddedWindow) {
    ApplPeer* peer = startPeer({"--no-announce", "--title", "Before"});
    ds->registerProcess(peer->pid(), ds->mainWindow(), 0, 0);
    peer->command("announce");
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    ASSERT_TRUE(appl->isEmbedded());
    EXPECT_EQ("Before", boxLabel(appl->box));
    ASSERT_NO_FATAL_FAILURE(change(peer, "queue 1:title=Renamed 1:iconName=Short"));
    EXPECT_EQ("Renamed", stringOf(appl->shell(), XtNtitle));
    EXPECT_EQ("Short", stringOf(appl->shell(), XtNiconName));
    EXPECT_EQ("Renamed", boxLabel(appl->box));
}

// Covers two ways to get nothing: a notice with an empty queue, and a message whose count word is
// 0 although two entries follow it. The second has to be removed from the queue, or it would be
// the one read at the next change.
TEST_F(ChangeTest, NoMessageOrACountOfZeroChangesNothing) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--title", "Same", "--icon", ",,Same,,1"}, &peer);
    ASSERT_NE(nullptr, appl);
    Widget box = iconBox();
    appl->setIconWidget(box);
    // If the program redrew the icon from the unchanged record, the type would become 1 and the
    // marker would be gone.
    XtVaSetValues(box, "iconType", 99, nullptr);
    for (const char* queue : {"", "queue-raw 0 1:title=Other 0:iconType=2"}) {
        SCOPED_TRACE(*queue ? queue : "no message");
        ASSERT_NO_FATAL_FAILURE(change(peer, queue));
        EXPECT_EQ("Same", stringOf(appl->shell(), XtNtitle));
        EXPECT_EQ(applIconColour, appl->icon.type);
        EXPECT_EQ(99, intOf(box, "iconType")) << "the icon is not touched";
        EXPECT_EQ(0, queued_messages()) << "the message was taken all the same";
    }
    appl->setIconWidget(nullptr);
}

// A null title stands for 52 letters v, the text that fills the value field to its last byte and
// leaves no room for a NUL.
struct BadMessage {
    const char* what;
    std::string entries;  // after "queue" (or "queue-raw COUNT")
    const char* title;    // the shell's title afterwards
    int iconX;            // the shell's iconX afterwards (-1: untouched)
};

// Each row comes both as the first message and as a change; the program has
// to survive it, take what is sound in it and nothing else. A callback, a
// translation table or a number used as a string would make Xt call or read
// through the peer's bytes, at once or when the shell goes.
const std::vector<BadMessage> kBadMessages = {
    {"count 25 is cut to the entries held", "queue-raw 25 1:title=Cut 0:iconX=77", "Cut", 77},
    {"count beyond the text", "queue-raw 5 1:title=Short", "Short", -1},
    {"string value without NUL", "queue 1:title=" + std::string(52, 'v'), nullptr, -1},
    {"name without NUL", "queue 1:" + std::string("title") + std::string(27, 'T') + "=Lost 1:title=Kept", "Kept", -1},
    {"unknown kind", "queue 7:title=Seven 2:iconX=5 0:iconX=12", "Own", 12},
    {"callbacks and other non-values",
     "queue 0:destroyCallback=4660 0:popupCallback=4660 1:translations=%23override 0:geometry=5 0:argc=99 "
     "0:width=0 0:title=5 1:iconX=4 1:children=x 0:numChildren=3 0:colormap=1 0:screen=8 0:iconWindow=1",
     "Own", -1},
};

// Each row gets a peer and a shell of its own, and the message is in the queue before the
// announcement, so it is read while the shell is being built. In the row of unknown kinds, for
// example, the entries of kind 7 and 2 are dropped, the title stays "Own", and the entry of kind 0
// still sets iconX to 12.
TEST_F(ChangeTest, BadMessagesAtCreationTakeOnlyWhatIsSound) {
    for (const BadMessage& m : kBadMessages) {
        SCOPED_TRACE(m.what);
        ApplPeer* peer = startPeer({"--standalone", "--no-announce", "--title", "Own", "--size", "150x90"});
        const int queued = linesStarting(peer, "queued");
        peer->command(m.entries);
        ASSERT_TRUE(pumpUntil([&] { return linesStarting(peer, "queued") > queued; })) << peer->lines().back();
        peer->command("announce");
        ApplShell* appl = waitShell(peer);
        ASSERT_NE(nullptr, appl);
        const std::string title = m.title != nullptr ? m.title : std::string(52, 'v');
        EXPECT_EQ(title, stringOf(appl->shell(), XtNtitle));
        // For -1 nothing is compared, as a new shell's own iconX is not set by this test. The test
        // on changes covers these rows, since it gives iconX a known value first.
        if (m.iconX >= 0) {
            EXPECT_EQ(m.iconX, intOf(appl->shell(), XtNiconX));
        }
        // One row sends a width of 0; the shell has to keep the 150 of the window.
        EXPECT_EQ(150, shortOf(appl->shell(), XtNwidth));
        EXPECT_TRUE(pumpUntil([&] { return mapState(appl->shell()) == IsViewable; }));
        // The shell goes as the window does: no peer value is called then.
        peer->command("destroy");
        EXPECT_TRUE(pumpUntil([&] { return ds->findApplShell(peer->window()) == nullptr; }));
    }
}

// The same rows run against one living shell, which takes them one after the other.
TEST_F(ChangeTest, BadMessagesOnChangeTakeOnlyWhatIsSound) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--title", "Own", "--size", "150x90"}, &peer);
    ASSERT_NE(nullptr, appl);
    for (const BadMessage& m : kBadMessages) {
        SCOPED_TRACE(m.what);
        // Puts title and iconX back to known values before each row. Without it the 77 of the
        // first row would still be there in the second, and an iconX left alone could not be told
        // from one wrongly taken.
        ASSERT_NO_FATAL_FAILURE(change(peer, "queue 1:title=Own 0:iconX=1"));
        ASSERT_NO_FATAL_FAILURE(change(peer, m.entries));
        const std::string title = m.title != nullptr ? m.title : std::string(52, 'v');
        EXPECT_EQ(title, stringOf(appl->shell(), XtNtitle));
        // For a row marked -1 the 1 set just before must still be there.
        EXPECT_EQ(m.iconX >= 0 ? m.iconX : 1, intOf(appl->shell(), XtNiconX));
        EXPECT_EQ(150, shortOf(appl->shell(), XtNwidth));
    }
    // The shell goes after it has received every row, so anything kept from one of them would take
    // effect here.
    peer->command("destroy");
    EXPECT_TRUE(pumpUntil([&] { return ds->findApplShell(peer->window()) == nullptr; }));
}

// change() cannot be used here, as it waits for an empty queue and this message stays in it.
// msgrcv without MSG_NOERROR fails on a message larger than its buffer and leaves it queued, which
// is the result the counts of 1 and 2 show.
TEST_F(ChangeTest, AMessageLongerThanTheLimitStaysQueuedAndChangesNothing) {
    ApplPeer* peer = nullptr;
    ApplShell* appl = standalone({"--title", "Own"}, &peer);
    ASSERT_NE(nullptr, appl);
    // The message type is the peer's process id and the count word is 1. The entry itself is
    // sound; only the text size, 36 bytes over the limit, makes the message one the program does
    // not take.
    ASSERT_TRUE(sendRaw(peer->pid(), 1, {{applResourceString, "title", "Long", 0}}, kApplResourceTextSize + 36));
    changeNotify(peer->window(), peer->pid());
    pumpPending();
    EXPECT_EQ("Own", stringOf(appl->shell(), XtNtitle));
    EXPECT_EQ(1, queued_messages());
    // A sound one behind it is not reached either: the oldest comes first.
    ASSERT_TRUE(sendRaw(peer->pid(), 1, {{applResourceString, "title", "Sound", 0}}));
    changeNotify(peer->window(), peer->pid());
    EXPECT_EQ("Own", stringOf(appl->shell(), XtNtitle));
    EXPECT_EQ(2, queued_messages());
}

// Describes the icon property and the text properties it names separately, so that a row can
// damage one and leave the others whole.
struct IconShape {
    const char* what;
    int atoms;          // how many of the five atoms the icon property holds
    Atom type;          // of the icon property
    int format;         // of the icon property
    bool texts[5];      // which text properties exist
    std::string typeBytes;
    const char* picture;
    const char* label;
    const char* labelColour;
    int iconType;
};

// No peer runs here: the test writes the properties itself, since some of these shapes are ones a
// proper application would not produce. A missing value must read as null and a missing or short
// type as the coloured icon. With three atoms, for example, the picture and the label are found,
// but the label colour is null and the type falls back, as the fourth and fifth atoms are absent.
TEST_F(ChangeTest, IconPropertiesOfOddShapesGiveNoValueForWhatIsMissing) {
    const std::vector<IconShape> shapes = {
        {"three atoms", 3, XA_ATOM, 32, {true, true, true, true, true}, std::string("\0\0\0\2", 4), "pic", "Lab",
         "<null>", applIconColour},
        {"not of type ATOM", 5, XA_INTEGER, 32, {true, true, true, true, true}, std::string("\0\0\0\2", 4), "<null>",
         "<null>", "<null>", applIconColour},
        {"atoms as bytes", 5, XA_ATOM, 8, {true, true, true, true, true}, std::string("\0\0\0\2", 4), "<null>",
         "<null>", "<null>", applIconColour},
        {"label property missing", 5, XA_ATOM, 32, {true, true, false, true, true}, std::string("\0\0\0\2", 4),
         "pic", "<null>", "lc", 2},
        {"type of two bytes", 5, XA_ATOM, 32, {true, true, true, true, true}, std::string("\0\2", 2), "pic", "Lab",
         "lc", applIconColour},
        {"type property missing", 5, XA_ATOM, 32, {true, true, true, true, false}, "", "pic", "Lab", "lc",
         applIconColour},
        {"a NUL inside the label", 5, XA_ATOM, 32, {true, true, true, true, true}, std::string("\0\0\0\0", 4), "pic",
         "Lab", "lc", applIconPicture},
    };
    Display* d = display();
    for (const IconShape& s : shapes) {
        SCOPED_TRACE(s.what);
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
        const char* names[5] = {"oddPicture", "oddColour", "oddLabel", "oddLabelColour", "oddType"};
        // The label is picked by the row's name, so that name must stay the same in both places.
        // The explicit length 7 keeps the bytes behind the NUL, which a plain literal would lose;
        // the label read must end at "Lab".
        const std::string values[4] = {"pic", "red",
                                       std::string(s.what) == "a NUL inside the label" ? std::string("Lab\0hid", 7)
                                                                                         : std::string("Lab"),
                                       "lc"};
        // Xlib takes format 32 data as an array of long, also where a long has 64 bits, so an
        // array of 32-bit values would be misread.
        long atoms[5];
        for (int i = 0; i < 5; ++i) {
            // The atom is made even when its property is left out, so the icon property then names
            // an atom for which the window has nothing.
            atoms[i] = static_cast<long>(XInternAtom(d, names[i], False));
            if (!s.texts[i]) continue;
            const std::string& v = i < 4 ? values[i] : s.typeBytes;
            XChangeProperty(d, w, static_cast<Atom>(atoms[i]), XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()));
        }
        const Atom iconProperty = XInternAtom(d, "xzrIconProperty", False);
        if (s.format == 32) {
            XChangeProperty(d, w, iconProperty, s.type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms),
                            s.atoms);
        } else {
            XChangeProperty(d, w, iconProperty, s.type, 8, PropModeReplace, reinterpret_cast<unsigned char*>(atoms),
                            s.atoms * 4);
        }
        // The server must have handled the requests before the shell below reads the window.
        XSync(d, False);
        // The constructor is called directly, without a notice, because it alone reads the
        // properties.
        auto* appl = new ApplShell(ds, 4711, w);
        EXPECT_EQ(s.picture, text(appl->icon.picture));
        EXPECT_EQ(s.label, text(appl->icon.label));
        EXPECT_EQ(s.labelColour, text(appl->icon.labelColour));
        EXPECT_EQ(s.iconType, appl->icon.type);
        EXPECT_EQ(nullptr, appl->title) << "no title property";
        delete appl;
        // Deleting the shell must also take it off the display shell's list. The window still
        // exists here, so the entry cannot have gone because of a destroyed window.
        EXPECT_EQ(nullptr, ds->findApplShell(w));
        XDestroyWindow(d, w);
    }
}

}  // namespace
