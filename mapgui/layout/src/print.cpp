// Printouts of the map database's records: a verbose block of labelled lines
// or one listing line each, labels from the map program's catalogue. A null
// string prints as empty text.
#include <stdio.h>
#include <string.h>

#include "layout/MapDbPrint.h"
#include "mapdb_internal.h"
#include "qzwformat.h"

using mapdb::catalogText;

namespace {

// A null pointer for "%s" is undefined in printf, so the record strings printed below pass through
// here.
const char* text(const char* s) { return s ? s : ""; }

// One state bit and its caption. The trailing blanks are part of the text, as captions are joined
// with nothing between them.
struct Caption {
    unsigned int flag;
    const char* text;
};

const char* captions(const Caption* table, size_t n, unsigned int state, char* buffer, size_t size) {
    // The buffer is static in the callers and strncat appends, so without this the captions of the
    // last call would stay in front.
    buffer[0] = 0;
    // Captions come in table order, and bits without a row are ignored. The size given to strncat
    // leaves room for the terminating zero, so a text that is too long is cut.
    for (size_t i = 0; i < n; ++i)
        if (state & table[i].flag) strncat(buffer, table[i].text, size - strlen(buffer) - 1);
    return buffer;
}

}  // namespace

const char* mapStateText(unsigned int state) {
    // State 0x30000 gives "Snapshot  LayoutOn  ", and a state with none of these bits gives empty
    // text. The row count passed below must follow the table. The next call overwrites the buffer,
    // so two results cannot be used in one printf.
    static const Caption table[] = {{0x10000, "Snapshot  "}, {0x20000, "LayoutOn  "}, {0x40000, "ShowUserPlane  "}};
    static char buffer[128];
    return captions(table, 3, state, buffer, sizeof buffer);
}

const char* submapStateText(unsigned int state) {
    // The same bits mean other things than in a map's state: 0x10000 is LayoutOn here but Snapshot
    // there, so each kind of record needs its own function. 0x90000 gives "LayoutOn Hidden ".
    static const Caption table[] = {{0x10000, "LayoutOn "}, {0x20000, "ShowUserPlane "}, {0x40000, "ScalingOn "},
                                    {0x80000, "Hidden "},   {0x100000, "NewConns "}};
    static char buffer[128];
    return captions(table, 5, state, buffer, sizeof buffer);
}

const char* symStateText(unsigned int state) {
    // The table jumps from 0x80000 to 0x1000000; the four bits between print nothing. All eight
    // captions together take 82 characters, which the buffer holds.
    static const Caption table[] = {{0x10000, "Placed "},         {0x20000, "Hidden "},
                                    {0x40000, "NoLabelDisplay "}, {0x80000, "Executable "},
                                    {0x1000000, "StarCenter "},   {0x2000000, "MetaConn "},
                                    {0x4000000, "End1Shadow "},   {0x8000000, "End2Shadow "}};
    static char buffer[128];
    return captions(table, 8, state, buffer, sizeof buffer);
}

// No object state bit has a caption, so the verbose printout shows the label with nothing after
// it.
const char* objStateText(unsigned int) { return ""; }

const char* compoundSchemeText(int scheme) {
    static char buffer[80];
    // A value outside 1 to 3, 0 included, prints as "ERROR" rather than being left out.
    const char* caption = scheme == 1 ? "Default" : scheme == 2 ? "Most Critical" : scheme == 3 ? "Thresholds" : "ERROR";
    snprintf(buffer, sizeof buffer, "%s", caption);
    return buffer;
}

const char* mapPermissionText(int accessLevel, int longForm) {
    static char buffer[16];
    // Captions are padded to one width, 10 characters in the long form and 4 in the short, so that
    // what follows lines up. A new caption must keep that width and fit the 16-byte buffer.
    const char* caption;
    if (longForm)
        caption = accessLevel == 3 ? "Read/Write" : accessLevel == 2 ? "Read Only " : accessLevel == 1 ? "No Access "
                                                                                                        : "Unknown   ";
    else
        caption = accessLevel == 3 ? "R/W " : accessLevel == 2 ? "R/O " : accessLevel == 1 ? "None" : "Unk ";
    snprintf(buffer, sizeof buffer, "%s", caption);
    return buffer;
}

