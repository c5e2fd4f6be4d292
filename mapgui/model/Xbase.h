// The map program's application base object with its X application
// resources and the framework's resources.
#pragma once

#include <Xm/Xm.h>

#include "classes/EuiResources.h"

// The program's 32 application resources, in the table's order.
struct XbaseResources {
    Pixel mapBackground{};
    Dimension mapWidth{};
    Dimension mapHeight{};
    Dimension legendXOffset{};
    Dimension legendYOffset{};
    Dimension addObjectXOffset{};
    Dimension addObjectYOffset{};
    Pixel logoForeground{};
    Pixel logoBackground{};
    String logoName{};
    String mapName{};
    String initFile{};
    String imageDirectory{};
    Boolean readOnly{};
    Boolean uiTest{};
    Boolean overrideAcknowledge{};
    Boolean displayCopyRightWindow{};
    Boolean createMap{};  // a map named that does not exist is made (-newmap)
    int attributesWidth{};
    int attributesHeight{};
    int minimumSubmapBorder{};
    int queryTimeout{};
    int closeTimeout{};          // seconds
    int defaultRadius{};
    int busSymbolRadius{};
    int ringSymbolRadius{};
    int connSymbolRadius{};
    int meshSymbolRadius{};
    int checkZoomAllocation{};
    int starSymbolRadius{};
    XmFontList menuBarFont{};
    XmFontList submapPopupMenuFont{};
    XmFontList symbolPopupMenuFont{};
};

class Xbase {
public:
    // Sets xbase.
    Xbase(XtAppContext appContext, int argc, char** argv);
    virtual ~Xbase();

    // The first call reads the record; later calls do nothing.
    void loadResources(Widget w);
    void loadEuiResources(Widget w);
    void addActions(XtActionList actions, Cardinal count);
    XbaseResources* resources() const { return resources_; }
    EuiResources* euiResources() const { return euiResources_; }

    const char* name = "qzw";
    const char* className = "QZw";
    char** argv = nullptr;
    int argc = 0;
    Screen* screen = nullptr;
    XtAppContext appContext = nullptr;
    XbaseResources* resources_ = nullptr;
    bool resourcesLoaded = false;
    EuiResources* euiResources_ = nullptr;
    bool euiLoaded = false;
};

// The records through xbase, or null when there is none.
XbaseResources* getResources();
EuiResources* getEuiResources();
