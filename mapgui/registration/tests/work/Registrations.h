// The registration files the work area tests read.
#pragma once

#include <string>

namespace worktest {

// Supplies two application bodies as registration text, without the enclosing name and braces that
// the fixture's app() adds. Both declare a Tools menu bar, so loading them together merges two
// applications' entries into one menu.
inline const char* alphaBody() {
    return "    Command \"alpha\";\n"
           "    MenuBar \"Tools\"\n"
           "    {\n"
           "        \"Ping\"     f.action \"Ping\";\n"
           "        \"Shell\"    ! \"xterm -e top\";\n"
           "        \"Legend\"   f.disp_legend;\n"
           "    }\n"
           "    ObjectMenu\n"
           "    {\n"
           "        \"Ping It\"  f.action \"Ping\";\n"
           "    }\n"
           "    Action \"Ping\" { Command \"ping\"; }\n"
           "    Action \"Trace\" { Command \"trace\"; }\n"
           "    Tool \"Pinger\" { Action \"Ping\"; }\n";
}

// The entry is labelled Trace but runs Run, while Alpha has an action called Trace.
inline const char* betaBody() {
    return "    Command \"beta\";\n"
           "    MenuBar \"Tools\"\n"
           "    {\n"
           "        \"Trace\"    f.action \"Run\";\n"
           "    }\n"
           "    Action \"Run\" { Command \"run\"; }\n";
}

}  // namespace worktest