void printMapInfo(const mapinfo* r, int verbose) {
    if (!r) return;
    if (!verbose) {
        // The bit mapStateText shows as "Snapshot". Both layouts line up: a snapshot's two names
        // take 16 + 1 + 16 = 33 columns, the width of the single name of a map. Longer names are
        // cut by the precision.
        if (r->state & 0x10000)
            printf(catalogText(18, "Snapshot %-16.16s %-16.16s %-10.10s  %s\n"), text(r->name), text(r->snapshotName),
                   mapPermissionText(r->accessLevel, 1), QZwFormatTime(r->creationTime));
        else
            printf(catalogText(19, "Map      %-33.33s %-10.10s  %s\n"), text(r->name),
                   mapPermissionText(r->accessLevel, 1), QZwFormatTime(r->creationTime));
        return;
    }
    // Each number belongs to the default beside it. If a default's conversions change, catalogue
    // texts with the old ones no longer match and the default is printed instead, so change both
    // together.
    printf(catalogText(1, "Map Name: %s\n"), text(r->name));
    printf(catalogText(2, "Map Snapshot Directory: %s\n"), text(r->snapshotDir));
    printf(catalogText(3, "Map Snapshot Name: %s\n"), text(r->snapshotName));
    printf(catalogText(4, "Map User Access Permissions: %s\n"), mapPermissionText(r->accessLevel, 0));
    printf(catalogText(5, "Map Comments: %s\n"), text(r->comments));
    printf(catalogText(6, "Map State: %s\n"), mapStateText(r->state));
    printf(catalogText(7, "Map Creation Time: %s\n"), QZwFormatTime(r->creationTime));
    // Shown twice, as the raw number and as a time, which allows comparing stamps exactly.
    printf(catalogText(8, "Map Mapdb object time: %d, (%s)\n"), r->mapdbTimeStamp,
           QZwFormatTime(static_cast<time_t>(r->mapdbTimeStamp)));
    // A zero time is left out; it would otherwise print as a date at the start of the epoch.
    if (r->lastClosedTime != 0) printf(catalogText(9, "Map Last Closed Time: %s\n"), QZwFormatTime(r->lastClosedTime));
    printf(catalogText(10, "Map Root Submap ID: %s\n"), QZwFormatSubmapId(r->rootSubmapId));
    printf(catalogText(11, "Map Home Submap ID: %s\n"), QZwFormatSubmapId(r->homeSubmapId));
    printf(catalogText(12, "Map Compound Status Scheme: %s\n"), compoundSchemeText(r->compoundScheme));
    printf(catalogText(13, "Map Compound Status Marginal Threshold: %d\n"), r->marginalThreshold);
    printf(catalogText(14, "Map Compound Status Critical Threshold: %d\n"), r->criticalThreshold);
    printf(catalogText(15, "Map Last Symbol ID: %s\n"), QZwFormatSymbolId(r->lastSymbolId));
    printf(catalogText(16, "Map Last Submap ID: %s\n"), QZwFormatSubmapId(r->lastSubmapId));
    // The label has no values to fill in, so it is printed as an argument and not used as a
    // format.
    printf("%s", catalogText(17, "Map Application List:\n"));
    // Follows the next pointers to a null one; an empty list leaves just the heading. These labels
    // do not come from the catalogue.
    for (const MapAppInfo* a = r->appList; a; a = a->next) {
        printf("\tApplication: %s\n", text(a->appName));
        printf("\tApplication Object Id: %s\n", QZwFormatObjectId(a->appObjectId));
    }
    printf("\n");
}

