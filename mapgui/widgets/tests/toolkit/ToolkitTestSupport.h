// Helpers of the GUI library's tests: standard error caught into a string
// (the shield's debug lines), source line numbers taken out of them so that
// golden files survive edits, and short widget queries.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <Xm/Xm.h>

#include <cstdio>
#include <regex>
#include <string>

#include "qztest.h"

namespace tktest {

// Everything written to standard error between construction and take().
class StderrCapture {
public:
    StderrCapture() {
        path_ = qztest::makeTempDir("stderr") + "/err";
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string take() {
        restore();
        return qztest::readFile(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

// "line 123" -> "line N": the shield's lines name source lines.
inline std::string withoutLineNumbers(const std::string& s) {
    return std::regex_replace(s, std::regex("line [0-9]+"), "line N");
}

inline std::string labelOf(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char* text = nullptr;
    if (s) XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string out = text ? text : "";
    XtFree(text);
    if (s) XmStringFree(s);
    return out;
}

inline int intResource(Widget w, const char* name) {
    int v = 0;
    XtVaGetValues(w, name, &v, nullptr);
    return v;
}

inline unsigned char byteResource(Widget w, const char* name) {
    unsigned char v = 0;
    XtVaGetValues(w, name, &v, nullptr);
    return v;
}

inline short shortResource(Widget w, const char* name) {
    short v = 0;
    XtVaGetValues(w, name, &v, nullptr);
    return v;
}

inline Widget widgetResource(Widget w, const char* name) {
    Widget v = nullptr;
    XtVaGetValues(w, name, &v, nullptr);
    return v;
}

}  // namespace tktest
