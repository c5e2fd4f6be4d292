/*
 * Implements an Xt application shell whose window can be given to a display shell published
 * through the environment. Xt fills the instance record from the resource table, initialize takes
 * private copies of the icon texts, and realize creates the window and then calls handOver.
 * setValues either performs a hand-over that was asked for later or passes on a changed title. The
 * handedOver flag links these paths: it is set once the notice has been sent, stops a second
 * hand-over and enables change notices. The properties and notices themselves are written by the
 * xzr_embed functions.
 */
#include "XzrApplShell.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>

#include <string>
#include <vector>

#include "xzr_embed.h"

namespace {

// The fields this class adds to the shell. The four icon strings are owned copies from initialize
// onwards, while dialogs keeps the pointer it was given. handedOver has no entry in the resource
// table, so it is internal state only.
struct XzrApplShellPart {
    Boolean euiManaged;
    Boolean outside;
    WidgetList dialogs;
    Cardinal numDialogs;
    String iconPicture;
    String iconColor;
    String iconLabel;
    String iconLabelColor;
    int iconType;
    Boolean handedOver;
};

// Xt's superclasses reach their own parts at fixed offsets in this same record, so the parts must
// stay in order from Core down to ApplicationShell, with the new part last.
struct XzrApplShellRec {
    CorePart core;
    CompositePart composite;
    ShellPart shell;
    WMShellPart wm;
    VendorShellPart vendor;
    TopLevelShellPart topLevel;
    ApplicationShellPart application;
    XzrApplShellPart xzr;
};

struct XzrApplShellClassPart {
    XtPointer extension;
};

// Follows the same superclass order as the instance record, for the same reason: inherited code
// reads its class part by offset.
struct XzrApplShellClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ShellClassPart shell_class;
    WMShellClassPart wm_shell_class;
    VendorShellClassPart vendor_shell_class;
    TopLevelShellClassPart top_level_shell_class;
    ApplicationShellClassPart application_shell_class;
    XzrApplShellClassPart xzr_class;
};

#define OFF(field) XtOffsetOf(XzrApplShellRec, xzr.field)
// With XtRImmediate the default is the value held in the pointer itself, not an address to read
// from. An unset icon text is therefore a null pointer, which differs from an empty string, and
// the icon type starts as 1.
XtResource resources[] = {
    {XzrNeuiManaged, XzrCEuiManaged, XtRBoolean, sizeof(Boolean),
     OFF(euiManaged), XtRImmediate, reinterpret_cast<XtPointer>(False)},
    {XzrNoutside, XzrCOutside, XtRBoolean, sizeof(Boolean), OFF(outside),
     XtRImmediate, reinterpret_cast<XtPointer>(False)},
    {XzrNdialogs, XzrCDialogs, XtRWidgetList, sizeof(WidgetList),
     OFF(dialogs), XtRImmediate, nullptr},
    {XzrNnumDialogs, XzrCNumDialogs, XtRCardinal, sizeof(Cardinal),
     OFF(numDialogs), XtRImmediate, reinterpret_cast<XtPointer>(0)},
    {XzrNiconPicture, XzrCIconText, XtRString, sizeof(String),
     OFF(iconPicture), XtRImmediate, nullptr},
    {XzrNiconColor, XzrCIconText, XtRString, sizeof(String), OFF(iconColor),
     XtRImmediate, nullptr},
    {XzrNiconLabel, XzrCIconText, XtRString, sizeof(String), OFF(iconLabel),
     XtRImmediate, nullptr},
    {XzrNiconLabelColor, XzrCIconText, XtRString, sizeof(String),
     OFF(iconLabelColor), XtRImmediate, nullptr},
    {XzrNiconType, XzrCIconType, XtRInt, sizeof(int), OFF(iconType),
     XtRImmediate, reinterpret_cast<XtPointer>(1)},
};
#undef OFF

