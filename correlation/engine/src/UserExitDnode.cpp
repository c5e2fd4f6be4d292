// The user exit node.
#include "userexitdnode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "aotlog.h"
#include "eventattrdnode.h"
#include "nodehost.h"
#include "nodework.h"
#include "qzsystem.h"
#include "traptextfilter.h"
#include "zrevent.h"
#include "zrtoken.h"

extern char** environ;

namespace {
constexpr int32_t kTrace = AOT_RESOLVE;
constexpr int kReadBuffer = 5120;

// The names this node sets; a stale one inherited by the process never
// reaches the command.
bool eventVariableName(const char* entry) {
    static const char* const names[] = {"ZRT=", "ZRE=", "ZRG=", "ZRS=", "ZRA=", "ZRC="};
    for (const char* n : names)
        if (std::strncmp(entry, n, 4) == 0) return true;
    return std::strncmp(entry, "ZRATTR_", 7) == 0;
}

using nodehost::textOf;
}  // namespace

UserExitDnode::UserExitDnode() : command_(" ") {}

const TrapTextFilter& UserExitDnode::filter() {
    static const TrapTextFilter* made = [] {
        auto* f = new TrapTextFilter(std::getenv("AdditionalLegalTrapCharacters"));
        if (f->disabled())
            AOT_ERROR << "Filtering illegal characters from trap strings has been disabled." << std::endl;
        else
            AOT_ERROR << "Filtering all non alpha-numeric characters from trap strings\nwith the exception of:  "
                      << f->allowed() << std::endl;
        return f;
    }();
    return *made;
}

bool UserExitDnode::compareExitCode(int code) const {
    switch (compareType_) {
    case 0: return code == exitValue_;
    case 1: return code != exitValue_;
    case 2: return code > exitValue_;
    case 3: return code < exitValue_;
    case 4: return code >= exitValue_;
    case 5: return code <= exitValue_;
    default: return false;
    }
}

std::vector<std::pair<std::string, std::string>> UserExitDnode::eventVariables(EventData* event) {
    std::vector<std::pair<std::string, std::string>> vars;
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (inst == nullptr) return vars;
    inst->getAttribute(EventInst::communityIndex);  // turns the trap into attributes
    AotTimeInfo& when = inst->time();
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", when.broken().tm_hour, when.broken().tm_min,
                  when.broken().tm_sec);
    vars.emplace_back("ZRT", std::string(when.longDate()) + " " + clock);
    // One variable per attribute, in the instance's order: enterprise,
    // generic, specific, agent, time stamp (not given), community, then
    // every further attribute.
    static const char* const fixed[] = {"ZRE", "ZRG", "ZRS", "ZRA", nullptr, "ZRC"};
    static const char* const traced[] = {"enterprise is : ", "generic type is : ", "specific type is : ",
                                         "agent address is : ", nullptr, "community is : "};
    const TrapTextFilter& f = filter();
    const EventAttrCollection& table = inst->attributeTable();
    for (int i = 0; i < table.count(); ++i) {
        EventAttr* a = table.slot(i);
        if (a == nullptr) continue;
        if (i < 6) {
            if (fixed[i] == nullptr) continue;
            std::string value = i == 3 ? textOf(AttrValue(EventAttrDnode::originName(a->value().asString())))
                                       : textOf(a->value());
            AOT_TRACE(kTrace) << traced[i] << fixed[i] << "=" << value << std::endl;
            vars.emplace_back(fixed[i], value);
            continue;
        }
        const int n = i - 5;
        TrapTextFilter::Result r = f.filter(n, textOf(a->value()));
        if (r.truncated) {
            AOT_ERROR << "attribute was truncated" << std::endl;
            AOT_ERROR << "truncated value: '" << r.line << "'" << std::endl;
        }
        if (r.illegal)
            AOT_ERROR << "Varbind contained an illegal character.\nIssuing sanitized version of the varbind:" << r.line
                      << std::endl;
        AOT_TRACE(kTrace) << "attribute is : " << r.line << std::endl;
        vars.emplace_back("ZRATTR_" + std::to_string(n), r.value);
    }
    return vars;
}

