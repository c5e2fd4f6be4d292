// seteditor, the Kohort Editor: start-up in the order the program needs its
// peers (the security service, the map session or the object database, the
// collection daemon), then the main window and the event loop.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "Editor.h"
#include "EditorTexts.h"
#include "Permission.h"
#include "ToolkitOptions.h"
#include "WindowPlace.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwsession.h"
#include "widgets/ColorConverter.h"

namespace {

// A map program that ends without a word (killed, or its display gone)
// sends no end of session, and the library lets the connection go quietly:
// the editor looks for the session each second and ends with it.
void watchSession(XtPointer, XtIntervalId*) {
    if (QZwFileDescriptor() < 0) qzcloseCB(nullptr, 1);
    XtAppAddTimeOut(app, 1000, watchSession, nullptr);
}

#define SIZE_RESOURCE(name, cls, field, value)                                                                   \
    {const_cast<char*>(name), const_cast<char*>(cls), XtRInt, sizeof(int), XtOffsetOf(AppResources, field),      \
     XtRImmediate, reinterpret_cast<XtPointer>(value)}

XtResource resources[] = {
    SIZE_RESOURCE("modifyDefault", "ModifyDefault", modify_default, 1),
    SIZE_RESOURCE("mainW", "MainW", main_w, 600),
    SIZE_RESOURCE("mainH", "MainH", main_h, 450),
    SIZE_RESOURCE("textEdW", "TextEdW", text_ed_w, 450),
    SIZE_RESOURCE("textEdH", "TextEdH", text_ed_h, 500),
    SIZE_RESOURCE("ruleDialogW", "RuleDialogW", rule_dialog_w, 675),
    SIZE_RESOURCE("ruleDialogH", "RuleDialogH", rule_dialog_h, 800),
    SIZE_RESOURCE("resolveW", "ResolveW", resolve_w, 300),
    SIZE_RESOURCE("resolveH", "ResolveH", resolve_h, 505),
    SIZE_RESOURCE("attributeW", "AttributeW", attribute_w, 410),
    SIZE_RESOURCE("attributeH", "AttributeH", attribute_h, 668),
    SIZE_RESOURCE("nodeListW", "NodeListW", node_list_w, 425),
    SIZE_RESOURCE("nodeListH", "NodeListH", node_list_h, 450),
    SIZE_RESOURCE("collectionW", "CollectionW", collection_w, 400),
    SIZE_RESOURCE("collectionH", "CollectionH", collection_h, 450),
    SIZE_RESOURCE("subnetW", "SubnetW", subnet_w, 375),
    SIZE_RESOURCE("subnetH", "SubnetH", subnet_h, 250),
    SIZE_RESOURCE("calcSubnetW", "CalcSubnetW", calc_subnet_w, 350),
    SIZE_RESOURCE("calcSubnetH", "CalcSubnetH", calc_subnet_h, 350),
};

String fallbacks[] = {
    const_cast<char*>("seteditor*foreground: black"),
    const_cast<char*>("seteditor*background: gray"),
    const_cast<char*>("seteditor*editable*background: gray66"),
    const_cast<char*>("seteditor.modifyDefault: 1"),
    const_cast<char*>("seteditor*FontList:   Rom10"),
    const_cast<char*>("seteditor.mainW: 600"),
    const_cast<char*>("seteditor.mainH: 450"),
    const_cast<char*>("seteditor.textEdW: 450"),
    const_cast<char*>("seteditor.textEdH: 500"),
    const_cast<char*>("seteditor.ruleDialogW: 675"),
    const_cast<char*>("seteditor.ruleDialogH: 800"),
    const_cast<char*>("seteditor.resolveW: 300"),
    const_cast<char*>("seteditor.resolveH: 505"),
    const_cast<char*>("seteditor.attributeW: 410"),
    const_cast<char*>("seteditor.attributeH: 668"),
    const_cast<char*>("seteditor.nodeListW: 425"),
    const_cast<char*>("seteditor.nodeListH: 450"),
    const_cast<char*>("seteditor.collectionW: 400"),
    const_cast<char*>("seteditor.collectionH: 450"),
    const_cast<char*>("seteditor.subnetW: 375"),
    const_cast<char*>("seteditor.subnetH: 250"),
    const_cast<char*>("seteditor.calcSubnetW: 350"),
    const_cast<char*>("seteditor.calcSubnetH: 350"),
    nullptr,
};

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // The editor takes only the toolkit's options; anything else is refused
    // before the security service, the map session or a window is asked.
    if (!qzx::argumentsLeftByToolkit(argc, argv).empty()) {
        fputs("usage: seteditor [X toolkit options]\n", stderr);
        return 2;
    }
    if (!editorPermitted()) return 1;
    if (QZwInit() < 0) {
        qzwinit_error = 1;
        if (QZwDbInit() < 0) qzwdbinit_error = 1;
    }
    if (!qzwinit_error || !qzwdbinit_error) api_get_field_list();

    toplevel = XtVaOpenApplication(&app, "Seteditor", nullptr, 0, &argc, argv, fallbacks,
                                   applicationShellWidgetClass, XmNminWidth, 425, XmNminHeight, 270, nullptr);
    zrInitColorConverter(app);
    XtVaSetValues(toplevel, XmNtitle, editorText(87), nullptr);
    XtGetApplicationResources(toplevel, &app_res, resources, XtNumber(resources), nullptr, 0);
    // Realized unmapped at once: a message box of the start-up needs a
    // realized parent to show, and the main window maps when it is built.
    XtVaSetValues(toplevel, XmNwidth, app_res.main_w, XmNheight, app_res.main_h, XmNmappedWhenManaged, False, nullptr);
    // Over the map program's window that started it, below its title and
    // menu bar, else in the middle of the screen, rather than at the corner
    // where the map's window is.
    // Each dialog and box over the window it belongs to, wholly on the screen.
    qzplace::placeEveryDialog(XtDisplay(toplevel));
    XtRealizeWidget(toplevel);
    qzplace::placeBelowMapBarsNow(toplevel);

    if (api_open(app) == 0) {
        cf_dialog(toplevel, boxError,
                  "The Kohort daemon 'zrcold' is not running.\nThe Kohort editor cannot run without this "
                  "daemon.\n\nTo start the daemon, as root type:\n/usr/QZ/bin/qzstart zrcold\n",
                  exit_on_cb, nullptr, nullptr);
        // A box closed by the window manager ends the program as OK does.
        return 1;
    }
    if (!qzwinit_error) {
        QZwAddCallback(1, nullptr, qzcloseCB, nullptr);
        QZwAddCallback(4, nullptr, qzcloseCB, nullptr);
        QZwAddActionCallback("seteditor", qzwAction_CB, nullptr);
        XtAppAddTimeOut(app, 1000, watchSession, nullptr);
    }
    Widget form = create_set_editor(toplevel);
    if (qzwinit_error && qzwdbinit_error)
        cf_dialog(form, boxInformation,
                  "The QZ object database is not running.\nKohort Editor functions that depend on the "
                  "database\nwill not be available.\n",
                  nullptr, nullptr, nullptr);
    api_register_callbacks();
    XtAppSetWarningHandler(app, warning_handler);
    XtSetMappedWhenManaged(toplevel, True);
    XtMapWidget(toplevel);
    QZwXtAppMainLoop(app);
    // The loop ends only with a session that is over: the map program went
    // without an end of session (killed, or its connection lost), which
    // ends the editor as the end of the session does.
    qzcloseCB(nullptr, 1);
    return 1;
}
