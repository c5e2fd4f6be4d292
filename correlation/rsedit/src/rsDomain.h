// The rule-set document: the one rule set file open in the editor, its
// working copy beside it, the rule set in memory, and the editor nodes and
// lines that show it in the graph.
//
// The file is read only by copying it into the working copy at open, and
// written only at Save, from the working copy, through rsfiles::replace.
// Save refuses to write what would lose rules without asking: a rule set
// that was not read whole, and new nodes that no line joins to the root
// (the file holds only what the root reaches).
#pragma once

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CorrelationDef;
class Dnode;
class rsGuiNode;

struct guiVisitedNode {
    Dnode* dnode;
    rsGuiNode* guiNode;
};

class rsDomain {
public:
    rsDomain(const char* fileName, Widget graph);
    ~rsDomain();
    rsDomain(const rsDomain&) = delete;
    rsDomain& operator=(const rsDomain&) = delete;

    static constexpr const char* kUntitled = "/usr/QZ/conf/rulesets/untitled";
    // Whether a rule-set path and its working copy fit what the engine
    // loads and stores (fewer than 100 characters).
    static bool nameFits(const std::string& path);

    int makeTemp();
    int makeBackup();
    void makeTreeObjects();
    Widget connectNodes(Widget from, Widget to, Widget graph, int slot);
    void MakeNodes(rsGuiNode* parent, Dnode* node);
    rsGuiNode* GetGuidn(Dnode* node) const;
    void SetGuidn(Dnode* node, rsGuiNode* guiNode);
    void CleanUp();
    // 0, or the store's or the write's failure.
    int checkPoint();
    void fileInsert(rsGuiNode* target, const char* fileName);
    void fileOpen(const char* fileName);
    void fileNew();
    // True when the file now holds the rule set; then the note says so; a
    // failure is told in a warning that says why and empties the note.
    // onSaveNote hears the note after every save.
    bool fileSave();
    const std::string& savedNote() const { return savedNote_; }
    static std::function<void(const std::string&)> onSaveNote;
    bool fileSaveas(const char* fileName);
    void fileDelete(const char* fileName);
    void unselectAll();
    static void editUnselCmd(Widget w, XtPointer client, XtPointer call);
    static void aoNewDnode(Widget nodeWidget, int kind, rsDomain* document);

    void setModified() { modified_ = 1; }
    void setModified(int flag) { modified_ = flag; }
    int isModified() const { return modified_; }
    const std::string& dbName() const { return dbName_; }
    const std::string& workingCopy() const { return workingCopy_; }
    CorrelationDef* corrDef() const { return corrDef_; }
    Widget graph() const { return graphWidget_; }
    bool partialLoad() const { return partialLoad_; }

    // The node widgets whose rule nodes the root does not reach.
    std::vector<Widget> unjoinedNodes() const;

    // Program-wide widget counters: never reset.
    static int nodeCounter;
    static int arcCounter;

private:
    rsDomain* myThisPtr;
    enum class SaveStage { Store, Read, Replace };
    // The operator's words for a save that failed at that stage with errno rc.
    static std::string saveFailureText(const std::string& path, SaveStage stage, int rc);

    std::string savedNote_;
    std::string workingCopy_;
    std::string dbName_;
    int modified_ = 0;
    std::vector<guiVisitedNode> visitedNodes_;
    // Beside the list, for a lookup that does not walk it.
    std::unordered_map<Dnode*, rsGuiNode*> visitedIndex_;
    CorrelationDef* corrDef_ = nullptr;
    Widget graphWidget_;
    bool partialLoad_ = false;
    bool sourceMissing_ = false;
};
