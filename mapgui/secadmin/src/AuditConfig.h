// The audit configuration: what the security daemon audits and how it keeps
// its files, shown from a context and applied through the daemon. It is the
// lower half of Global Settings, whose Apply and Cancel it provides, and a
// dialog of its own from an audit viewer.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>

#include "LabeledField.h"

#include "UIComponent.h"

namespace zrsadmin {

struct Settings;

// The category toggles "tb0" (configuration changes, 4), "tb1" (function
// access, 8) and "tb2" (login/logoff, 1) with their caption, in a form of
// the parent; the toggles go into toggles.
Widget makeAuditCategories(Widget parent, Widget toggles[3]);
// The mask of the toggles set; all three are ALL (-1).
int categoriesMask(Widget toggles[3]);
void setCategories(Widget toggles[3], int mask);

class AuditConfig : public UIComponent {
public:
    struct Hooks {
        std::function<int()> level;           // the daemon's last known level
        std::function<void()> close;          // Cancel, and an Apply that went through
        std::function<void(bool)> distribution;  // the flag as saved
    };
    AuditConfig(Widget parent, const char* name, Settings* settings, bool embedded, Hooks hooks);
    AuditConfig(const AuditConfig&) = delete;
    AuditConfig& operator=(const AuditConfig&) = delete;

    Widget widget() const { return form_; }
    // The fields from the context.
    void fill();
    void append(const std::string& line);
    std::string messages() const;
    void apply();

private:
    static void onApply(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);

    Widget form_;
    Widget toggles_[3];
    std::unique_ptr<LabeledField> logFile_, numberFiles_, maxFileSize_, tempDir_;
    Widget messages_;
    Settings* context_;
    Hooks hooks_;
};

}  // namespace zrsadmin
