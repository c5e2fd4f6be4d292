/*
 * Shows the global settings in a form and changes the security level through a second dialog.
 * context_ is the working copy of the settings: the toggles write to it, the audit part works on
 * it through a pointer, and applyLevel hands it to saveSettings. A level change runs in a fixed
 * order: take the update lock, let the user choose, save, refresh and unlock, then tell the owner
 * through levelChanged. What happens on the way is gathered as lines and shown in the audit part's
 * message area. The shown level and test mode id are also state, since the level dialog starts
 * from them and compares with them.
 */
#include "GlobalSettings.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <ctime>

#include "ButtonRow.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "SettingsSteps.h"
#include "TestModeId.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }

Widget label(Widget parent, const char* name, const std::string& text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return w;
}

// The label copies the string, so it is freed at once, as in the helpers around it.
void setLabel(Widget w, const std::string& text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget toggle(Widget parent, const char* name, const char* caption, bool set) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(caption));
    Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, XmNset,
                                       set ? True : False, nullptr);
    XmStringFree(s);
    return w;
}

// The numbers count in the parent's fraction base, 100 in the forms used here: 0, 50, 0, 35 is the
// upper half of the height and the left 35 percent of the width. Since all four sides are tied,
// the widget's own size no longer matters.
void positions(Widget w, int top, int bottom, int left, int right) {
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, top, XmNbottomAttachment,
                  XmATTACH_POSITION, XmNbottomPosition, bottom, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
}

// Under the widget above (the form's top when none), at its own height,
// between those positions of the form's width.
void below(Widget w, Widget above, int offset, int left = 2, int right = 98) {
    XtVaSetValues(w, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNtopOffset,
                  offset, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, right, nullptr);
}

// User "abc" and host "h1" give "abc@h1"; with neither stored the result is "@", not an empty
// text.
std::string testIdOf(const Settings& c) { return c.testId + "@" + c.testHost; }

}  // namespace

