// The editor window: construction, the file commands and the ends.
#include "rsEditWin.h"

#include <X11/Xcms.h>
#include <X11/Xmu/Editres.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/PushBG.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "Graph.h"
#include "widgets/Help.h"
#include "MessageBoxes.h"
#include "aotlog.h"
#include "esemsg.h"
#include "qzwapi.h"
#include "qzwsession.h"
#include "rsDomain.h"
#include "rsFileChsr.h"
#include "rsGuiCfm.h"
#include "rsGuiNode.h"
#include "rsMenuBar.h"
#include "rsTemplate.h"
#include "WindowPlace.h"
#include "rsTrace.h"

namespace {

const char* const kRulesetDir = "/usr/QZ/conf/rulesets/";
const char* const kDefaultRuleset = "/usr/QZ/conf/rulesets/Default.rs";

rsEditWin* theWindow = nullptr;

void markDocumentChanged() {
    if (theWindow && theWindow->document()) theWindow->document()->setModified();
}

}  // namespace

rsEditWin* rsEditWin::check(XtPointer client) {
    auto* thisPtr = static_cast<rsEditWin*>(client);
    assert(thisPtr == thisPtr->myThisPtr);
    return thisPtr;
}

bool rsEditWin::HasRsSuffix(const std::string& path) {
    return path.size() > 3 && path.compare(path.size() - 3, 3, ".rs") == 0;
}

std::string rsEditWin::RulesetPath(int argc, char** argv) {
    std::string path;
    if (argc <= 1 || (argc == 2 && std::strcmp(argv[1], "-install") == 0)) {
        path = kDefaultRuleset;
    } else {
        const char* last = argv[argc - 1];
        path = last[0] == '/' ? std::string(last) : std::string(kRulesetDir) + last;
    }
    if (!HasRsSuffix(path)) {
        AOT_ERROR << "Modifying file name parameter '" << path << "', must end with '.rs'." << std::endl;
        path += ".rs";
    }
    return path;
}

