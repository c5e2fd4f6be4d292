// What the two help dialogs share: the applications they list and their
// scrolled lists' filling, sizing and emptying.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

class App;

namespace helpdialogs {

// The registered applications in the registry's order, without the
// program's own built-in ones.
std::vector<App*> listedApps();
void setListItems(Widget list, char** texts, int count);
// One and a half times the width of the label's text.
void sizeListToLabel(Widget list, Widget label);
void emptyList(Widget list);

}  // namespace helpdialogs