// Constructing a std::string from a null pointer is undefined, so unset texts become empty ones
// here.
std::string text(String s) { return s != nullptr ? s : ""; }

// The window's properties, then the notice: the display shell reads the
// properties when the notice arrives.
void handOver(Widget w) {
    auto* self = reinterpret_cast<XzrApplShellRec*>(w);
    // Each of these conditions may be met later, so returning early changes nothing and a later
    // call can still succeed. Before realization XtWindow is 0, for instance, and setting
    // euiManaged then simply leaves the work to realize.
    if (!self->xzr.euiManaged || self->xzr.handedOver || XtWindow(w) == 0 || xzrConnectionWindow() == 0) return;
    Display* dpy = XtDisplay(w);
    const std::string title = text(self->wm.title);
    xzrSetTitleProperty(dpy, XtWindow(w), title);
    // Only a null label falls back to the title. A label set to "" stays empty, and
    // xzrSetIconProperties then writes no label property.
    const std::string label = self->xzr.iconLabel != nullptr ? text(self->xzr.iconLabel) : title;
    xzrSetIconProperties(dpy, XtWindow(w),
                         {text(self->xzr.iconPicture), text(self->xzr.iconColor), label,
                          text(self->xzr.iconLabelColor), std::to_string(self->xzr.iconType)});
    xzrSetSizeProperty(dpy, XtWindow(w), self->core.width, self->core.height);
    // The flag takes the result of the announcement, so a notice that was not sent leaves the
    // shell free to try again. The final 0 means that no leader window is named.
    self->xzr.handedOver = xzrAnnounceWindow(dpy, XtWindow(w), xzrAnnouncedPid(), self->xzr.outside, 0);
}

// The icon's texts are the shell's own copies: the caller's may go.
void copyTexts(XzrApplShellPart* p) {
    // Runs over the addresses of the fields, so that each pointer is replaced in place. Without
    // the copies freeTexts would release memory that belongs to the caller or to the resource
    // database.
    for (String* t : {&p->iconPicture, &p->iconColor, &p->iconLabel, &p->iconLabelColor})
        if (*t != nullptr) *t = XtNewString(*t);
}

// XtFree accepts null, so texts that were never set need no test.
void freeTexts(XzrApplShellPart* p) {
    for (String t : {p->iconPicture, p->iconColor, p->iconLabel, p->iconLabelColor}) XtFree(t);
}

// Xt has already stored the resource values in the created widget. The flag is cleared here
// because no resource supplies a value for it.
void initialize(Widget, Widget created, ArgList, Cardinal*) {
    XzrApplShellPart* p = &reinterpret_cast<XzrApplShellRec*>(created)->xzr;
    p->handedOver = False;
    copyTexts(p);
}

void destroy(Widget w) { freeTexts(&reinterpret_cast<XzrApplShellRec*>(w)->xzr); }

// Declared ahead because the class record needs its address, while its body needs the class
// pointer defined after that record.
void realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs);