void printObjInfo(const objinfo* r, int verbose) {
    if (!r) return;
    if (!verbose) {
        // Both forms show the statuses by name, but only this one formats the object id through
        // QZwFormatObjectId; the verbose block prints it as a decimal number.
        printf(catalogText(37, "Object   %-12.12s %-20.20s %-21.21s\n"), QZwFormatObjectId(r->objectId),
               QZwFormatStatusType(static_cast<int>(r->status)), QZwFormatStatusType(static_cast<int>(r->compoundStatus)));
        return;
    }
    printf(catalogText(32, "Object ID: %d\n"), static_cast<int>(r->objectId));
    printf(catalogText(33, "Object State: %s\n"), objStateText(r->state));
    printf(catalogText(34, "Object Comments: %s\n"), text(r->comments));
    printf(catalogText(35, "Object Status: %s\n"), QZwFormatStatusType(static_cast<int>(r->status)));
    printf(catalogText(36, "Object Compound Status: %s\n"), QZwFormatStatusType(static_cast<int>(r->compoundStatus)));
    printf("\n");
}

void printSubmapInfo(const submapinfo* r, int verbose) {
    if (!r) return;
    if (!verbose) {
        // Width and precision are equal in each column, so a short value is padded and a long one
        // cut: a name of 25 characters shows its first 20.
        printf(catalogText(67, "Submap   %-12.12s %-20.20s %-10.10s %-10.10s %-14.14s\n"), QZwFormatSubmapId(r->submapId),
               text(r->name), QZwFormatSubmapPolicy(r->policy), QZwFormatObjectId(r->parentObjectId),
               QZwFormatLayoutStyle(r->layoutStyle));
        return;
    }
    printf(catalogText(38, "Submap ID: %s\n"), QZwFormatSubmapId(r->submapId));
    printf(catalogText(39, "Submap State: %s\n"), submapStateText(r->state));
    printf(catalogText(40, "Submap Name: %s\n"), text(r->name));
    printf(catalogText(41, "Submap Comments: %s\n"), text(r->comments));
    printf(catalogText(42, "Submap Background Graphics file: %s\n"), text(r->backgroundFile));
    printf(catalogText(43, "Submap Creating Application: %s\n"), text(r->creatingApp));
    printf(catalogText(44, "Submap Parent Object ID: %s\n"), QZwFormatObjectId(r->parentObjectId));
    printf(catalogText(45, "Submap Parent Submap ID: %s\n"), QZwFormatSubmapId(r->parentSubmapId));
    printf(catalogText(46, "Submap Policy: %s\n"), QZwFormatSubmapPolicy(r->policy));
    // Printed as a bare number, unlike the policy and the layout style around it, which are shown
    // by name.
    printf(catalogText(47, "Submap Type: %d\n"), r->type);
    printf(catalogText(48, "Submap Layout Style: %s\n"), QZwFormatLayoutStyle(r->layoutStyle));
    printf(catalogText(49, "Submap Width: %d\n"), r->width);
    printf(catalogText(50, "Submap Height: %d\n"), r->height);
    printf(catalogText(51, "Submap Zoom Factor: %f\n"), static_cast<double>(r->zoomFactor));
    printf(catalogText(52, "Submap Base Zoom Width: %d\n"), r->baseZoomWidth);
    printf(catalogText(53, "Submap Base Zoom Height: %d\n"), r->baseZoomHeight);
    printf(catalogText(54, "Submap Window Width: %d\n"), r->windowWidth);
    printf(catalogText(55, "Submap Window Height: %d\n"), r->windowHeight);
    printf(catalogText(56, "Submap Window X Coordinate: %d\n"), r->windowX);
    printf(catalogText(57, "Submap Window Y Coordinate: %d\n"), r->windowY);
    printf(catalogText(58, "Submap Bus Upper X: %d\n"), r->busUpperX);
    printf(catalogText(59, "Submap Bus Upper Y: %d\n"), r->busUpperY);
    printf(catalogText(60, "Submap Bus Row Width: %d\n"), r->busRowWidth);
    printf(catalogText(61, "Submap Bus Row Height: %d\n"), r->busRowHeight);
    printf(catalogText(62, "Submap Bus Num Rows: %d\n"), r->busNumRows);
    printf(catalogText(63, "Submap Bus Last X: %d\n"), r->busLastX);
    printf(catalogText(64, "Submap Circle Radius: %d\n"), r->circleRadius);
    printf(catalogText(65, "Submap Circle Center X: %d\n"), r->circleCenterX);
    printf(catalogText(66, "Submap Circle Center Y: %d\n"), r->circleCenterY);
    printf("\n");
}

