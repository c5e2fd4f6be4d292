// Two applications with tools for the palette: one label registered by both
// (merged), precedences set, unset and low, an item the user may not read
// and one the user may not run, each tool with its selection mechanisms;
// and an application whose actions have nothing to start.
#pragma once

#include <map>
#include <string>

inline const std::map<std::string, std::string>& toolFixtures() {
    static const std::map<std::string, std::string> files = {
        {"alpha",
         "Application \"Alpha\" {\n"
         "    Command \"RECORDER\";\n"
         "    Tool <40> \"Ping\" { Icon Solid \"red\"; LabelColor \"blue\"; SelectionMechanism single-click; "
         "Action \"ping\"; }\n"
         "    Tool <10> \"Low\" { Icon Solid \"yellow\"; SelectionMechanism double-click; Action \"any\"; }\n"
         "    Tool \"Unset\" { Icon Solid \"orange\"; Action \"any\"; }\n"
         "    Action \"ping\" { MaxSelected 0; }\n"
         "    Action \"any\" { }\n"
         "}\n"},
        {"beta",
         "Application \"Beta\" {\n"
         "    Command \"RECORDER\";\n"
         "    Tool <40> \"Ping\" { Icon Solid \"green\"; SelectionMechanism single-click, drag-drop; "
         "Action \"pong\"; }\n"
         "    Tool <60> \"High\" { Icon Gif \"high.gif\"; Action \"need\"; }\n"
         "    Tool \"Secret\" { Icon Solid \"black\"; Action \"pong\"; }\n"
         "    Tool \"Locked\" { Icon Bitmap \"locked.xbm\"; SelectionMechanism single-click; Action \"pong\"; }\n"
         "    Action \"pong\" { MaxSelected 2; }\n"
         "    Action \"need\" { MinSelected 1; }\n"
         "}\n"},
        {"gamma",
         "Application \"Gamma\" {\n"
         "    Tool <5> \"Broken\" { Icon Solid \"gray\"; SelectionMechanism single-click; Action \"nowhere\"; }\n"
         "    Action \"nowhere\" { }\n"
         "}\n"},
    };
    return files;
}
