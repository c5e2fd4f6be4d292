// The file chooser of the file commands, shown with the rule-set filter.
#pragma once

#include <Xm/Xm.h>

// Keeps a reusable file dialog together with the one callback that receives the path picked in it.
class rsFileChsr {
public:
    using Callback = int (*)(void* client, const char* path);

    rsFileChsr(Widget parent, const char* title);
    ~rsFileChsr();
    rsFileChsr(const rsFileChsr&) = delete;
    rsFileChsr& operator=(const rsFileChsr&) = delete;

    // Replaces the earlier callback. The path it gets points into a local string, so it must be
    // copied to outlive the call.
    void SetCallback(Callback cb, void* client) {
        callback_ = cb;
        client_ = client;
    }
    void Show();
    Widget dialog() const { return dialog_; }

    static void OKCallback(Widget, XtPointer, XtPointer);
    static void CancelCallback(Widget, XtPointer, XtPointer);

private:
    Widget dialog_;
    Callback callback_ = nullptr;
    void* client_ = nullptr;
};