rsEditWin::rsEditWin(int argc, char** argv) : myThisPtr(this) {
    toplevel = XtOpenApplication(&app_, "ZrrsEdit", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                 nullptr, 0);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-install") != 0) continue;
        Colormap current = 0;
        XtVaGetValues(toplevel, XmNcolormap, &current, nullptr);
        // The colour management's screen data is made first: made inside
        // the copy, it asks for atoms while the display is locked, and
        // the threaded Xlib waits on itself for ever.
        XcmsCCCOfColormap(XtDisplay(toplevel), current);
        Colormap copy = XCopyColormapAndFree(XtDisplay(toplevel), current);
        XtVaSetValues(toplevel, XmNcolormap, copy, nullptr);
    }
    XtAddEventHandler(toplevel, 0, True, _XEditResCheckMessages, nullptr);
    // The window manager's close asks about unsaved changes as Exit does.
    XtVaSetValues(toplevel, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    theWindow = this;
    // The help viewers the editor starts are reaped in its loop.
    app_c = app_;
    rsGuiCfm::onStored = markDocumentChanged;

    templates_ = new rsTemplate(app_, toplevel);
    // Room for a few rows of 100-pixel nodes at first; the shell may grow.
    form_ = XtVaCreateWidget("panel", xmFormWidgetClass, toplevel, XmNwidth, 900, XmNheight, 700, nullptr);
    graph_ = CreateGraph(form_);
    XtVaSetValues(graph_, XmNuserData, this, nullptr);

    std::string path = RulesetPath(argc, argv);
    std::string refused;
    if (!rsDomain::nameFits(path)) {
        refused = path;
        path = rsDomain::kUntitled;
        untitled_ = true;
    }
    document_ = new rsDomain(path.c_str(), graph_);
    setTitle(untitled_ ? _eseMsg(1, 153, "* Untitled *") : path);

    menuBar_ = new rsMenuBar(document_, this, form_);
    menuBarWidget_ = menuBar_->GetWidget();
    CreatePopupMenus(graph_);
    AddPopupHandler(graph_);
    XtVaSetValues(menuBarWidget_, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNtopAttachment, XmATTACH_FORM, nullptr);
    // The graph sits in the scrolled window's clip window.
    Widget scrolled = XtParent(graph_);
    while (scrolled && !XmIsScrolledWindow(scrolled)) scrolled = XtParent(scrolled);
    // A save is told on a line of its own under the graph: a box on every
    // save would stand in the operator's way.
    status_ = XtVaCreateManagedWidget("status", xmTextFieldWidgetClass, form_, XmNeditable, False,
                                      XmNcursorPositionVisible, False, XmNshadowThickness, 0, XmNtraversalOn, False,
                                      XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                      XmNbottomAttachment, XmATTACH_FORM, nullptr);
    rsDomain::onSaveNote = [this](const std::string& note) {
        if (status_) XmTextFieldSetString(status_, const_cast<char*>(note.c_str()));
    };
    XtVaSetValues(scrolled ? scrolled : XtParent(graph_), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menuBarWidget_,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, status_, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(form_);
    XtManageChild(menuBarWidget_);
    RegisterDropSite(graph_);
    // Realized unmapped first, its size then known: it opens over the map
    // program's window that started it, below its title and menu bar, else
    // in the middle of the screen, rather than at the corner where the map's
    // window is.
    // Its graph scrolls: it may stand shorter than its own height below the
    // map's bars.
    XtVaSetValues(toplevel, XmNmappedWhenManaged, False, XmNminHeight, 200, nullptr);
    XtRealizeWidget(toplevel);
    qzplace::placeBelowMapBarsNow(toplevel);
    // Once the editor is on the screen where the window manager put it,
    // the palette goes beside it.
    XtAddEventHandler(toplevel, StructureNotifyMask, False, placePaletteOnMap, this);
    XtMapWidget(toplevel);
    Atom wmDelete = XmInternAtom(XtDisplay(toplevel), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(toplevel, wmDelete, DestroyCatch, this);
    // Said once the window is up, over it; no file of that name was touched.
    if (!refused.empty())
        ShowWarning(graph_, formatMessage(0, "The rule set name %s is too long; a new rule set is opened.",
                                          refused.c_str())
                                .c_str());
    document_->makeTreeObjects();
    XmGraphLayout(graph_);
}

rsEditWin::~rsEditWin() {
    RS_TRACE << "rsEditWin::~rsEditWin()" << std::endl;
    rsDomain::onSaveNote = nullptr;
    if (document_) document_->CleanUp();
    delete templates_;
    delete document_;
    delete menuBar_;
    delete openChooser_;
    delete deleteChooser_;
    delete saveasChooser_;
    delete insertChooser_;
    theWindow = nullptr;
    myThisPtr = nullptr;
}

Widget rsEditWin::CreateGraph(Widget parent) {
    Arg args[10];
    int n = 0;
    auto set = [&](const char* name, XtArgVal value) {
        args[n].name = const_cast<char*>(name);
        args[n].value = value;
        ++n;
    };
    set(XmNdefaultNodeClass, reinterpret_cast<XtArgVal>(xmPushButtonGadgetClass));
    set(XmNeditable, True);
    set(XmNshowCrossingArcs, True);
    set(XmNmovableNodes, True);
    set(XmNautoLayoutMode, XmNEVER);
    set(XmNtwinsVisible, True);
    // Lines leave a parent's right side and enter each child's left side,
    // at their middles: from a parent of many children they fan out in the
    // gap before the children's column, and each child's input end shows.
    // Aimed at the nodes' centres instead they ran behind the siblings above
    // and the column read as a chain. The gap is wide enough that a line's
    // "Input N" label sits on its line clear of the arrowhead.
    set(XmNarcDrawMode, XmPOSITION_FIXED);
    set(XmNchildSpacing, kChildSpacing);
    Widget graph = XmCreateScrolledGraph(parent, const_cast<char*>("graph"), args, Cardinal(n));
    XtVaSetValues(graph, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, nullptr);
    XtAddCallback(graph, XmNnodeMovedCallback,
                  [](Widget, XtPointer, XtPointer) { RS_TRACE << "Node Moved Callback" << std::endl; }, nullptr);
    XtAddCallback(graph, XmNarcMovedCallback, arc_moved, this);
    // The graph's own Ctrl+button-2 gestures would make a node or a line
    // with no rule behind it, which Delete cannot take away and Save drops:
    // nodes come from the templates and the menus, lines from Connect.
    XtAddCallback(graph, XmNnewNodeCallback, refuse_gesture, this);
    XtAddCallback(graph, XmNnewArcCallback, refuse_gesture, this);
    XtAddCallback(graph, XmNdefaultActionCallback, double_click, this);
    XtAddCallback(graph, XmNselectNodeCallback, select_node, this);
    XtAddCallback(graph, XmNselectArcCallback, select_arc, this);
    XtAddCallback(graph, XmNdeselectCallback,
                  [](Widget, XtPointer, XtPointer) { RS_TRACE << "Deselect" << std::endl; }, nullptr);
    XtManageChild(graph);
    return graph;
}

void rsEditWin::setTitle(const std::string& path) {
    XmString t = XmStringCreateLocalized(const_cast<char*>(path.c_str()));
    XtVaSetValues(form_, XmNdialogTitle, t, nullptr);
    XmStringFree(t);
    // A form that is no dialog's child hands its title to nobody.
    XtVaSetValues(toplevel, XmNtitle, path.c_str(), nullptr);
}

// A map program that ends without a word (killed, or its display gone)
// sends no end of session, and the library lets the connection go quietly:
// the editor looks for the session each second and ends with it.
void rsEditWin::Run() {
    assert(this == myThisPtr);
    if (QZwInit() < 0) {
        mapSession_ = false;
    } else {
        mapSession_ = true;
        QZwAddCallback(1, nullptr, qzwEndSessionCB, this);
    }
    if (mapSession_) {
        QZwXtAppMainLoop(app_);
        // The map program went without an end of session (killed, or its
        // connection lost): the editor ends with it all the same.
        qzwEndSessionCB(this, 1);
    } else {
        XtAppMainLoop(app_);
    }
    document_->CleanUp();
}

bool rsEditWin::CheckSaved() {
    assert(this == myThisPtr);
    if (document_->isModified() != 1) return true;
    if (untitled_) {
        if (AskQuestion(graph_, _eseMsg(1, 159, "Untitled file not saved, do you wish to set a name?"))) {
            fileSaveasCmd(nullptr, this, nullptr);
            return false;
        }
        return true;
    }
    if (AskQuestion(graph_, _eseMsg(1, 160, "File not saved, save now?"))) {
        // A save that failed keeps the editor open with the changes.
        return document_->fileSave();
    }
    return true;
}

void rsEditWin::fileNewCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (!self->CheckSaved()) return;
    self->document_->fileNew();
    self->setTitle(_eseMsg(1, 153, "* Untitled *"));
    XmGraphLayout(self->graph_);
    self->untitled_ = true;
}

namespace {

rsFileChsr* chooser(rsFileChsr*& slot, Widget parent, const char* title, rsFileChsr::Callback cb, void* client) {
    if (slot == nullptr) {
        slot = new rsFileChsr(parent, title);
        slot->SetCallback(cb, client);
    }
    return slot;
}

}  // namespace

void rsEditWin::fileOpenCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (!self->CheckSaved()) return;
    chooser(self->openChooser_, self->graph_, _eseMsg(1, 152, "Open"), OpenCB, self)->Show();
}

