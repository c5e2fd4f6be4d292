// An audit viewer: the daemon's audit log, or another file of audit records,
// shown as text. It reads in slices from the event loop, so the window (and
// the other viewers) keep answering while a long file comes in; New Updates
// shows only what was appended since. The records that pass the criteria
// can be saved as a new audit file and the text printed through a command.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>

#include "AuditConfig.h"
#include "AuditFeed.h"
#include "LabeledField.h"
#include "SettingsSteps.h"

#include "UIComponent.h"

namespace zrsadmin {

class AuditViewer : public UIComponent {
public:
    struct Hooks {
        std::function<int()> level;
        std::function<void(AuditViewer*)> closed;   // the viewer's window went; its owner deletes it
    };
    // number counts from 0; the title shows number + 1.
    AuditViewer(Widget parent, int number, Hooks hooks);
    ~AuditViewer();
    AuditViewer(const AuditViewer&) = delete;
    AuditViewer& operator=(const AuditViewer&) = delete;

    Widget dialog() const { return dialog_; }
    void setConfigSensitive(bool on);
    int number() const { return number_; }
    // Whether a reading or a saving is still under way.
    bool busy() const { return work_ != 0; }

    // The menu's actions.
    void openFile(const std::string& path, bool fromOffset);
    void refresh();
    void update();
    void saveTo(const std::string& path);
    void print(const std::string& command, const std::string& title);
    std::string text() const;

private:
    void buildMenus(Widget bar);
    void warn(const std::string& text);
    void showFileName(const std::string& path);
    void stopReading();
    std::string settingsLog() const;
    void fileDialog(bool save);
    void criteriaDialog();
    void printDialog();
    void configDialog();
    bool step();

    static Boolean onWork(XtPointer self);
    static void onOpen(Widget, XtPointer self, XtPointer);
    static void onSaveAs(Widget, XtPointer self, XtPointer);
    static void onPrint(Widget, XtPointer self, XtPointer);
    static void onRefresh(Widget, XtPointer self, XtPointer);
    static void onUpdate(Widget, XtPointer self, XtPointer);
    static void onExit(Widget, XtPointer self, XtPointer);
    static void onCriteriaToggled(Widget, XtPointer self, XtPointer);
    static void onSetCriteria(Widget, XtPointer self, XtPointer);
    static void onConfig(Widget, XtPointer self, XtPointer);
    static void onFileChosen(Widget, XtPointer self, XtPointer);
    static void onDialogCancel(Widget, XtPointer, XtPointer);
    static void onCriteriaApply(Widget, XtPointer self, XtPointer);
    static void onPrintOk(Widget, XtPointer self, XtPointer);
    static void onUnmapped(Widget, XtPointer self, XtPointer);

    int number_;
    Hooks hooks_;
    Settings settings_;
    std::unique_ptr<AuditConfig> config_;
    Widget configShell_ = nullptr;
    Widget dialog_ = nullptr, main_ = nullptr, text_ = nullptr, fileLabel_ = nullptr;
    Widget saveItem_ = nullptr, printItem_ = nullptr, byCriteria_ = nullptr, setCriteria_ = nullptr,
           configItem_ = nullptr;
    Widget fileBox_ = nullptr;
    bool fileBoxSaves_ = false;
    Widget criteria_ = nullptr;
    Widget criteriaToggles_[3] = {};
    std::unique_ptr<LabeledField> search_, systemId_, userAtHost_, command_, title_;
    Widget printForm_ = nullptr;

    AuditFeed feed_;
    AuditCriteria criteria;
    XtWorkProcId work_ = 0;
    int saveFd_ = -1;
    double insertNsPerChar_ = 5;   // what the text's last insertion cost
    std::string slice_;            // a pass's text, its room kept while a file comes in
};

}  // namespace zrsadmin
