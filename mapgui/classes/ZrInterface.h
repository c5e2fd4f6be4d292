// The window base class of the framework and the window tree every framework
// window lives in. Windows talk to each other only through ZrInterface's
// virtual slots; Relative keeps parent, children, widgets and kind.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

#include "qzobjectlst.h"

// A position in root-window coordinates; flag 1: only the configured default.
struct WindowPosition {
    int x = 0;
    int y = 0;
    int flag = 0;
};

// Percentages of the parent's work area; third is carried, never read.
struct WindowGeometry {
    unsigned int widthPercent = 0;
    unsigned int heightPercent = 0;
    int third = 0;
};

// Filled by getExtent: {x, y, 0, width, height, 0}.
struct WindowExtent {
    int x = 0;
    int y = 0;
    int zero1 = 0;
    int width = 0;
    int height = 0;
    int zero2 = 0;
};

class ZrInterface;

// Client data of the box widget's drag and drop callbacks and of the close
// callbacks; owned by the window that creates it.
struct ClientType {
    Widget widget = nullptr;
    ZrInterface* window = nullptr;
    ZrInterface* shell = nullptr;
};

// One edge of a window inside its parent's form.
struct EdgeAttachment {
    int attachment = 0;          // XmATTACH_FORM 1, XmATTACH_WIDGET 3, XmATTACH_POSITION 5
    int position = 0;            // percent of the form
    int offset = 0;              // pixels
    Widget widget = nullptr;     // for a widget attachment
};

struct Background {
    char* name = nullptr;
    int kind = 0;                // 1 colour name, otherwise a picture file name
};

struct ColourCode {
    int code = 0;
    char* colourName = nullptr;
};

// Window kinds (ZrInterface::kind).
enum WindowKind {
    kindLinkedWindow = 0,
    kindShell = 1,
    kindToolPalette = 2,
    kindMainWindow = 4,
    kindViewArea = 5,
    kindControlDesk = 6,
    kindTool = 9,
    kindViewStack = 10,
    kindViewChildren = 11,
    kindControl = 12,
    kindApplCache = 13,
    kindApplPark = 14,
    kindApplShell = 15,
    kindNavTree = 16,
    kindNavTreeMgr = 17,
    kindViewRoot = 19
};

// Status codes of the framework's operations.
enum FrameworkStatus {
    fwDone = 0,
    fwRefused = 2,
    fwAlreadyHeld = 4,
    fwNotInList = 5,
    fwNotFound = 6,
    fwDropNotAccepted = 10,
    fwInvalid = 11,
    fwNoPane = 13,
    fwChildListEmpty = 23
};

constexpr uint32_t kWindowGuard = 0x7dbe8241;

class ZrInterface {
public:
    ZrInterface();
    virtual ~ZrInterface();
    virtual int drag(WindowPosition* where) { return (void)where, 0; }
    virtual int detach(WindowPosition* where) { return (void)where, 0; }
    virtual int attach(ZrInterface* target, WindowGeometry geometry) { return (void)target, (void)geometry, 0; }
    virtual int acceptDrop(WindowPosition* where, Window dropWindow, ZrInterface* source) {
        return (void)where, (void)dropWindow, (void)source, 0;
    }
    virtual void getAttachments(EdgeAttachment out[4]) { (void)out; }
    virtual void getBackground(Background* out) { (void)out; }
    virtual void getDefaultGeometry(WindowGeometry* out) { (void)out; }
    virtual void getColourCode(ColourCode* out) { (void)out; }
    virtual Widget widget() { return nullptr; }
    virtual void getGeometry(WindowGeometry* out) { (void)out; }
    virtual void getExtent(WindowExtent* out, Widget w) { (void)out, (void)w; }
    virtual void getAnchors(int* horizontal, int* vertical) { (void)horizontal, (void)vertical; }
    virtual ZrInterface* parent() { return nullptr; }
    virtual Widget workWidget() { return nullptr; }
    virtual int addChild(ZrInterface* child) { return (void)child, 0; }
    virtual int kind() { return 0; }
    virtual void setVisible(bool visible) { (void)visible; }
    virtual void raise() {}
    virtual int removeChild(ZrInterface* child) { return (void)child, 0; }
    virtual int setGeometry(const WindowGeometry* g, Widget w) { return (void)g, (void)w, 0; }
    virtual int setBackground(const Background* b) { return (void)b, 0; }
    virtual int setDefaultGeometry(const WindowGeometry* g) { return (void)g, 0; }
    virtual int setColourCode(const ColourCode* c) { return (void)c, 0; }
    virtual void setWidget(Widget w) { (void)w; }
    virtual void reparent(ZrInterface* newParent, WindowGeometry geometry) { (void)newParent, (void)geometry; }
    virtual void setWorkWidget(Widget w) { (void)w; }
    virtual bool isHidden() { return false; }

    // Whether window is a framework window that has been constructed and not
    // yet destroyed. Answered from the set of live windows, never by reading
    // the pointer, which may point at freed memory.
    static bool isLive(const ZrInterface* window);

    uint32_t guard1 = 0;
    uint32_t guard2 = 0;
};

// The window tree: parent, children (most recently added first), widgets, kind.
class Relative : public ZrInterface {
public:
    explicit Relative(ZrInterface* parent);
    ~Relative() override;
    Widget widget() override { return widget_; }
    ZrInterface* parent() override { return parent_; }
    Widget workWidget() override { return workWidget_; }
    int addChild(ZrInterface* child) override;
    int kind() override { return kind_; }
    int removeChild(ZrInterface* child) override;
    void setWidget(Widget w) override { widget_ = w; }
    void setWorkWidget(Widget w) override { workWidget_ = w; }
    ObjectLst* children() { return children_; }

    ObjectLst* children_ = nullptr;
    Widget workWidget_ = nullptr;
    Widget widget_ = nullptr;
    ZrInterface* parent_ = nullptr;
    bool destroying = false;
    int kind_ = 0;
};