void rsEditWin::fileInsertCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    chooser(self->insertChooser_, self->graph_, _eseMsg(1, 155, "Insert"), InsertCB, self)->Show();
}

void rsEditWin::fileSaveCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (self->untitled_)
        fileSaveasCmd(nullptr, self, nullptr);
    else
        self->document_->fileSave();
}

void rsEditWin::fileSaveasCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    chooser(self->saveasChooser_, self->graph_, _eseMsg(1, 154, "Save As "), SaveasCB, self)->Show();
}

void rsEditWin::fileDeleteCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    chooser(self->deleteChooser_, self->graph_, _eseMsg(1, 32, "Delete"), DeleteCB, self)->Show();
}

namespace {

// The chosen name with the ending, after the warning; false when the name
// cannot be a rule set of the engine.
bool chosenName(Widget graph, const char* chosen, std::string* path) {
    *path = chosen ? chosen : "";
    if (!rsEditWin::HasRsSuffix(*path)) {
        ShowWarning(graph,
                    formatMessage(156, "File name %s needs valid suffix, adding '.rs'.", path->c_str()).c_str());
        *path += ".rs";
    }
    if (!rsDomain::nameFits(*path)) {
        ShowWarning(graph, formatMessage(0, "The rule set name %s is too long; nothing was done.", path->c_str())
                               .c_str());
        return false;
    }
    return true;
}

}  // namespace

