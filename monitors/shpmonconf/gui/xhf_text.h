// Writers of the messages area and the fields: each puts a string, a number
// or one character into a multi-line text or a single-line text field,
// replacing its content or appended at its end.
#pragma once

#include <X11/Intrinsic.h>

void XhfTextWrite(Widget text, const char* value, bool replace);
void XhfTextWriteInt(Widget text, int value, bool replace);
void XhfTextWriteChar(Widget text, char value, bool replace);
void XhfTextFieldWrite(Widget field, const char* value, bool replace);
void XhfTextFieldWriteInt(Widget field, int value, bool replace);
void XhfTextFieldWriteChar(Widget field, char value, bool replace);
