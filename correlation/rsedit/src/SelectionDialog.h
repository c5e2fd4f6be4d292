// The selection sub-dialog of a node dialog: a list of the values a field
// may take, the chosen one in a selection text, and OK copying it into the
// owning dialog's field. At most one sub-dialog of a kind is open in the
// whole editor; it goes with its owner, whose shell is its parent.
#pragma once

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <vector>

class SelectionDialog {
public:
    struct Kind {
        const char* prefix;  // names the shell, the text, the label and the list
        int titleNumber;
        const char* title;
        const char* helpKey;
        bool editable;  // whether the selection text takes typing
        // Names that differ from the prefix's (null: the prefix's).
        const char* textName = nullptr;
        const char* labelName = nullptr;
        const char* listName = nullptr;
        // A button of its own above the selection text (named, with its
        // catalogue text), when given.
        const char* extraName = nullptr;
        int extraNumber = 0;
        const char* extraLabel = nullptr;
    };

    // Opens the kind's sub-dialog over the pressed button, filling `target`
    // on OK; does nothing while one of the kind is open anywhere. Returns
    // the sub-dialog, or null when none was made. `key` names the open
    // flag when it is not the kind's own (one per owning dialog). A chosen
    // item goes into the selection text through `chosen` when given (the
    // code an item stands for); the sub-dialog is `width` pixels wide.
    using Chosen = std::function<std::string(const std::string& item)>;
    static SelectionDialog* open(const Kind& kind, Widget pressed, Widget target,
                                 const std::vector<std::string>& items, const std::string& key = "",
                                 Chosen chosen = nullptr, int width = 300);
    static bool isOpen(const std::string& key);

    // The event attributes: the trap's six, then "1" to "50".
    static std::vector<std::string> eventAttributes();
    // The event attributes with the event's severity, category and source
    // in front.
    static std::vector<std::string> extendedAttributes();

    // Called after OK has filled the owner's field.
    void onFilled(std::function<void()> filled) { filled_ = std::move(filled); }
    // Called when the kind's own button is pressed.
    void onExtra(std::function<void()> extra) { extra_ = std::move(extra); }
    // Called once the sub-dialog is gone, however it went.
    void onGone(std::function<void()> gone) { gone_ = std::move(gone); }
    // Closes it now: the kind is free at once, before the shell has gone.
    void close();

    Widget shell() const { return shell_; }
    Widget list() const { return list_; }
    Widget text() const { return text_; }

    // The object id sources: "Origin", then "1" to "50".
    static std::vector<std::string> varbindSources();

private:
    SelectionDialog(const Kind& kind, Widget pressed, Widget target, const std::vector<std::string>& items,
                    const std::string& key, Chosen chosen, int width);
    static void listCB(Widget w, XtPointer client, XtPointer call);
    static void okCB(Widget w, XtPointer client, XtPointer call);
    static void cancelCB(Widget w, XtPointer client, XtPointer call);
    static void destroyCB(Widget w, XtPointer client, XtPointer call);
    static void extraCB(Widget w, XtPointer client, XtPointer call);
    // Frees the kind's open flag when this one holds it.
    void release();

    std::string key_;
    Chosen chosen_;
    std::function<void()> filled_;
    std::function<void()> extra_;
    std::function<void()> gone_;
    std::string helpKey_;
    Widget target_;
    Widget shell_ = nullptr;
    Widget list_ = nullptr;
    Widget text_ = nullptr;
};