int rsEditWin::OpenCB(void* client, const char* chosen) {
    rsEditWin* self = check(client);
    std::string path;
    if (!chosenName(self->graph_, chosen, &path)) return 0;
    self->document_->fileOpen(path.c_str());
    self->setTitle(path);
    self->untitled_ = false;
    return 0;
}

int rsEditWin::SaveasCB(void* client, const char* chosen) {
    rsEditWin* self = check(client);
    std::string path;
    if (!chosenName(self->graph_, chosen, &path)) return 0;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 &&
        !AskQuestion(self->graph_, formatMessage(158, "File %s already exists, overwrite it?", path.c_str()).c_str()))
        return 0;
    if (!self->document_->fileSaveas(path.c_str())) return 0;
    self->setTitle(path);
    self->untitled_ = false;
    return 0;
}

int rsEditWin::InsertCB(void* client, const char* chosen) {
    rsEditWin* self = check(client);
    rsGuiNode* target = nullptr;
    int n = 0;
    WidgetList selected = XmGraphGetSelectedNodes(self->graph_, &n);
    if (XmGraphNumSelectedNodes(self->graph_) == 1 && n == 1 && selected) {
        XtPointer data = nullptr;
        XtVaGetValues(selected[0], XmNuserData, &data, nullptr);
        target = static_cast<rsGuiNode*>(data);
    }
    self->document_->fileInsert(target, chosen);
    return 0;
}

int rsEditWin::DeleteCB(void* client, const char* chosen) {
    rsEditWin* self = check(client);
    if (AskQuestion(self->graph_,
                    formatMessage(157, "Delete requested for %s, are you sure?", chosen ? chosen : "").c_str()))
        self->document_->fileDelete(chosen);
    return 0;
}

void rsEditWin::quit() {
    XtUnmanageChild(form_);
    Widget top = toplevel;
    document_->CleanUp();
    XtDestroyWidget(top);
    killHelpProcesses();
    std::exit(0);
}

void rsEditWin::quitCmd(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    if (!self->CheckSaved()) return;
    self->quit();
}

void rsEditWin::DestroyCatch(Widget, XtPointer client, XtPointer) {
    rsEditWin* self = check(client);
    RS_TRACE << "rsEditWin::DestroyCatch()" << std::endl;
    if (!self->CheckSaved()) return;
    self->quit();
}

void rsEditWin::qzwEndSessionCB(void* client, int, ...) {
    check(client);
    QZwDone();
    std::exit(0);
}

void rsEditWin::editRefreshLayout(Widget, XtPointer client, XtPointer) { XmGraphLayout(check(client)->graph_); }

void rsEditWin::placePaletteOnMap(Widget shell, XtPointer client, XEvent* event, Boolean*) {
    if (event->type != MapNotify) return;
    XtRemoveEventHandler(shell, StructureNotifyMask, False, placePaletteOnMap, client);
    auto* self = static_cast<rsEditWin*>(client);
    if (!self->templates_) return;
    // The palette showed before the editor did, when the window manager
    // could not yet take it as the editor's transient and so let the
    // editor come over it. Shown again now that the editor is there, it is
    // kept over the editor.
    // It goes beside the editor once the window manager has placed it.
    self->templates_->hide();
    XtAddEventHandler(self->templates_->GetWidget(), StructureNotifyMask, False, placePaletteBeside, shell);
    self->templates_->show();
}

void rsEditWin::placePaletteBeside(Widget palette, XtPointer editor, XEvent* event, Boolean*) {
    if (event->type != MapNotify) return;
    XtRemoveEventHandler(palette, StructureNotifyMask, False, placePaletteBeside, editor);
    qzplace::placeBeside(palette, static_cast<Widget>(editor));
}

void rsEditWin::editRaiseTemplates(Widget, XtPointer client, XtPointer) { check(client)->templates_->Raise(); }