void printSymInfo(const syminfo* r, int verbose) {
    if (!r) return;
    if (!verbose) {
        // The columns have the widths of the submap listing (12, 20, 10, 10, 14), so both kinds of
        // line align in one list.
        printf(catalogText(90, "Symbol   %-12.12s %-20.20s %-10.10s %-10.10s %-14.14s\n"), QZwFormatSymbolId(r->symbolId),
               text(r->label), QZwFormatObjectId(r->objectId), QZwFormatSubmapId(r->submapId),
               QZwFormatSymbolVariety(r->variety));
        return;
    }
    printf(catalogText(68, "Symbol ID: %s\n"), QZwFormatSymbolId(r->symbolId));
    printf(catalogText(69, "Symbol State: %s\n"), symStateText(r->state));
    printf(catalogText(70, "Symbol Label: %s\n"), text(r->label));
    printf(catalogText(71, "Symbol Object ID: %s\n"), QZwFormatObjectId(r->objectId));
    printf(catalogText(72, "Symbol Submap ID: %s\n"), QZwFormatSubmapId(r->submapId));
    printf(catalogText(73, "Symbol Variety: %s\n"), QZwFormatSymbolVariety(r->variety));
    printf(catalogText(74, "Symbol Symbol Type: %s\n"), QZwFormatSymbolType(r->symbolType));
    printf(catalogText(75, "Symbol Plane: %s\n"), QZwFormatPlaneType(r->plane));
    printf(catalogText(76, "Symbol Status: %s\n"), QZwFormatStatusType(static_cast<int>(r->status)));
    printf(catalogText(77, "Symbol Status Source: %s\n"), QZwFormatStatusSource(r->statusSource));
    printf(catalogText(78, "Symbol Placement Type: %s\n"), QZwFormatPlacementType(r->placementType));
    printf(catalogText(79, "Symbol X Coord: %d\n"), r->x);
    printf(catalogText(80, "Symbol Y Coord: %d\n"), r->y);
    printf(catalogText(81, "Symbol Predecessor Symbol ID: %s\n"), QZwFormatSymbolId(r->predecessorId));
    printf(catalogText(82, "Symbol Connection Endpoint 1 Symbol ID: %s\n"), QZwFormatSymbolId(r->end1Id));
    printf(catalogText(83, "Symbol Connection Endpoint 2 Symbol ID: %s\n"), QZwFormatSymbolId(r->end2Id));
    printf(catalogText(84, "Symbol Applications: %d\n"), static_cast<int>(r->numAppNames));
    // The count above is printed as stored. If the array is null no names follow, whatever the
    // count says, and a null entry prints as an empty line.
    for (unsigned int i = 0; r->appNames && i < r->numAppNames; ++i) printf("\t%s\n", text(r->appNames[i]));
    printf(catalogText(85, "Symbol Behavior: %s\n"), QZwFormatBehavior(r->behavior));
    printf(catalogText(86, "Symbol Executable Application: %s\n"), text(r->exec.application));
    printf(catalogText(87, "Symbol Executable Action: %s\n"), text(r->exec.action));
    printf(catalogText(88, "Symbol Executable Target Policy: %d\n"), r->exec.targetPolicy);
    printf("%s", catalogText(89, "Symbol Executable Targets:\n"));
    // Guarded like the application names: a null array prints just the heading, even with a count
    // above 0.
    for (unsigned int i = 0; r->exec.targets && i < r->exec.numTargets; ++i)
        printf("\t%s\n", QZwFormatObjectId(r->exec.targets[i]));
    printf("\n");
}
