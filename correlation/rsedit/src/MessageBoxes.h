// The editor's modal boxes: a question (Yes/No), a warning (OK) and the
// slot question of a two-input node. Each runs its own event loop until it
// is answered, closed by the window manager, unmanaged or destroyed.
#pragma once

#include <Xm/Xm.h>

#include <string>

// True only for Yes.
bool AskQuestion(Widget parent, const char* question);
void ShowWarning(Widget parent, const char* message);
// 1 or 2, or 0 for Cancel and for the window manager's close.
int AskSlot(Widget parent);

// A catalogue format of set 1 (number 0: the format itself) filled with
// one text, or with a number for its first "%d" and a text; the text is
// data, never a format.
std::string formatMessage(int number, const char* format, const char* text);
std::string formatMessage(int number, const char* format, int value, const char* text);
