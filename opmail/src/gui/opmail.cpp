// opmail: the operators' mail reader and composer. Start-up in the order the
// program needs its peers: the command line, the display, the map program's
// session (it goes on without one), the security service, then the window.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "MailSending.h"
#include "OpmailGui.h"
#include "ToolkitOptions.h"
#include "WindowPlace.h"
#include "XzrApplShell.h"
#include "qzwapi.h"
#include "widgets/ColorConverter.h"

// Under the sanitizers: what X, Xt and Motif keep for the life of the
// process is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libXt.so\n"
           "leak:libXm.so\n"
           "leak:libXpm.so\n";
}

namespace {

#define RES_INT(name, cls, field, value)                                                                       \
    {const_cast<char*>(name), const_cast<char*>(cls), XtRInt, sizeof(int), XtOffsetOf(AppResources, field),   \
     XtRImmediate, reinterpret_cast<XtPointer>(value)}
#define RES_STR(name, cls, field, value)                                                                       \
    {const_cast<char*>(name), const_cast<char*>(cls), XtRString, sizeof(char*),                               \
     XtOffsetOf(AppResources, field), XtRString, const_cast<char*>(value)}

XtResource resources[] = {
    RES_INT("mainWindowX", "MainWindowX", mainWindowX, 300),
    RES_INT("mainWindowY", "MainWindowY", mainWindowY, 300),
    RES_INT("mainWindowWidth", "MainWindowWidth", mainWindowWidth, 700),
    RES_INT("mainWindowHeight", "MainWindowHeight", mainWindowHeight, 480),
    RES_INT("composeWindowX", "ComposeWindowX", composeWindowX, 340),
    RES_INT("composeWindowY", "ComposeWindowY", composeWindowY, 190),
    RES_INT("composeWindowWidth", "ComposeWindowWidth", composeWindowWidth, 730),
    RES_INT("composeWindowHeight", "ComposeWindowHeight", composeWindowHeight, 630),
    RES_INT("viewWindowX", "ViewWindowX", viewWindowX, 340),
    RES_INT("viewWindowY", "ViewWindowY", viewWindowY, 190),
    RES_INT("viewWindowWidth", "ViewWindowWidth", viewWindowWidth, 730),
    RES_INT("viewWindowHeight", "ViewWindowHeight", viewWindowHeight, 630),
    RES_STR("defaultPrinter", "DefaultPrinter", defaultPrinter, ""),
    RES_STR("printCommandLine", "PrintCommandLine", printCommandLine, "lpr -r filename"),
    RES_STR("iconLabelColor", "IconLabelColor", iconLabelColor, "black"),
    RES_STR("iconLabel", "IconLabel", iconLabel, "Opmail"),
    RES_STR("iconPicture", "IconPicture", iconPicture, "white"),
    RES_INT("iconType", "IconType", iconType, 1),
    RES_INT("timeOut", "TimeOut", timeOut, 600),
    RES_INT("refreshPeriod", "RefreshPeriod", refreshPeriod, 60000),
};

// A letter, 40 x 40.
const unsigned char kIconBits[] = {
#include "opmail_icon.xbm.inc"
};

// The user whose folder is read: USER, or without it (a session started by
// a service manager has none) the login of the real user, rather than the
// mail directory itself. Empty when neither names one.
std::string folderUser() {
    const char* user = getenv("USER");
    if (user != nullptr && *user != '\0') return std::string(user).substr(0, 19);
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name).substr(0, 19) : "";
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // Only the toolkit's options: anything else is refused before any window.
    if (!qzx::argumentsLeftByToolkit(argc, argv).empty()) {
        fputs("usage: opmail [X toolkit options]\n", stderr);
        return 2;
    }
    userName = folderUser();
    if (userName.empty() || userName.find('/') != std::string::npos || userName == "." || userName == "..") {
        fputs("opmail: no user name for the mail folder (USER)\n", stderr);
        return 1;
    }
    mailFile = "/var/mail/" + userName;

    XtToolkitInitialize();
    appContext = XtCreateApplicationContext();
    zrInitColorConverter(appContext);
    Display* dpy = XtOpenDisplay(appContext, nullptr, nullptr, "Opmail", nullptr, 0, &argc, argv);
    if (!dpy) {
        fputs("opmail: cannot open the display\n", stderr);
        return 1;
    }
    Widget xmDisplay = XmGetXmDisplay(dpy);
    XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle, XmDRAG_NONE,
                  nullptr);

    mapConnection = connectToMap(argv[0], nullptr, bye, nullptr);
    if (!opmailAuthorized()) return 1;

    runDir = makeRunDir();
    Pixmap icon = XCreateBitmapFromData(dpy, DefaultRootWindow(dpy), reinterpret_cast<const char*>(kIconBits), 40, 40);
    // Under the map program the window goes to its display shell.
    mainShell = XtVaAppCreateShell(nullptr, "Opmail", xzrApplicationShellWidgetClass, dpy, XzrNeuiManaged, True,
                                   XzrNoutside, False, XmNiconPixmap, icon, XmNdeleteResponse, XmDO_NOTHING,
                                   nullptr);
    XtGetApplicationResources(mainShell, &data, resources, XtNumber(resources), nullptr, 0);
    if (data.refreshPeriod < 100) data.refreshPeriod = 100;
    folder.setWorkDir(runDir.empty() ? "/tmp" : runDir);
    createMainWindow(mainShell);
    // Each dialog and box over the window it belongs to, wholly on the screen.
    qzplace::placeEveryDialog(dpy);
    XtRealizeWidget(mainShell);
    qzplace::placeOverMapNow(mainShell);
    XmUpdateDisplay(mainShell);

    LoadMailData(false);
    buildMessageList();
    if (runDir.empty()) showWarning(msg(88, " The opmail uses the directory /tmp to build temporary files.\n Please "
                                            "check if there is free space in it, \n otherwise it will not be "
                                            "possible to send or receive messages.\n"));
    else checkTmpSpace();

    struct stat st {};
    sendImages = stat("/usr/QZ/bin/opmailSender", &st) == 0;
    if (!sendImages)
        showError(msg(89, " Unable to find program opmailSender.\n"),
                  msg(90, " It will not be possible to send images "));
    if (!File_Open_Error) armRefresh(static_cast<unsigned long>(data.refreshPeriod));
    QZwXtAppMainLoop(appContext);
    // The loop ends only when the map session is over without a word.
    bye(0);
}
