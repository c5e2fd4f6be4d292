/*
 * Finds the manager stations in the object database, edits the targets text and sends the file
 * sets to each target in turn. distribute() gets its send function from the caller, so the loop
 * and the judging of results do not depend on the daemon; sendThroughDaemon is the one that calls
 * it.
 */
#include "Distribution.h"

#include <cstdio>
#include <cstdlib>

#include "AuditOutput.h"
#include "ProfileLines.h"
#include "qzwdb.h"
#include "zrsdaemon.h"

namespace zrsadmin {

namespace {

void logFailure(const char* what) {
    const char* text = QZwErrorMsg(QZwError());
    secLogMsg(4, 4, 0, "%s: %s\n", what, text ? text : "");
    std::printf("%s\n", text ? text : "");
}

}  // namespace

std::vector<std::string> managerHosts() {
    std::vector<std::string> out;
    if (QZwDbInit() != 0) {
        logFailure("QZwDbInit");
        return out;
    }
    const QZwFieldId fid = QZwDbFieldNameToFieldId("isManager");
    if (!fid) {
        logFailure("isManager");
        return out;
    }
    QZwFieldValue value{};
    value.is_list = 0;
    value.field_type = qzwBooleanField;
    value.un.bool_val = 1;
    // The binding points at value, which therefore has to live until the query has returned.
    QZwFieldBinding binding{fid, &value};
    QZwObjectIdList* list = QZwDbListObjectsByFieldValue(&binding);
    if (!list) {
        logFailure("isManager objects");
        return out;
    }
    for (int i = 0; i < list->count; ++i) {
        char* host = QZwDbObjectIdToHostname(list->object_ids[i]);
        if (!host) {
            secLogMsg(4, 4, 0, "object %lu has no host name\n", static_cast<unsigned long>(list->object_ids[i]));
            // One object without a host name is logged and skipped; the others are still listed.
            continue;
        }
        out.emplace_back(host);
        free(host);
    }
    QZwDbFreeObjectIdList(list);
    return out;
}

// Whole words are compared: with "ab" in the text, selecting "a" still adds it.
std::string targetsAfter(const std::string& text, const std::string& item, bool selected) {
    const std::vector<std::string> words = commandWords(text);
    if (selected) {
        for (const std::string& w : words)
            if (w == item) return text;
        return text + " " + item;
    }
    std::string out;
    for (const std::string& w : words)
        if (w != item) out += (out.empty() ? "" : " ") + w;
    return out;
}

// A failed target does not stop the ones after it. With result bits 6 and a return code of 0 the
// status is 1, 1, 0; with another code it is 2, 2, 0. The message follows the last failure, which
// a later success does not clear.
std::vector<DistribResult> distribute(const std::string& targets, int sets, const DistribSend& send,
                                      std::string& message) {
    std::vector<DistribResult> out;
    int last = 0;
    bool any = false;
    for (const std::string& t : commandWords(targets)) {
        any = true;
        // Each target's own bits: one that got nothing shows nothing sent.
        int bits = 0;
        const int rc = send(t, sets, &bits);
        DistribResult r;
        r.target = t;
        const int set[3] = {kDistribUsers, kDistribGroups, kDistribRegistration};
        for (int i = 0; i < 3; ++i) r.status[i] = (bits & set[i]) == 0 ? 0 : rc == 0 ? 1 : 2;
        if (rc != 0) last = rc;
        out.push_back(r);
    }
    if (!any) message = zrs_SecErrMsg(-1);
    else if (last == 0) message = adminText(206, "All requested filesets were successfully distributed.\n");
    else message = zrs_SecErrMsg(last);
    return out;
}

int sendThroughDaemon(const std::string& target, int sets, int* resultBits) {
    return zrs_AdminDistributeFiles(target.c_str(), sets, resultBits);
}

std::string resultLine(const DistribResult& r) {
    const char* texts[3] = {adminText(208, "Not Sent"), adminText(209, "Sent Ok"),
                            adminText(210, "Error in Transmission")};
    char line[512];
    // A target longer than 40 characters is not cut to its column but pushes the others right; the
    // whole line ends at 511 characters.
    std::snprintf(line, sizeof line, "%-40s%-26s%-26s%-23s", r.target.c_str(), texts[r.status[0]],
                  texts[r.status[1]], texts[r.status[2]]);
    return line;
}

}  // namespace zrsadmin
