// The compose window: a new message or a reply, with at most one picture
// (captured from the screen or read from a GIF file), handed to the mail
// command; a picture goes as uuencoded 50-line packets through the image
// sender. A send that fails keeps what the operator wrote and attached.
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "widgets/Help.h"
#include "MailSending.h"
#include "OpmailGui.h"

namespace {

// These widgets are made once, on the first opening, and then kept: closing only pops the window
// down. A null composeShell means that nothing has been built yet, so code that uses the fields
// needs openCompose to have run.
Widget composeShell = nullptr, composeForm = nullptr, composeBar = nullptr;
Widget destField = nullptr, subjectField = nullptr, ccField = nullptr, composeText = nullptr;
Widget imageArea = nullptr, imageLabel = nullptr;
Widget imageItem = nullptr, captureMenu = nullptr;
// The pixmap on the X server that imageLabel shows; it has to be freed here, while composeImage
// keeps the picture itself for sending.
Pixmap composePixmap = 0;
IndexedPicture composeImage;
bool haveImage = false;
bool replyMode = false;
// Tells loadComposeFile whether the chosen path is a picture or a text, since both menu items
// share that callback; it is set before the dialog opens.
bool imageRequest = false;

// Drops label, pixmap and picture together, so that haveImage does not stay true without a
// picture. The handles are reset, so a second call has nothing left to free.
void removeComposeImage() {
    if (imageLabel) XtDestroyWidget(imageLabel);
    imageLabel = nullptr;
    if (composePixmap) XFreePixmap(XtDisplay(mainShell), composePixmap);
    composePixmap = 0;
    haveImage = false;
    composeImage = IndexedPicture();
}

// Builds the label from composeImage, which the caller has to set first. When the pixmap cannot be
// made it returns false with composeImage still filled; the callers then run removeComposeImage to
// clear it.
bool showComposeImage() {
    if (imageLabel) XtDestroyWidget(imageLabel);
    imageLabel = nullptr;
    if (composePixmap) XFreePixmap(XtDisplay(mainShell), composePixmap);
    composePixmap = pictureToPixmap(imageArea, composeImage);
    if (!composePixmap) {
        fputs(msg(57, "Error manipulating image.\n"), stderr);
        return false;
    }
    imageLabel = XtVaCreateManagedWidget("composeImage", xmLabelWidgetClass, imageArea, XmNlabelType, XmPIXMAP,
                                         XmNlabelPixmap, composePixmap, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                         nullptr);
    haveImage = true;
    return true;
}

// XmTextGetString hands over an allocated copy, so it is taken into a string and released with
// XtFree. It serves the one-line fields and the message text alike.
std::string fieldText(Widget w) {
    char* s = XmTextGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void emptyFields() {
    XmTextFieldSetString(destField, const_cast<char*>(""));
    XmTextFieldSetString(subjectField, const_cast<char*>(""));
    XmTextFieldSetString(ccField, const_cast<char*>(""));
}

// The message text stays in its widget here; composeNew and composeReply clear it when they next
// open the window. Closing from the window manager comes through this function too.
void closeCompose(Widget, XtPointer, XtPointer) {
    setBusy(true);
    emptyFields();
    removeComposeImage();
    popdownShell(composeForm);
    setBusy(false);
}

void clearText(Widget, XtPointer, XtPointer) { XmTextSetString(composeText, const_cast<char*>("")); }

void clearImage(Widget, XtPointer, XtPointer) {
    setBusy(true);
    removeComposeImage();
    setBusy(false);
}

void clearAll(Widget w, XtPointer c, XtPointer d) {
    clearText(w, c, d);
    clearImage(w, c, d);
}

void composeHelp(Widget w, XtPointer, XtPointer d) {
    help_CB(w, const_cast<char*>(replyMode ? "Functions/crepmt.fun" : "Functions/cnewmt.fun"), d);
}

// The old picture is dropped before the capture starts, so a cancelled capture leaves the message
// without one.
void attachCapture(Widget, XtPointer, XtPointer) {
    removeComposeImage();
    Display* dpy = XtDisplay(mainShell);
    // The pulled-down menu must be off the screen before the screen is read.
    XmUpdateDisplay(composeBar);
    XSync(dpy, False);
    IndexedPicture pic;
    if (!captureImage(mainShell, &pic)) {
        // Cancelled: nothing is attached, and nothing needs saying.
        return;
    }
    composeImage = pic;
    if (!showComposeImage()) {
        removeComposeImage();
        showError(msg(57, "Error manipulating image.\n"), msg(63, "Unable to capture image."));
    }
}

// Callback of the file dialog for both kinds of file. A picture replaces the present one, which is
// gone even if the new file cannot be read; a text is inserted at the cursor, among what is
// already written.
void loadComposeFile(const std::string& path) {
    if (imageRequest) {
        removeComposeImage();
        IndexedPicture pic;
        if (readGifFile(path, &pic) != gifRead) {
            showError(msg(62, "Invalid image.\n"), msg(65, "Unable to load file."));
            return;
        }
        composeImage = pic;
        if (!showComposeImage()) removeComposeImage();
        return;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "Error on stat: %s\n", strerror(errno));
        return;
    }
    FILE* in = fopen(path.c_str(), "r");
    if (!in) {
        showError(msg(60, "Error reading file.\n"), msg(65, "Unable to load file."));
        return;
    }
    std::string text;
    // Lines longer than 149 characters come in several reads and are joined again by the append.
    char line[150];
    while (fgets(line, sizeof line, in)) text += line;
    fclose(in);
    if (!text.empty())
        XmTextInsert(composeText, XmTextGetInsertionPosition(composeText), const_cast<char*>(text.c_str()));
}

void selectTextFile(Widget, XtPointer, XtPointer) {
    imageRequest = false;
    fileDialog(composeShell, loadComposeFile);
}

void selectImageFile(Widget, XtPointer, XtPointer) {
    imageRequest = true;
    fileDialog(composeShell, loadComposeFile);
}

// The image sender runs on by itself; a grandchild, so no zombie is left.
void startDetached(const std::vector<std::string>& argv) {
    // The first child exits right after forking, so the wait below is short, and the sender passes
    // to another parent that reaps it.
    pid_t pid = fork();
    if (pid == 0) {
        if (fork() == 0) {
            std::vector<std::string> args = argv;
            std::vector<char*> cargs;
            for (std::string& a : args) cargs.push_back(&a[0]);
            cargs.push_back(nullptr);
            execv(cargs[0], cargs.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the tool, which must not run or be flushed a second time.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// True when the mail went; otherwise the error box has said why.
bool sendMessage(const std::string& dest, const std::string& subject, const std::string& cc) {
    const char* headline = msg(64, "Unable to send message.");
    std::vector<std::string> recipients;
    std::string refused;
    // Cc names go to the mail command as plain recipients. The blank keeps the last destination
    // and the first Cc name from becoming one word.
    if (!splitRecipients(dest + " " + cc, &recipients, &refused)) {
        showError(std::string(msg(94, "A recipient may not begin with \"-\": ")) + refused + "\n", headline);
        return false;
    }
    if (recipients.empty()) {
        showError(msg(95, "No recipient given.\n"), headline);
        return false;
    }
    std::string text = fieldText(composeText);
    ImageParcel parcel;
    bool withImage = haveImage && sendImages;
    if (withImage) {
        std::vector<uint8_t> gif = encodeGif87(composeImage);
        if (!prepareImage(runDir, gif, &parcel)) {
            // prepareImage may stop halfway: parcel lists what it had recorded by then, and those
            // files are removed. If no file could be created, the encoded path is empty and unlink
            // just fails.
            unlink(parcel.encoded.c_str());
            for (const std::string& p : parcel.pieces) unlink(p.c_str());
            showError(msg(59, "Error writing to temporary file.\n"), headline);
            return false;
        }
        text = textWithTrailer(text, parcel);
    }
    int rc = runWithInput(mailArgv(subject, recipients), text);
    // -1 stands for a failed pipe, fork or wait, or for a killed command; 127 is what the child
    // exits with when execvp fails.
    if (rc == -1 || rc == 127) {
        if (withImage) {
            unlink(parcel.encoded.c_str());
            for (const std::string& p : parcel.pieces) unlink(p.c_str());
        }
        showError(msg(96, "Cannot execute the mail command.\n"), headline);
        return false;
    }
    if (withImage) {
        std::string all;
        for (size_t k = 0; k < recipients.size(); ++k) all += (k ? " " : "") + recipients[k];
        // The encoded file and its pieces are not removed here, because the sender runs on after
        // this returns and is given their path.
        startDetached({"/usr/QZ/bin/opmailSender", parcel.id, parcel.encoded, std::to_string(parcel.pieces.size()),
                       all});
    }
    return true;
}

void sendCompose(Widget, XtPointer, XtPointer) {
    setBusy(true);
    const std::string to = fieldText(destField);
    if (sendMessage(to, fieldText(subjectField), fieldText(ccField))) {
        emptyFields();
        clearText(nullptr, nullptr, nullptr);
        removeComposeImage();
        popdownShell(composeForm);
    }
    setBusy(false);
}

// The field is made first because the label is attached to its top, bottom and left edge. The
// returned field serves as above for the next row.
Widget labelledField(Widget form, Widget above, const char* name, int number, const char* text) {
    Widget field = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, above, XmNtopOffset, 4, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 130, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                           XmNheight, 40, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(msg(number, text)));
    XtVaCreateManagedWidget((std::string(name) + "Label").c_str(), xmLabelWidgetClass, form, XmNlabelString, s,
                            XmNalignment, XmALIGNMENT_END, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
                            field, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, field,
                            XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_WIDGET,
                            XmNrightWidget, field, XmNrightOffset, 6, nullptr);
    // The label keeps its own copy of the string, so this one can be freed.
    XmStringFree(s);
    return field;
}

// Called from openCompose while composeShell is null. The form is filled from top to bottom,
// because each row is attached to the widget above it, which has to exist first.
void createComposeWindow() {
    composeShell = XtVaCreatePopupShell("shell", xmDialogShellWidgetClass, mainShell, XmNtitle,
                                        msg(43, "Mail Tool - Compose"), XmNwidth, data.composeWindowWidth, XmNheight,
                                        data.composeWindowHeight, XmNx, data.composeWindowX, XmNy,
                                        data.composeWindowY,
                                        // Its text scrolls: it may stand
                                        // shorter below the main window's
                                        // menu bar.
                                        XmNminHeight, kLeastWindowHeight, nullptr);
    closeFromWindowManager(composeShell, closeCompose);
    composeForm = XtVaCreateWidget("mainWindowPaned", xmFormWidgetClass, composeShell, XmNwidth, 690, XmNheight, 550,
                                   nullptr);
    registerDialog(composeForm);
    composeBar = createMenuBar(composeForm);
    Widget file = addMenu(composeBar, msg(8, "File"), 'F');
    addMenuItem(file, msg(44, "Text..."), 'T', selectTextFile);
    imageItem = addMenuItem(file, msg(45, "Image..."), 'I', selectImageFile);
    addMenuItem(file, msg(46, "Close"), 'C', closeCompose);
    Widget deliver = addMenu(composeBar, msg(48, "Deliver"), 'D');
    addMenuItem(deliver, msg(47, "Send"), 'S', sendCompose);
    Widget clear = addMenu(composeBar, msg(52, "Clear"), 'C');
    addMenuItem(clear, msg(49, "Clear All"), 'C', clearAll);
    addMenuItem(clear, msg(50, "Text"), 'T', clearText);
    addMenuItem(clear, msg(51, "Image"), 'I', clearImage);
    captureMenu = addMenu(composeBar, msg(53, "Capture"), 'a');
    addMenuItem(captureMenu, msg(53, "Capture"), 'C', attachCapture);
    Widget help = addMenu(composeBar, msg(14, "Help"), 'H', true);
    addMenuItem(help, msg(14, "Help"), 'H', composeHelp);
    if (!sendImages) {
        XtSetSensitive(imageItem, False);
        // The Capture button is looked up by a name built from message 53, the same text addMenu
        // was given above, so the two have to change together.
        XtSetSensitive(XtNameToWidget(composeBar, widgetName(msg(53, "Capture"), "_b").c_str()), False);
    }

    destField = labelledField(composeForm, composeBar, "destination", 54, "Destination:");
    subjectField = labelledField(composeForm, destField, "subject", 55, "Subject:");
    ccField = labelledField(composeForm, subjectField, "cc", 56, "Cc:");
    Widget sep = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, composeForm, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, ccField, XmNtopOffset, 6, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget paned = XtVaCreateManagedWidget("paned", xmPanedWindowWidgetClass, composeForm, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, sep, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);
    composeText = textPane(paned, "composeText", true);
    imageArea = imagePane(paned, 200);
}

void openCompose(bool reply) {
    if (!composeShell) createComposeWindow();
    // Set on each opening, since one window serves both new messages and replies; composeHelp
    // picks its page by it.
    replyMode = reply;
    popupShell(composeForm, XtGrabNone);
}

}  // namespace

// Uses the last opening and the last closing bracket: "Desk <ops>" gives "ops". A missing bracket,
// or a closing one before the opening one, gives an empty string, and composeReply then uses the
// whole From text.
std::string extractAddress(const std::string& from) {
    size_t open = from.rfind('<');
    if (open == std::string::npos) return "";
    size_t close = from.rfind('>');
    if (close == std::string::npos || close < open) return "";
    return from.substr(open + 1, close - open - 1);
}

void composeNew(Widget, XtPointer, XtPointer) {
    setBusy(true);
    Activity = true;
    // Opening comes first, as it creates the fields that the next lines empty.
    openCompose(false);
    emptyFields();
    clearText(nullptr, nullptr, nullptr);
    removeComposeImage();
    Activity = false;
    setBusy(false);
}

void composeReply(Widget, XtPointer, XtPointer) {
    setBusy(true);
    Activity = true;
    int i = folder.recordAt(selectedPosition());
    // With no selection the window is not opened, and a message already being written stays as it
    // is.
    if (i < 0) {
        showError(msg(22, "No messages selected.\n"));
    } else {
        // A copy, so the reply does not depend on the folder's table staying unchanged while the
        // window opens.
        const MessageRecord m = folder.records()[static_cast<size_t>(i)];
        openCompose(true);
        std::string address = extractAddress(m.From);
        XmTextFieldSetString(destField, const_cast<char*>((address.empty() ? m.From : address).c_str()));
        XmTextFieldSetString(subjectField, const_cast<char*>(("Re:" + m.Subject).c_str()));
        XmTextFieldSetString(ccField, const_cast<char*>(""));
        clearText(nullptr, nullptr, nullptr);
        removeComposeImage();
    }
    Activity = false;
    setBusy(false);
}
