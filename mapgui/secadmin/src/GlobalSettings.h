// The Global Settings form: the station's security level with its test-mode
// id, the distribution and login-prompt flags, and below them the audit
// configuration, whose Apply writes them all through the daemon. Changing
// the level locks the daemon first, so that nobody logs on meanwhile, and
// every way out of the level dialog unlocks it.
#pragma once

#include <X11/Intrinsic.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "AuditConfig.h"
#include "LabeledField.h"
#include "SettingsSteps.h"

#include "UIComponent.h"

namespace zrsadmin {

class GlobalSettings : public UIComponent {
public:
    struct Hooks {
        std::function<int()> level;               // the daemon's last known level
        std::function<void(int)> levelChanged;    // after a change of level, the daemon's new answer
        std::function<void()> queryOff;           // ON to OFF: both query controls insensitive
        std::function<void(bool)> distribution;   // the distribution flag as saved
        std::function<void()> closed;             // the form is gone; its owner may delete it
    };
    GlobalSettings(Widget parent, Hooks hooks);
    ~GlobalSettings();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    Widget dialog() const { return dialog_; }

private:
    void openLevelDialog();
    void applyLevel();
    void closeLevelDialog();
    void append(const Lines& lines);
    void showLastUpdate(time_t t);

    static void onChange(Widget, XtPointer self, XtPointer);
    static void onToggle(Widget, XtPointer self, XtPointer);
    static void onLevelApply(Widget, XtPointer self, XtPointer);
    static void onLevelCancel(Widget, XtPointer self, XtPointer);
    static void onShellDestroyed(Widget, XtPointer self, XtPointer);

    Hooks hooks_;
    Settings context_;
    Widget dialog_ = nullptr;
    Widget lastUpdate_ = nullptr;
    Widget distribToggle_ = nullptr, promptToggle_ = nullptr;
    std::unique_ptr<LabeledField> level_, testId_;
    std::unique_ptr<AuditConfig> audit_;
    Widget levelDialog_ = nullptr;
    Widget levelToggles_[3] = {};
    std::unique_ptr<LabeledField> testIdAux_;
    bool warningUp_ = false;
    bool closing_ = false;
};

}  // namespace zrsadmin
