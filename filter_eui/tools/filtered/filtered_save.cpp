// Storing a rule from either editor: the first write never replaces; a rule
// of that name is replaced without a question only when it is the one the
// editor was opened with, in the file it was opened from, and otherwise only
// after the operator said yes.
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <cstdio>

#include "filter_lang.h"
#include "filtered.h"

namespace {

void putLine(const std::string& name, const std::string& desc, int pos, bool replace) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(ruleListLine(name, desc).c_str()));
    if (replace)
        XmListReplaceItemsPos(list, &s, 1, pos);
    else
        XmListAddItemUnselected(list, s, pos);
    XmStringFree(s);
}

}  // namespace

std::string filledText(const char* format, const char* value) {
    int size = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, value);
    text.resize(static_cast<size_t>(size));
    return text;
}

std::string ruleListLine(const std::string& name, const std::string& desc) {
    int size = std::snprintf(nullptr, 0, "%-35.35s %s", name.c_str(), desc.c_str());
    std::string line(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(&line[0], line.size(), "%-35.35s %s", name.c_str(), desc.c_str());
    line.resize(static_cast<size_t>(size));
    return line;
}

SaveOutcome saveEditorRule(const EditorSave& s) {
    FilterRule rule{const_cast<char*>(s.name.c_str()),
                    s.description.empty() ? nullptr : const_cast<char*>(s.description.c_str())};
    const bool toMainList = !s.topLevel && s.target == currentpath;
    int status = zrFilterPutRule(&rule, s.target.c_str(), s.text.c_str(), 0);
    if (status == ZRFILTER_OK) {
        if (toMainList) {
            traceLine("Adding new filter %s", s.name.c_str());
            putLine(s.name, s.description, 0, false);
            listNames.push_back(s.name);
            if (listNames.size() == 1) XmListSelectPos(list, 1, True);
        }
        return SaveOutcome::Stored;
    }
    const bool ownRule = !s.origName.empty() && s.name == s.origName && s.target == s.origPath;
    if (status == ZRFILTER_EXISTS && !ownRule && !s.overwriteConfirmed) return SaveOutcome::AskOverwrite;
    if (status == ZRFILTER_EXISTS) {
        status = zrFilterPutRule(&rule, s.target.c_str(), s.text.c_str(), 1);
        if (status == ZRFILTER_OK) {
            // The line of that name, wherever it stands: the one the editor
            // was opened with, or the other rule the operator chose to
            // replace.
            if (toMainList)
                for (size_t i = 0; i < listNames.size(); ++i)
                    if (listNames[i] == s.name) {
                        putLine(s.name, s.description, static_cast<int>(i) + 1, true);
                        XmListSelectPos(list, static_cast<int>(i) + 1, True);
                        break;
                    }
            return SaveOutcome::Stored;
        }
    }
    XtManageChild(createMessageDialog(1, s.failTitle, filledText(_filteredMsg(1, 49, "Unable to save filter rule\n%s"),
                                                                  zrFilterStatusText(status))
                                                           .c_str(),
                                      "WarningDialog", s.dialogParent, nullptr, nullptr));
    return SaveOutcome::Failed;
}