GlobalSettings::GlobalSettings(Widget parent, Hooks hooks) : UIComponent("GSettingsEUI"), hooks_(std::move(hooks)) {
    int status = 0;
    // Read before any widget is made, because the fields and toggles take their first values from
    // context_. The status is kept for the opening lines at the end.
    context_ = readSettings(&status);
    // As tall as what it holds: the frames stand one under the other at
    // their own heights, so that the form with its title bar fits a
    // 1024x768 screen with its button row in view (shared out by fractions
    // of a fixed height, the smallest rows took 910 pixels).
    dialog_ = makeFormDialog(parent, "glSettings", msg(98, "Global Settings"), 630, 0);
    _w = dialog_;
    InstallDestroyHandler();
    // Closed from its frame, it goes as its Cancel has it go: a form
    // merely unmapped would stay the open one, and the menu could not
    // open it again.
    XtVaSetValues(XtParent(dialog_), XmNdeleteResponse, XmDESTROY, nullptr);
    // On the shell, whose destroy callbacks Xt runs after those of the widgets inside it; the
    // owner hears of the closing last.
    XtAddCallback(XtParent(dialog_), XmNdestroyCallback, onShellDestroyed, this);

    Widget display = XtVaCreateManagedWidget("displayOnly", xmFormWidgetClass, dialog_, XmNfractionBase, 100,
                                             XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment,
                                             XmATTACH_POSITION, XmNleftPosition, 25, XmNrightAttachment,
                                             XmATTACH_FORM, XmNbottomAttachment, XmATTACH_POSITION,
                                             XmNbottomPosition, 5, nullptr);
    positions(label(display, "label_servername", msg(99, "Security Server Name:")), 0, 50, 0, 35);
    positions(label(display, "field_servername", context_.serverName), 0, 50, 35, 100);
    positions(label(display, "label_lastupdate", msg(100, "Last Time Updated:")), 50, 100, 0, 35);
    lastUpdate_ = label(display, "field_lastupdate", "");
    positions(lastUpdate_, 50, 100, 35, 100);
    // Needs the label made just above, and is used again after a save.
    showLastUpdate(context_.lastUpdate);
    Widget separator = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, dialog_, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, display, XmNtopOffset, 15,
                                               XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                               nullptr);

    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, dialog_, nullptr);
    below(frame1, separator, 10);
    Widget form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, frame1, XmNfractionBase, 100, nullptr);
    level_.reset(new LabeledField(form1, "LT_secLevel", msg(101, "Security Level:"), 30, 0, true));
    positions(level_->widget(), 2, 45, 1, 84);
    // The field holds the level's name, and the level dialog turns it back into a number with
    // levelOfName. Only text from nameOfLevel may go in here.
    level_->setValue(nameOfLevel(context_.level));
    XmString ch = XmStringCreateLocalized(const_cast<char*>(msg(63, "Change...")));
    Widget change = XtVaCreateManagedWidget("changeButton", xmPushButtonWidgetClass, form1, XmNlabelString, ch,
                                            XmNnavigationType, XmTAB_GROUP, nullptr);
    XmStringFree(ch);
    positions(change, 2, 45, 85, 99);
    testId_.reset(new LabeledField(form1, "LT_testMachineId", msg(102, "Test Mode Id:"), 30, 0, true));
    positions(testId_->widget(), 50, 95, 1, 99);
    testId_->setValue(testIdOf(context_));

    Widget frame2 = XtVaCreateManagedWidget("frame2", xmFrameWidgetClass, dialog_, nullptr);
    below(frame2, frame1, 10);
    // The second frame is tied to the bottom as well, so it takes the height that the first one
    // leaves.
    XtVaSetValues(frame2, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, frame2, XmNfractionBase, 100, nullptr);
    distribToggle_ = toggle(form2, "isDistribToggle", msg(103, "Is Distribution Server"),
                            context_.distribution);
    below(distribToggle_, nullptr, 2, 35, 95);
    Widget sep3 = XtVaCreateManagedWidget("sepFrame3", xmSeparatorWidgetClass, form2, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, distribToggle_, XmNtopOffset, 2,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    promptToggle_ = toggle(form2, "promptLoginToggle", msg(104, "Prompt for Login"),
                           context_.promptForLogin);
    below(promptToggle_, sep3, 2, 35, 95);
    // Where the login prompt does not apply, the toggle still shows the stored value but cannot be
    // changed, so context_ keeps it as it was read.
    if (!loginPromptApplies()) XtSetSensitive(promptToggle_, False);
    Widget sep2 = XtVaCreateManagedWidget("sepFrame2", xmSeparatorWidgetClass, form2, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, promptToggle_, XmNtopOffset, 2,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    AuditConfig::Hooks audit;
    audit.level = hooks_.level;
    audit.distribution = hooks_.distribution;
    // The audit part can ask for the whole form to close. Once the shell is being destroyed
    // closing_ is set, and the request is dropped instead of closing a dialog that is already
    // going.
    audit.close = [this] {
        if (!closing_) closeDialog(dialog_);
    };
    // Gets the address of context_, not a copy, so both sides work on the same settings and this
    // object must outlive the audit part's use of them.
    audit_.reset(new AuditConfig(form2, "audConfForm", &context_, true, audit));
    XtVaSetValues(audit_->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep2, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    audit_->fill();
    // Lines can only be shown once audit_ exists, so the opening ones wait until here. Without a
    // level hook they are made for 23, the level that the dialog below offers as OFF.
    append(openingLines(hooks_.level ? hooks_.level() : 23, status == 0));

    XtAddCallback(change, XmNactivateCallback, onChange, this);
    XtAddCallback(distribToggle_, XmNvalueChangedCallback, onToggle, this);
    XtAddCallback(promptToggle_, XmNvalueChangedCallback, onToggle, this);
    XtManageChild(dialog_);
    // Up at the size it came with: a label or message changed later asks
    // the form to lay itself out again, which took another, taller shape.
    XtVaSetValues(dialog_, XmNresizePolicy, XmRESIZE_NONE, nullptr);
}

GlobalSettings::~GlobalSettings() = default;

// Needs audit_, which the constructor sets before its first call.
void GlobalSettings::append(const Lines& lines) {
    for (const std::string& l : lines) audit_->append(l);
}

// A time of 0 or less, or one that cannot be converted, leaves the field blank. Otherwise it shows
// local time in the form the locale gives for %c.
void GlobalSettings::showLastUpdate(time_t t) {
    char buf[256] = "";
    struct tm tm;
    if (t > 0 && localtime_r(&t, &tm)) strftime(buf, sizeof buf, "%c", &tm);
    setLabel(lastUpdate_, buf);
}

// One callback serves both toggles and tells them apart by the widget. It changes only context_
// and saves nothing itself; a later save in applyLevel is handed the whole of context_, this
// change included.
void GlobalSettings::onToggle(Widget w, XtPointer self, XtPointer) {
    auto* g = static_cast<GlobalSettings*>(self);
    const int set = XmToggleButtonGetState(w) ? 1 : 0;
    if (w == g->distribToggle_) g->context_.distribution = set != 0;
    else g->context_.promptForLogin = set != 0;
}

void GlobalSettings::onChange(Widget, XtPointer self, XtPointer) { static_cast<GlobalSettings*>(self)->openLevelDialog(); }

void GlobalSettings::openLevelDialog() {
    // One the window manager closed is still there, hidden.
    closeLevelDialog();
    Lines lines;
    // The lock comes before the dialog, so that a level is only chosen while the update is
    // reserved for this user. The lines are shown in either case, as they are all the user sees
    // when the lock is refused.
    const bool locked = lockForLevel(lines);
    append(lines);
    if (!locked) return;
    levelDialog_ = makeFormDialog(dialog_, "secLevelDialogForm", msg(105, "Security Level: Change"), 400, 210);
    Widget radio = XtVaCreateManagedWidget("selLevelRowColumn", xmRowColumnWidgetClass, levelDialog_,
                                           XmNradioBehavior, True, XmNtopAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 100, XmNbottomAttachment,
                                           XmATTACH_POSITION, XmNbottomPosition, 40, nullptr);
    const char* names[3] = {msg(19, "ON"), msg(20, "OFF"), msg(21, "TESTMODE")};
    // Starts from the level on show in the form: 22 sets toggle 0 (ON), 24 sets toggle 2
    // (TESTMODE), and any other value sets toggle 1 (OFF). applyLevel maps the toggles back the
    // same way, so the two have to change together.
    const int current = levelOfName(level_->value());
    const int which = current == 22 ? 0 : current == 24 ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "tb" + std::to_string(i);
        XmString s = XmStringCreateLocalized(const_cast<char*>(names[i]));
        levelToggles_[i] = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, radio, XmNlabelString,
                                                   s, XmNindicatorType, XmONE_OF_MANY, XmNset,
                                                   i == which ? True : False, nullptr);
        XmStringFree(s);
    }
    testIdAux_.reset(new LabeledField(levelDialog_, "testmachineIdAux", msg(106, "Test Mode ID:"), 30, 255));
    XtVaSetValues(testIdAux_->widget(), XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 42,
                  XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 59, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // Starts with the id now shown, so an Apply without any edit compares equal and saves nothing.
    testIdAux_->setValue(testId_->value());
    Widget buttons = XtVaCreateManagedWidget("buttons", xmFormWidgetClass, levelDialog_, XmNfractionBase, 100,
                                             XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 60,
                                             XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The order of the specs fixes the indices used below: Apply 0, Cancel 1, Help 2.
    const std::vector<Widget> row = makeButtonRow(
        buttons, {{"Apply", msg(107, "Apply")}, {"Cancel", msg(3, "Cancel")}, {"Help", msg(10, "Help")}});
    XtAddCallback(row[0], XmNactivateCallback, onLevelApply, this);
    XtAddCallback(row[1], XmNactivateCallback, onLevelCancel, this);
    XtAddCallback(row[2], XmNactivateCallback, help_CB, const_cast<char*>("security/options/gSetting/chglevel"));
    // Closed by the window manager, or destroyed with its form, it lets the
    // lock go (nothing else: the form may be on its way out).
    XtAddCallback(levelDialog_, XmNunmapCallback, [](Widget, XtPointer, XtPointer) { releaseUpdateLock(); }, nullptr);
    XtAddCallback(levelDialog_, XmNdestroyCallback, [](Widget, XtPointer, XtPointer) { releaseUpdateLock(); }, nullptr);
    XtManageChild(levelDialog_);
}

// May be called with no dialog open, and then does nothing. The pointer is cleared before the
// dialog is closed, so a second call finds it gone, and the field object is dropped while the
// widget it was built in still exists.
void GlobalSettings::closeLevelDialog() {
    if (!levelDialog_) return;
    Widget d = levelDialog_;
    levelDialog_ = nullptr;
    testIdAux_.reset();
    closeDialog(d);
}

// Unlocks here, and not just through the dialog's unmap callback, because this way the unlocking
// can add its lines to the message area.
void GlobalSettings::onLevelCancel(Widget, XtPointer self, XtPointer) {
    auto* g = static_cast<GlobalSettings*>(self);
    Lines lines;
    unlock(lines);
    lines.push_back("---");
    g->append(lines);
    g->closeLevelDialog();
}

void GlobalSettings::onLevelApply(Widget, XtPointer self, XtPointer) { static_cast<GlobalSettings*>(self)->applyLevel(); }

// Compares the choice with what the form shows, then checks the test mode id, saves and reports.
// The paths through it that get past the warning check let the lock go, whether or not something
// was saved.
void GlobalSettings::applyLevel() {
    // While the restart warning is up the level dialog stays open under it; another Apply is
    // ignored until the warning is answered.
    if (warningUp_) return;
    // OFF stands if no toggle is set; otherwise toggle 0 gives 22, 1 gives 23 and 2 gives 24.
    std::string newLevel = nameOfLevel(23);
    for (int i = 0; i < 3; ++i)
        if (XmToggleButtonGetState(levelToggles_[i])) newLevel = nameOfLevel(i == 0 ? 22 : i == 2 ? 24 : 23);
    std::string newId = testIdAux_->value();
    if (newId.size() > 255) newId.resize(255);
    const std::string oldLevel = level_->value(), oldId = testId_->value();
    Lines lines;
    // Both the level and the id must be the same; a new id alone is a change and is saved.
    if (newLevel == oldLevel && newId == oldId) {
        lines.insert(lines.end(), {msg(24, "MESSAGE:"), msg(42, "Values not changed,"),
                                   msg(41, "No changes are made to sec.conf file")});
        unlock(lines);
        lines.push_back("---");
        append(lines);
        closeLevelDialog();
        return;
    }
    const int code = levelOfName(newLevel);
    if (code == 22) {
        // Set before the warning is shown, because the end of this function reads it: the level
        // dialog is the warning's parent and has to stay until the answer, whose handler closes
        // it.
        warningUp_ = true;
        showMessage(levelDialog_, "warningDialog", XmDIALOG_WARNING, msg(109, "Warning!"),
                    msg(240, "You must restart zrsecd in order to use\nany Administration function."), [this] {
                        warningUp_ = false;
                        closeLevelDialog();
                    });
    } else if (code == 23) {
        // Going from ON to OFF calls queryOff in any case; coming from another level, only when
        // the session's login is the stored test mode user. This has to come before the save steps
        // below, which may replace context_.testId.
        if (oldLevel == nameOfLevel(22) && hooks_.queryOff) hooks_.queryOff();
        else if (hooks_.queryOff && !sessionLogin().empty() && sessionLogin() == context_.testId)
            hooks_.queryOff();
    }
    bool save = false;
    // ON and OFF do not need a test mode id, so an empty one is accepted and clears the stored
    // user and host. TESTMODE with an empty id goes on to the check below.
    if (newId.empty() && code != 24) {
        level_->setValue(newLevel);
        testId_->setValue("");
        context_.level = code;
        context_.testHost.clear();
        context_.testId.clear();
        save = true;
    } else {
        std::string id = newId;
        // The check works on id, a copy of what was typed, and it is this copy that is shown and
        // taken apart afterwards. officialHostName is handed in for it to look up the host.
        switch (completeTestModeId(id, officialHostName)) {
            case TestModeId::Completed: {
                level_->setValue(newLevel);
                testId_->setValue(id);
                context_.level = code;
                // Host and user each end at a blank. For "abc@h1 x" the @ is at 3 and the blank at
                // 6, so the host is the 2 characters from 4, "h1", and the user is "abc". Without
                // a blank the host runs to the end of the text.
                const size_t at = id.find('@');
                if (at != std::string::npos) {
                    const std::string host = id.substr(at + 1, id.find(' ', at + 1) - (at + 1));
                    const std::string user = id.substr(0, std::min(at, id.find(' ')));
                    // A missing part keeps what was stored ("@" alone keeps both).
                    if (!host.empty()) context_.testHost = host;
                    if (!user.empty()) context_.testId = user;
                }
                save = true;
                break;
            }
            // Here and for a bad host save stays false: the fields and context_ keep their old
            // values, and the lines tell the user why.
            case TestModeId::Empty:
                lines.insert(lines.end(), {msg(29, "To set Security Level to TESTMODE, "),
                                           msg(30, "it is necessary to specify a TestMode ID."),
                                           msg(39, "ERROR: File sec.conf cannot be saved."), "---"});
                break;
            case TestModeId::BadHost:
                lines.insert(lines.end(), {msg(29, "To set Security Level to TESTMODE, "),
                                           msg(31, "it is necessary to specify a valid TestMode hostname."),
                                           msg(39, "ERROR: File sec.conf cannot be saved."), "---"});
                break;
        }
    }
    // saveSettings adds its own lines to those gathered so far, and is not called when the id was
    // refused.
    if (save && saveSettings(context_, lines)) {
        // The daemon set the time of the update; show its copy.
        showLastUpdate(readSettings().lastUpdate);
    }
    // Outside the condition above, so that the lock is let go after a refused id or a failed save
    // too.
    refreshAndUnlock(lines);
    // The library's own copy follows what the daemon now holds.
    reloadLibrarySettings();
    // The owner gets the level that daemonLevel reports after the refresh, not the one chosen, and
    // is told even when nothing was saved.
    const int now = daemonLevel();
    if (hooks_.levelChanged) hooks_.levelChanged(now);
    lines.push_back("---");
    append(lines);
    // With the warning up, its answer closes the dialog instead.
    if (!warningUp_) closeLevelDialog();
}

void GlobalSettings::onShellDestroyed(Widget, XtPointer self, XtPointer) {
    auto* g = static_cast<GlobalSettings*>(self);
    // Comes before closed, so that a close request from the audit part during the teardown finds
    // it set.
    g->closing_ = true;
    // Copied out of hooks_, since the owner may delete this object during the call; g is not used
    // after it.
    std::function<void()> closed = g->hooks_.closed;
    if (closed) closed();
}

}  // namespace zrsadmin
