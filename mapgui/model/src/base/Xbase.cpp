/*
 * Fills the program's settings from the X resource database and gives the rest of the program
 * access to them through the global xbase. The constructor publishes the object; loadResources and
 * loadEuiResources then each fill a structure once, using a widget to reach the database. The
 * first uses the table here, whose entries tie a resource name to a field's offset and size, and
 * the second a table defined elsewhere. The two accessors answer null while there is no Xbase.
 */
#include "model/Xbase.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "model/Exit.h"
#include "model/Globals.h"

namespace {

// Each entry's size is its field's, so a resource never writes past it.
#define RES(field, cls, rep, defRep, defValue)                                                              \
    {const_cast<char*>(#field), const_cast<char*>(cls), const_cast<char*>(rep),                             \
     sizeof(XbaseResources::field), static_cast<Cardinal>(offsetof(XbaseResources, field)),                 \
     const_cast<char*>(defRep), (XtPointer)(defValue)}
#define PIXEL(field, cls, def) RES(field, cls, XmRPixel, XmRString, def)
// Immediate defaults are the value itself carried in the pointer, so the number is widened to
// pointer size first. The PIXEL, STR and FONT defaults are strings instead, and those for pixels
// and fonts are converted by Xt.
#define DIM(field, cls, def) RES(field, cls, XmRDimension, XmRImmediate, intptr_t{def})
#define STR(field, cls, def) RES(field, cls, XmRString, XmRString, def)
#define BOOL(field, cls, def) RES(field, cls, XmRBoolean, XmRImmediate, intptr_t{def})
#define INT(field, cls, def) RES(field, cls, XmRInt, XmRImmediate, intptr_t{def})
#define FONT(field, cls, def) RES(field, cls, XmRFontList, XmRString, def)

// Must equal the number of entries below, as it is also the count given to Xt. Too small a number
// fails to compile; too large a one leaves zeroed entries at the end.
constexpr int resource_num = 33;

// The field name doubles as the resource name, so renaming a field in XbaseResources also changes
// what users must write in their resource files. Each representation has to suit its field's type,
// since Xt stores a value of the field's size at its offset.
XtResource resourceTable[resource_num] = {
    PIXEL(mapBackground, "MapBackground", "grey66"),
    DIM(mapWidth, "MapWidth", 600),
    DIM(mapHeight, "MapHeight", 500),
    DIM(legendXOffset, "LegendXOffset", 75),
    DIM(legendYOffset, "LegendYOffset", 75),
    DIM(addObjectXOffset, "AddObjectXOffset", 70),
    DIM(addObjectYOffset, "AddObjectYOffset", 70),
    PIXEL(logoForeground, "LogoForeground", "black"),
    PIXEL(logoBackground, "LogoBackground", "LightGrey"),
    STR(logoName, "LogoName", "wyck_logo"),
    STR(mapName, "MapName", nullptr),
    STR(initFile, "InitFile", nullptr),
    STR(imageDirectory, "ImageDirectory", "/usr/QZ/backgrounds"),
    BOOL(readOnly, "ReadOnly", False),
    BOOL(uiTest, "UiTest", False),
    BOOL(overrideAcknowledge, "OverrideAcknowledge", False),
    BOOL(displayCopyRightWindow, "displayCopyRightWindow", True),
    BOOL(createMap, "CreateMap", False),
    INT(attributesWidth, "AttributesWidth", 680),
    INT(attributesHeight, "AttributesHeight", 310),
    INT(minimumSubmapBorder, "MinimumSubmapBorder", 30),
    INT(queryTimeout, "QueryTimeout", 120),
    INT(closeTimeout, "CloseTimeout", 60),
    INT(defaultRadius, "DefaultRadius", 15),
    INT(busSymbolRadius, "busSymbolRadius", 15),
    INT(ringSymbolRadius, "ringSymbolRadius", 15),
    INT(connSymbolRadius, "connSymbolRadius", 15),
    INT(meshSymbolRadius, "meshSymbolRadius", 15),
    INT(checkZoomAllocation, "checkZoomAllocation", 10),
    INT(starSymbolRadius, "starSymbolRadius", 15),
    FONT(menuBarFont, "MenuBarFont", "fixed"),
    FONT(submapPopupMenuFont, "SubmapPopupMenuFont", "fixed"),
    FONT(symbolPopupMenuFont, "SymbolPopupMenuFont", "fixed"),
};

}  // namespace

// Reads the global disp, so the display has to be open first, or screen stays null.
Xbase::Xbase(XtAppContext context, int count, char** vector) : argv(vector), argc(count), appContext(context) {
    screen = disp ? DefaultScreenOfDisplay(disp) : nullptr;
    resourcesLoaded = false;
    euiLoaded = false;
    xbase = this;
}

Xbase::~Xbase() = default;

// Later calls return at once, so the first widget decides the lookup. outOfMemory does not return,
// so the structure exists when Xt fills it.
void Xbase::loadResources(Widget w) {
    if (resourcesLoaded) return;
    resources_ = new (std::nothrow) XbaseResources;
    if (!resources_) outOfMemory("Xbase::loadResources");
    XtGetApplicationResources(w, resources_, resourceTable, resource_num, nullptr, 0);
    resourcesLoaded = true;
}

void Xbase::loadEuiResources(Widget w) {
    if (euiLoaded) return;
    euiResources_ = new (std::nothrow) EuiResources;
    if (!euiResources_) outOfMemory("Xbase::loadEuiResources");
    XtGetApplicationResources(w, euiResources_, ::euiResources, eui_resource_num, nullptr, 0);
    euiLoaded = true;
}

void Xbase::addActions(XtActionList actions, Cardinal count) { XtAppAddActions(appContext, actions, count); }

// Callers must allow for null, as closeTimeoutMinutes does by falling back to 60 seconds.
XbaseResources* getResources() { return xbase ? xbase->resources() : nullptr; }

EuiResources* getEuiResources() { return xbase ? xbase->euiResources() : nullptr; }
