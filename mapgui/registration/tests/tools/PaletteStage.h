// The display shell's tool palette filled by the program's tool palette
// manager from registration files: the shipped own application and the
// test's applications, read by the real parser and loaders over a real
// object database, and a map whose selection the test sets.
#pragma once

#include "ToolStage.h"

#include <map>
#include <string>
#include <vector>

#include "model/Map.h"
#include "model/Selection.h"

class ApplTool;
class App;
class ToolItem;

// A map the test selects on: only its selection list is asked for.
class StageMap : public Map {
public:
    StageMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

class PaletteStage : public ToolStage {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registration files of the test, by file name; "RECORDER" in a text
    // stands for the recorder script. With `shipped` the station's own
    // application file is among them.
    void registerFiles(const std::map<std::string, std::string>& files, bool shipped = true);
    // Loads the registrations, starts the display shell and fills its
    // palette; createTools' result.
    int buildPalette(const std::string& appDefaults = "tall");

    // The palette tools in display order.
    std::vector<ToolItem*> paletteTools() const;
    std::vector<std::string> labels() const;
    ToolItem* tool(const std::string& label) const;
    ApplTool* button(const std::string& label) const;
    // "App:action" for each action of the palette tool, in order.
    std::vector<std::string> actionsOf(const std::string& label) const;
    // The labels of the application tools' boxes as the column stacks them
    // (each box attached under the one before).
    std::vector<std::string> column() const;
    // Labels of the tools whose buttons are sensitive.
    std::vector<std::string> sensitiveTools() const;

    // The map as the view's map (null: no map) with `count` objects
    // selected; a changed selection counts as a change of the map's
    // selection only with `bump`.
    void select(StageMap* map, int count, bool bump = true);

    // The palette's shell, dumped against a golden file of this directory,
    // and a screenshot kept.
    void dumpPalette(const std::string& name);

    App* app(const char* name) const;
    std::string root;
    StageMap* map = nullptr;
    SelectionList* selection = nullptr;
    int selected = 0;
    // The selected objects' ids when set (else `selected` made-up ids).
    std::vector<QZwObjectId> selectedIds;
};