// Xt passes the state before the change as old and the live widget as created. handOver is tried
// first when euiManaged has just been turned on. It reads the new title itself, so that path needs
// no separate change notice.
Boolean setValues(Widget old, Widget, Widget created, ArgList, Cardinal*) {
    auto* before = reinterpret_cast<XzrApplShellRec*>(old);
    auto* now = reinterpret_cast<XzrApplShellRec*>(created);
    // Texts set anew are copied, the ones they replace freed; those left
    // alone stay the shell's.
    String* nowTexts[4] = {&now->xzr.iconPicture, &now->xzr.iconColor, &now->xzr.iconLabel, &now->xzr.iconLabelColor};
    // These pointers are the shell's own copies, made by initialize or by an earlier pass here,
    // which is why they may be freed.
    String beforeTexts[4] = {before->xzr.iconPicture, before->xzr.iconColor, before->xzr.iconLabel,
                             before->xzr.iconLabelColor};
    // Pointers are compared, not contents. Changing iconColor from "red" to "blue" frees the old
    // copy and stores a new one; setting it to null frees the old copy and leaves null; an
    // untouched field keeps its pointer and must not be freed.
    for (int i = 0; i < 4; ++i)
        if (*nowTexts[i] != beforeTexts[i]) {
            XtFree(beforeTexts[i]);
            if (*nowTexts[i] != nullptr) *nowTexts[i] = XtNewString(*nowTexts[i]);
        }
    // A window handed over later, or new properties for the display shell.
    if (now->xzr.euiManaged && !before->xzr.euiManaged) handOver(created);
    // The shell has freed a title it replaced already: only the pointers
    // tell the change.
    else if (now->xzr.handedOver && now->wm.title != before->wm.title) {
        // The property is written before the notice, so that the new title is in place when the
        // display shell reacts. A null title is written as empty text.
        xzrSetTitleProperty(XtDisplay(created), XtWindow(created), text(now->wm.title));
        xzrNotifyChange(XtDisplay(created), XtWindow(created), xzrAnnouncedPid());
    }
    // This class asks for no redraw of its own. Xt combines the answers of all classes in the
    // chain, so a superclass can still request one.
    return False;
}

}  // namespace

extern "C" {
extern ApplicationShellClassRec applicationShellClassRec;
}

// Xt chains initialize, set_values and destroy through the superclasses, so the functions here
// deal only with this class's part. Realize is not chained and has to call the superclass itself.
// The XtInherit entries take over the superclass's method when the class is initialized.
static XzrApplShellClassRec xzrApplShellClassRec = {
    {
        reinterpret_cast<WidgetClass>(&applicationShellClassRec),   // superclass
        const_cast<char*>("XzrApplicationShell"),                  // class_name
        sizeof(XzrApplShellRec),                                    // widget_size
        nullptr,                                                    // class_initialize
        nullptr,                                                    // class_part_initialize
        False,                                                      // class_inited
        initialize,                                                 // initialize
        nullptr,                                                    // initialize_hook
        realize,                                                    // realize
        nullptr,                                                    // actions
        0,                                                          // num_actions
        resources,                                                  // resources
        XtNumber(resources),                                        // num_resources
        NULLQUARK,                                                  // xrm_class
        False,                                                      // compress_motion
        True,                                                       // compress_exposure
        False,                                                      // compress_enterleave
        False,                                                      // visible_interest
        destroy,                                                    // destroy
        XtInheritResize,                                            // resize
        nullptr,                                                    // expose
        setValues,                                                  // set_values
        nullptr,                                                    // set_values_hook
        XtInheritSetValuesAlmost,                                   // set_values_almost
        nullptr,                                                    // get_values_hook
        nullptr,                                                    // accept_focus
        XtVersion,                                                  // version
        nullptr,                                                    // callback_private
        XtInheritTranslations,                                      // tm_table
        XtInheritQueryGeometry,                                     // query_geometry
        XtInheritDisplayAccelerator,                                // display_accelerator
        nullptr,                                                    // extension
    },
    {XtInheritGeometryManager, XtInheritChangeManaged, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
};

WidgetClass xzrApplicationShellWidgetClass = reinterpret_cast<WidgetClass>(&xzrApplShellClassRec);

namespace {

// The superclass must run first because it creates the window that handOver needs. It is looked up
// from this class and not from the widget's own class: in a subclass that inherits this method,
// the widget's superclass would be this class again and the call would never end.
void realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attrs) {
    WidgetClass super = xzrApplicationShellWidgetClass->core_class.superclass;
    super->core_class.realize(w, mask, attrs);
    handOver(w);
}

}  // namespace

// The class test comes first, so the cast is not applied to a widget of another class, for which
// the answer is False.
Boolean XzrApplShellHandedOver(Widget shell) {
    return XtIsSubclass(shell, xzrApplicationShellWidgetClass) &&
           reinterpret_cast<XzrApplShellRec*>(shell)->xzr.handedOver;
}
