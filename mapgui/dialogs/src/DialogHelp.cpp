// The dialogs' help: the help file of each dialog kind, and the help
// requests sent on behalf of the program or of an enrolled application.
#include <cstdint>

#include "appmgr/Requests.h"
#include "dialogs/Dialog.h"
#include "dialogs/MessageBoxes.h"
#include "qzcat.h"
#include "registration/Enrollment.h"

namespace {

constexpr unsigned long kHelpFile = 2;
constexpr unsigned long kHelpIndex = 4;

struct KindHelp {
    int kind;
    const char* file;
};

const KindHelp kindHelp[] = {
    {2, "Dialogs/newmap.dbx"},      {3, "Dialogs/undef.dbx"},       {4, "Dialogs/availmap.dbx"},
    {5, "Dialogs/savmap.dbx"},      {6, "Dialogs/desmap.dbx"},      {7, "Dialogs/sscreate.dbx"},
    {8, "Dialogs/ssavail.dbx"},     {9, "Dialogs/desss.dbx"},       {10, "Dialogs/palsym.dbx"},
    {11, "Dialogs/addobj.dbx"},     {12, "Dialogs/undef.dbx"},      {13, "Dialogs/setselnm.dbx"},
    {15, "Dialogs/undef.dbx"},      {16, "Dialogs/tarobj.dbx"},     {17, "Dialogs/palconn.dbx"},
    {19, "Dialogs/chgsymbl.dbx"},   {20, "Dialogs/undef.dbx"},      {21, "Dialogs/dessym.dbx"},
    {22, "Dialogs/desobj.dbx"},     {25, "Dialogs/newsub.dbx"},     {26, "Dialogs/subinmap.dbx"},
    {27, "Dialogs/dessub.dbx"},     {28, "Dialogs/selobj.dbx"},     {29, "Dialogs/locselnm.dbx"},
    {30, "Dialogs/locsymtp.dbx"},   {31, "Dialogs/locbycom.dbx"},   {32, "Dialogs/locsymst.dbx"},
    {33, "Dialogs/locattr.dbx"},    {34, "Dialogs/locsymlb.dbx"},   {36, "Dialogs/undef.dbx"},
    {37, "Dialogs/undef.dbx"},      {40, "Dialogs/dislgnd.dbx"},    {43, "Dialogs/hlponver.dbx"},
    {49, "Dialogs/hlpidxapp.dbx"},  {50, "Dialogs/background.dbx"}, {51, "Dialogs/undef.dbx"},
    {52, "Dialogs/hiddenobjs.dbx"},
};

void helpFailed() { showErrorDialog(_qzwMsg(5, 6, "Unable to display help information."), nullptr); }

}  // namespace

const char* helpFileFor(int kind) {
    for (const KindHelp& k : kindHelp)
        if (k.kind == kind) return k.file;
    return "Dialogs/undef.dbx";
}

void showHelpFor(int kind, Enrollment* enrollment) {
    int result = 0;
    if (enrollment == nullptr) {
        result = qzwSendHelpRequest(nullptr, kHelpFile, helpFileFor(kind));
    } else if (enrollment->helpIndex() != nullptr) {
        result = qzwSendHelpRequest(enrollment->application(), kHelpIndex, enrollment->helpIndex());
    } else if (enrollment->helpFile() != nullptr) {
        result = qzwSendHelpRequest(enrollment->application(), kHelpFile, enrollment->helpFile());
    } else {
        result = qzwSendHelpRequest(nullptr, kHelpFile, "Dialogs/apdflt.dbx");
    }
    if (result < 0) helpFailed();
}

void Dialog_Help_Called(Widget, XtPointer clientData, XtPointer) {
    showHelpFor(static_cast<int>(reinterpret_cast<intptr_t>(clientData)), nullptr);
}