namespace {
// Runs the command with the environment: -2 when it could not be started;
// for a command waited for, its exit code, or -1 when it did not end in
// time; 0 for one left running.
int runCommand(const char* command, char** envp, int waitInterval) {
    // A command not waited for writes where the daemon writes: pipes that
    // nobody reads any more would end it at its first line.
    const bool waits = waitInterval > 0;
    if (_QZSystemOpen(0, waits, waits) != 0) {
        AOT_ERROR << " _QZSystemOpen failed. Inline command '" << command << "' not executed" << std::endl;
        return -2;
    }
    if (_QZSystemExecEnv(command, envp) < 0) {
        AOT_ERROR << "Fork failed. Inline command '" << command << "' not executed" << std::endl;
        _QZSystemClose();
        return -2;
    }
    int code = 0;
    if (waits) {
        code = _QZSystemWait(waitInterval);
        if (code == -1) {
            AOT_ERROR << "Inline command '" << command << "' did not complete in " << waitInterval << " seconds \n"
                      << std::endl;
        } else {
            if (code != 0)
                AOT_TRACE(kTrace) << "Inline command '" << command << "' exited with value " << code << "." << std::endl;
            std::unique_ptr<char[]> buf(new char[kReadBuffer]);
            if (_QZSystemReadOut(buf.get(), kReadBuffer) > 0)
                AOT_TRACE(kTrace) << "Inline command " << command << " succesfull.output data:\n"
                                  << buf.get() << std::endl;
            if (_QZSystemReadErr(buf.get(), kReadBuffer) > 0)
                AOT_ERROR << "Inline command '" << command << "' failed. error data:\n" << buf.get() << std::endl;
        }
    } else {
        _QZSystemDetach();
    }
    _QZSystemClose();
    return code;
}

int runCommand(const std::string& command, std::vector<std::string> entries, int waitInterval) {
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    return runCommand(command.c_str(), envp.data(), waitInterval);
}

// Past the command's own wait, the time its process is given to say so.
constexpr int kGraceMs = 2000;
}  // namespace

bool UserExitDnode::passes(int code) {
    if (code != -2 && (waitInterval_ <= 0 || compareExitCode(code))) {
        AOT_TRACE(kTrace) << "Inline Action::resolve " << *this << " = TRUE " << std::endl;
        return true;
    }
    AOT_TRACE(kTrace) << "Inline Action::resolve " << *this << " = FALSE " << std::endl;
    return false;
}

bool UserExitDnode::resolve(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (AotDebug.isSet(kTrace)) {
        AOT_ERROR << "event instance : ";
        if (inst) AotLog.current() << *inst;
        AotLog.current() << std::endl;
    }
    const std::string command = textOf(command_);

    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        if (!eventVariableName(*e)) entries.emplace_back(*e);
    for (const auto& [name, value] : eventVariables(event)) entries.push_back(name + "=" + value);

    // A command waited for runs beside the loop: the next event does not
    // wait for it, and this one goes on by its exit code when it ends.
    if (waitInterval_ > 0) {
        const int wait = waitInterval_;
        const nodework::Taken t = nodework::offLoop(
            this, event, "the inline command '" + command + "'", wait * 1000 + kGraceMs,
            [command, entries, wait] { return runCommand(command, entries, wait); },
            [this](int code, offloop::End how) { return how == offloop::End::finished && passes(code); });
        if (t != nodework::Taken::inPlace) return false;
    }
    if (!passes(runCommand(command, std::move(entries), waitInterval_))) return false;
    resolveChildren(event);
    return true;
}

int UserExitDnode::SetSig(ObjectSig& sig) {
    sig.add("UserExitDnode ");
    sig.add(command_);
    return 1;
}

void UserExitDnode::printAddress() {
    AotLog.current() << "Inline Action(" << getId() << ") Action=" << command_ << " " << std::endl;
}

int UserExitDnode::store(zrTokenString& out) {
    out.addToken(command_);
    out.addToken(int(compareType_));
    out.addToken(int(exitValue_));
    out.addToken(int(waitInterval_));
    out.addToken(getLabel());
    return 0;
}

int UserExitDnode::load(const zrString& data) {
    zrTokenReader r(data);
    command_ = r.text();
    compareType_ = r.number();
    exitValue_ = r.number();
    waitInterval_ = r.number();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const UserExitDnode& node) {
    return os << "UserExitDnode(" << node.command() << ")" << std::endl;
}
