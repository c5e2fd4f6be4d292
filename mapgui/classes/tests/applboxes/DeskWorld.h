// What the strip tests share: a control desk (its recording fake, scripted to
// take its column and park and to pass the application operations on to
// them as a desk does), applications (recording fakes whose icon record,
// visibility and drop answers the test scripts), the display shell real but
// without windows of its own, and a second top-level shell with a window of
// kind 4 that records what is dropped on it.
#pragma once

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/Shell.h"

namespace applboxes {

// The icon an application's iconInfo answers.
struct IconLook {
    std::string label = "appl";
    Pixel labelPixel = 0;
    unsigned char type = applIconColour;
    Pixel iconPixel = 0;
    std::string picture;
};

// A main window stand-in: a form in its own top-level shell; drops on it are
// recorded with what the dropped column says it carries.
class DropTarget : public Relative {
public:
    DropTarget() : Relative(nullptr) { kind_ = kindMainWindow; }
    void getExtent(WindowExtent* out, Widget w) override;
    int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) override;

    struct Drop {
        ZrInterface* source;
        ApplShell* carried;  // the column's dropped application
        int x, y;
    };
    std::vector<Drop> drops;
};

class DeskTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new application (fake) with the icon it reports.
    ApplShell* application(const IconLook& icon = {});
    ApplShell* application(const std::string& label) {
        IconLook look;
        look.label = label;
        return application(look);
    }
    // A new application added to the column, or parked.
    ApplShell* inColumn(const std::string& label) {
        ApplShell* a = application(label);
        column->add(a);
        return a;
    }
    ApplShell* parked(const std::string& label) {
        ApplShell* a = application(label);
        park->park(a);
        return a;
    }
    // Deletes the column (and with it its applications) early.
    void deleteColumn();
    void deletePark();

    // The application's icon in a strip, or null.
    static Widget iconOf(ApplScrolledBox* strip, ApplShell* appl);
    static int pushButtonOf(Widget icon);
    static bool treatDragOf(Widget icon);
    // The labels of the strip's entries, in order.
    static std::vector<std::string> labels(ApplScrolledBox* strip);

    // Forgets the recorded calls; the scripting stays.
    void forgetCalls() {
        qzfake::clear();
        script();
    }
    // The last visibility an application was given (-1: none).
    int visibility(ApplShell* appl) const;
    // Recorded calls of a fake member on one object.
    static int callsOn(const std::string& name, const void* self);
    // The objects a fake member was called on, in call order.
    static std::vector<const void*> selves(const std::string& name);

    // A button-2 drag of the box from its centre to (x, y), the release sent
    // once the box holds the pointer (or, for a box that starts no drag,
    // after a while); pumps until done holds or the gesture is over.
    bool dragIcon(Widget icon, int x, int y, const std::function<bool()>& done);
    // The target shell's form centre in root coordinates.
    void targetCentre(int* x, int* y);

    EuiResources resources{};
    DisplayShell* ds = nullptr;
    ControlDesk* desk = nullptr;
    ApplCache* column = nullptr;
    ApplPark* park = nullptr;
    Widget deskForm = nullptr;

    Shell* targetShell = nullptr;
    DropTarget* target = nullptr;
    Widget targetForm = nullptr;

    // Per application: the icon it reports, the visibility it was given.
    std::map<const void*, IconLook> icons;
    std::map<const void*, bool> visible;
    // Where each application was detached to.
    std::map<const void*, WindowPosition> detachedTo;

private:
    void script();
    std::vector<ApplShell*> applications_;
};

}  // namespace applboxes
