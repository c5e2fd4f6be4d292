// xzrApplicationShellWidgetClass: the application shell of map
// applications. With "euiManaged" set, its window goes to the map program's
// display shell once realized (as its own window there when "outside" is
// set too); the icon resources fill the icon the display shell shows for it.
// "dialogs" and "numDialogs" hold the application's dialogs, which stay over
// the window wherever it is shown.
#pragma once

#include <X11/Intrinsic.h>

#define XzrNeuiManaged const_cast<String>("euiManaged")
#define XzrCEuiManaged const_cast<String>("EuiManaged")
#define XzrNoutside const_cast<String>("outside")
#define XzrCOutside const_cast<String>("Outside")
#define XzrNdialogs const_cast<String>("dialogs")
#define XzrCDialogs const_cast<String>("Dialogs")
#define XzrNnumDialogs const_cast<String>("numDialogs")
#define XzrCNumDialogs const_cast<String>("NumDialogs")
#define XzrNiconPicture const_cast<String>("iconPicture")
#define XzrNiconColor const_cast<String>("iconColor")
#define XzrNiconLabel const_cast<String>("iconLabel")
#define XzrNiconLabelColor const_cast<String>("iconLabelColor")
#define XzrNiconType const_cast<String>("iconType")
#define XzrCIconText const_cast<String>("IconText")
#define XzrCIconType const_cast<String>("IconType")

extern WidgetClass xzrApplicationShellWidgetClass;

// Whether the shell's window went to a display shell.
Boolean XzrApplShellHandedOver(Widget shell);
