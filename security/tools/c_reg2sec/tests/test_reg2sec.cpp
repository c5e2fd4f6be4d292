// c_reg2sec: the ARF reader and SRF writer on tables of registration files,
// the command against a golden SRF, its questions, and bad input.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "reg2sec.h"
#include "zrsec.h"

namespace {

// Checks the conversion on two levels. The reader tests feed ARF text from memory through
// readArf() and srfText() and compare the element lines or the start of the error. The command
// tests run the program as a separate process, with the authorization answer passed in the
// environment and the user's answers on standard input, then look at exit status, messages and
// files. They use fixed absolute paths, so files left by one test can be seen by the next; the
// fixture creates the directories and the sample ARF before each of its tests.
const char* const kRegDir = "/usr/QZ/registration/C";
const char* const kSrfDir = "/usr/QZ/security/C/Domains/registration";

// The element lines of the SRF made from an ARF text, or the reader's or
// writer's error prefixed by "error: ".
std::string elementsOf(const std::string& arf) {
    // The stream is opened for reading only, so the constant data behind the cast is not written.
    FILE* in = fmemopen(const_cast<char*>(arf.data()), arf.size(), "r");
    if (!in) return "error: fmemopen";
    reg2sec::Registration reg;
    std::string error;
    const bool ok = reg2sec::readArf(in, reg, error);
    fclose(in);
    if (!ok) return "error: " + error;
    std::string text;
    // The domain name shows only in the part before the elements, which is cut off below, so any
    // name does.
    if (!reg2sec::srfText(reg, "Dom", text, error)) return "error: " + error;
    // 11 is the length of "ELEMENTS =" with its newline, so the result starts at the first element
    // line.
    return text.substr(text.find("ELEMENTS =\n") + 11);
}

// Spells out the line format by hand instead of calling the writer, so a change of format in
// srf.cpp shows up as a failure.
std::string el(const std::string& label, const char* tag = "menustring") {
    return "    \"" + label + "\" . FALSE " + tag + "\n";
}

// One row of a table. The menu test compares elements with the whole result, the malformed-file
// test only with its beginning.
struct Case {
    const char* what;
    std::string arf;
    std::string elements;
};

TEST(Reg2secReader, MenusItemsSubmenusAndTools) {
    // Expected lines follow the writer's order: each menu record, then at once what lies below it,
    // and the tools last even when the file names them first. A path is written once, so the
    // second "Close" under A disappears, while "Close" under B has another path and stays. Without
    // an Application line the prefix is empty and labels begin with the separator.
    const std::vector<Case> cases = {
        {"item opening a submenu by f.menu",
         "Application \"App\"\nMenuBar \"File\" {\n  \"Open\" f.action \"o\";\n  \"Print\" f.menu \"PrintMenu\";\n}\n"
         "Menu \"PrintMenu\" {\n  \"Setup\" f.action \"s\";\n}\n",
         el("App->File") + el("App->File->Open") + el("App->File->Print") + el("App->File->Print->Setup")},
        {"same label under two menus, same path twice",
         "Application 'App'\nMenuBar \"A\" {\n \"Close\" f.action x;\n \"Close\" f.action x;\n}\n"
         "MenuBar \"B\" {\n \"Close\" f.action x;\n}\n",
         el("App->A") + el("App->A->Close") + el("App->B") + el("App->B->Close")},
        {"no Application line", "MenuBar \"File\" {\n \"Open\" f.action o;\n}\n", el("->File") + el("->File->Open")},
        {"menu that no item opens adds nothing",
         "Application \"App\"\nMenuBar File {\n \"Open\" f.action o;\n}\nMenu \"Lost\" {\n \"Ghost\" f.action g;\n}\n",
         el("App->File") + el("App->File->Open")},
        {"lines of an unopened menu are read like any others",
         "Application \"App\"\nMenu \"Lost\" {\n Tool \"Inside\"\n}\n", el("App->Inside", "toolitem")},
        {"precedence before an unquoted name, empty and comment lines in a block",
         "Application \"App\"\nMenuBar <100> Edit\n{\n\n # note\n \"Cut\" _C f.action cut;\n}\n",
         el("App->Edit") + el("App->Edit->Cut")},
        {"object menu entries with submenus by word",
         "Application \"App\"\nObjectMenu {\n <10> \"Details\" f.menu DetailMenu;\n \"Ping\" f.action p;\n}\n"
         "Menu DetailMenu {\n \"Full\" f.action f;\n}\n",
         el("App->Details") + el("App->Details->Full") + el("App->Ping")},
        {"quoted and unquoted tools after the menus",
         "Application \"App\"\nTool \"Graph Tool\" {\n}\nTool Snap\nMenuBar M {\n \"I\" f.action i;\n}\n",
         el("App->M") + el("App->M->I") + el("App->Graph Tool", "toolitem") + el("App->Snap", "toolitem")},
        {"item lines without a quoted name register nothing",
         "Application \"App\"\nMenuBar \"M\" {\n f.separator\n \"I\" f.action i;\n}\n", el("App->M") + el("App->M->I")},
    };
    // The name of the row is added to a failure, since all rows share this one line.
    for (const Case& c : cases) EXPECT_EQ(c.elements, elementsOf(c.arf)) << c.what;
}

TEST(Reg2secReader, DescriptionKeepsTwoLines) {
    // Mixes both kinds of quote with an empty line and an indented comment; neither of these may
    // count towards the two texts kept.
    const std::string arf =
        "Application \"App\"\nDescription {\n \"one\"\n\n # c\n 'two'\n \"three\"\n}\n";
    FILE* in = fmemopen(const_cast<char*>(arf.data()), arf.size(), "r");
    ASSERT_NE(nullptr, in);
    reg2sec::Registration reg;
    std::string error;
    ASSERT_TRUE(reg2sec::readArf(in, reg, error)) << error;
    fclose(in);
    EXPECT_EQ("App", reg.appl);
    // The blank at the end belongs to the result, as each kept text is followed by one.
    EXPECT_EQ("one two ", reg.descrip);
}

TEST(Reg2secReader, MalformedFilesAreRefusedWithTheLine) {
    // One character more than the 199 that fit a name field.
    const std::string longName(200, 'n');
    // Where several checks could speak, the expected text is that of the first. The NUL row gives
    // its length, 18, because a plain literal would end at the NUL. In the last row each name fits
    // its own field, but the label has 90 + 2 + 100 + 2 + 100 = 294 characters against a limit of
    // 254, so the error comes from the writer and names no line.
    const std::vector<Case> cases = {
        {"unterminated quote", "Application \"App\nMenuBar \"F\" {\n}\n", "error: line 1: a quoted text has no closing quote"},
        {"block without end", "Application \"A\"\nMenuBar \"F\" {\n \"Open\" f.action o;\n",
         "error: line 2: the block that begins here has no closing \"}\""},
        {"description without end", "Description {\n \"d\"\n", "error: line 1: the Description block has no closing \"}\""},
        {"name longer than its field", "MenuBar \"" + longName + "\" {\n}\n", "error: line 1: the name"},
        {"name holding a double quote", "MenuBar 'say \"hi\"' {\n}\n", "error: line 1: the name say \"hi\" holds a double quote"},
        {"application without quotes", "Application App\n", "error: line 1: the Application line names no application"},
        {"line longer than 1023 characters", "# " + std::string(1100, 'x') + "\n", "error: line 1 is longer than 1023 characters"},
        {"NUL inside a line", std::string("Application \"A\0B\"\n", 18), "error: line 1 holds a NUL character"},
        {"element label too long for the domain",
         "Application \"" + std::string(90, 'a') + "\"\nMenuBar \"" + std::string(100, 'm') + "\" {\n \"" +
             std::string(100, 'i') + "\" f.action x;\n}\n",
         "error: the element"},
    };
    for (const Case& c : cases) {
        const std::string got = elementsOf(c.arf);
        // Position 0 means that the message begins with the expected text; the rest of it may
        // differ.
        EXPECT_EQ(0u, got.find(c.elements)) << c.what << ": " << got;
    }
}

// ---- the command ----------------------------------------------------------------------------------

qztest::RunResult reg2secAs(const std::string& auth, const std::vector<std::string>& args,
                            const std::string& input = "", const std::vector<std::string>& env = {}) {
    // Runs the test build of the command. auth holds the authorized flag and the status, in that
    // order: "1 6" is reported as authorized=1, status=6.
    std::vector<std::string> argv = {REG2SEC_TESTAUTH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> e = env;
    e.push_back("REG2SEC_TEST_AUTH=" + auth);
    // The file in which the usage test looks for the mark that the security context was closed.
    e.push_back("REG2SEC_TEST_CLOSED=/tmp/closed.log");
    return qztest::runProgram(argv, input, e);
}

qztest::RunResult reg2sec(const std::vector<std::string>& args, const std::string& input = "",
                          const std::vector<std::string>& env = {}) {
    // Authorized with status 0, the one answer that lets the command go on to its arguments.
    return reg2secAs("1 0", args, input, env);
}

// Provides the directories and the sample ARF; existing SRFs are not removed here, so a test that
// depends on their absence must see to it.
class Reg2secCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, which also restores the SRF directory after the test that deletes
        // it.
        ASSERT_EQ(0, system((std::string("mkdir -p ") + kRegDir + "/qzmib " + kSrfDir).c_str()));
        qztest::writeFile(std::string(kRegDir) + "/qzmib/PhyAddr",
                          qztest::readFile(std::string(REG2SEC_GOLDEN_DIR) + "/PhyAddr.arf"));
    }
    static std::string srf(const std::string& name) { return std::string(kSrfDir) + "/" + name; }
    static bool exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
};

TEST_F(Reg2secCommand, ConvertsToTheGoldenSrfThatTheDomainReaderReads) {
    // An empty LANG counts as "C". A single "y" is enough only while no SRF exists: otherwise the
    // question about replacing it would meet the end of input and nothing would be written.
    qztest::RunResult r = reg2sec({"qzmib/PhyAddr"}, "y\n", {"LANG="});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(qztest::readFile(std::string(REG2SEC_GOLDEN_DIR) + "/PhyAddr.srf"), qztest::readFile(srf("PhyAddr")));
    EXPECT_NE(std::string::npos, r.err.find("\nInput ARF file: /usr/QZ/registration/C/qzmib/PhyAddr\n"
                                            "Output SRF file: /usr/QZ/security/C/Domains/registration/PhyAddr\n"));
    // The 70 # characters must be followed directly by the banner's text, which ties the rule and
    // the text together.
    EXPECT_NE(std::string::npos, r.err.find(std::string(70, '#') + "\nThe c_reg2sec utility will only register"));
    EXPECT_NE(std::string::npos, r.err.find(">>>Created SRF file: /usr/QZ/security/C/Domains/registration/PhyAddr"));
    EXPECT_NE(std::string::npos, r.out.find("Are these filenames correct?  (Y/y)"));
    struct stat st;
    ASSERT_EQ(0, stat(srf("PhyAddr").c_str(), &st));
    // With a creation mask of 022, 0664 becomes 0644: the write bit of the group is lost. The
    // expectation holds for that mask.
    EXPECT_EQ(0664u & ~022u, st.st_mode & 0777) << "0664 less the creation mask";

    // A group without its own copy reads the registration copy.
    ZRADomain d("admin", "PhyAddr", 1);
    // Reading the file back with the domain reader shows that the format is accepted there, which
    // the comparison with the golden file alone would not.
    ASSERT_EQ(0, d.ParserError());
    EXPECT_STREQ("PhyAddr", d.GetLabel());
    EXPECT_STREQ("->", d.GetSeparator());
    EXPECT_STREQ("rx", d.GetValidPermission());
    std::vector<std::string> labels;
    // The loop depends on GetCurElement() to move on to the next element and to return null after
    // the last.
    for (zrelement* e = d.GetFirstElement(); e; e = d.GetCurElement()) {
        labels.push_back(e->label);
        EXPECT_STREQ("", e->perms);
        EXPECT_STREQ("FALSE", e->pflag);
    }
    ASSERT_EQ(14u, labels.size());
    // Index 5 checks both the order, submenus directly below the item that opens them, and a label
    // five levels deep.
    EXPECT_EQ("PhyAddr->Monitor->Export->As Table->Comma Separated", labels[5]);
    // Tools are written after all menus, so one of them closes the list.
    EXPECT_EQ("PhyAddr->SnapTool", labels.back());
}

// Each row is a separate run with its own standard input; before and replaced tell the state of
// the SRF around it.
TEST_F(Reg2secCommand, AnswersDecideWhatIsWritten) {
    struct Step {
        const char* what;
        std::string input;
        bool before;          // an SRF is there before
        bool replaced;        // the SRF holds the conversion afterwards
        const char* message;  // on standard error
    };
    // Only exactly "Y" or "y" agrees, so "no", the end of input and 5000 times "y" all decline.
    // The long answer is read up to its newline but kept only to 256 characters and marked as too
    // long. With an SRF in place a second yes is needed, and after "Y" then "no" the old file must
    // be untouched.
    const std::vector<Step> steps = {
        {"no to the file names", "n\n", false, false, "\n/usr/QZ/registration/C/qzmib/PhyAddr was not processed"},
        {"end of input", "", false, false, "was not processed"},
        {"an answer longer than a line", std::string(5000, 'y') + "\n", false, false, "was not processed"},
        {"Y then no to replacing", "Y\nno\n", true, false, "WARNING: The SRF file /usr/QZ/security/C/Domains/registration/PhyAddr already exists.\n"
                                                    "Continuing will create a new SRF and delete the existing copy!"},
        {"y twice replaces", "y\ny\n", true, true, ">>>Created SRF file"},
    };
    for (const Step& s : steps) {
        // Removes what the step before may have written, so that before alone decides whether the
        // second question comes up.
        unlink(srf("PhyAddr").c_str());
        if (s.before) qztest::writeFile(srf("PhyAddr"), "old\n");
        qztest::RunResult r = reg2sec({"qzmib/PhyAddr"}, s.input);
        // Declining is no failure: convert() returns kNotProcessed, and only kFailed changes the
        // exit status.
        EXPECT_EQ(0, r.exitCode()) << s.what;
        EXPECT_NE(std::string::npos, r.err.find(s.message)) << s.what << "\n" << r.err;
        // A missing file is treated as empty text, so one comparison below covers both "not
        // created" and "left as it was".
        const std::string now = exists(srf("PhyAddr")) ? qztest::readFile(srf("PhyAddr")) : "";
        // The SRF header opens with a line of # characters, which the "old" text lacks.
        if (s.replaced) EXPECT_EQ(0u, now.find("####")) << s.what;
        else EXPECT_EQ(s.before ? "old\n" : "", now) << s.what;
    }
}

TEST_F(Reg2secCommand, EachArgumentHasItsOwnQuestionsAndFailuresShowInTheStatus) {
    qztest::writeFile(std::string(kRegDir) + "/Broken", "MenuBar \"File\" {\n \"Open\" f.action o;\n");
    qztest::writeFile(std::string(kRegDir) + "/Other", "Application \"Other\"\nTool T\n");
    // One answer per argument, in order: Missing and Broken are confirmed and then fail, Other is
    // converted, PhyAddr is declined. A failure must not use up an answer meant for the next
    // argument.
    qztest::RunResult r = reg2sec({"Missing", "Broken", "Other", "qzmib/PhyAddr"}, "y\ny\ny\nn\n");
    // One failure is enough for 2, although Other was converted after it.
    EXPECT_EQ(2, r.exitCode()) << "a file that could not be converted is no success";
    EXPECT_NE(std::string::npos, r.err.find("The application registration file /usr/QZ/registration/C/Missing could not be opened.\n"));
    EXPECT_NE(std::string::npos, r.err.find("The application registration file /usr/QZ/registration/C/Broken is not valid: "
                                            "line 1: the block that begins here has no closing \"}\""));
    EXPECT_FALSE(exists(srf("Missing")));
    // The SRF is written only after the ARF was read and the whole text built, so a malformed ARF
    // leaves no file.
    EXPECT_FALSE(exists(srf("Broken")));
    EXPECT_EQ(0u, qztest::readFile(srf("Other")).find("####"));
    EXPECT_NE(std::string::npos, qztest::readFile(srf("Other")).find("    \"Other->T\" . FALSE toolitem\n"));
    EXPECT_FALSE(exists(srf("PhyAddr"))) << "the last one was answered no";
    size_t questions = 0;
    // Stepping at past the start of each match keeps find() from returning the same place again.
    for (size_t at = 0; (at = r.out.find("Are these filenames correct?", at)) != std::string::npos; ++at) ++questions;
    EXPECT_EQ(4u, questions) << r.out;
}

TEST_F(Reg2secCommand, SrfThatCannotBeWrittenOrNamedIsReported) {
    // Without its directory the SRF cannot be created, although the ARF itself reads well.
    ASSERT_EQ(0, system((std::string("rm -rf ") + kSrfDir).c_str()));
    // One "y" serves three arguments because the last two are refused by buildPaths() before any
    // question: nothing follows the last slash of "qzmib/", and "bad name" holds a blank.
    qztest::RunResult r = reg2sec({"qzmib/PhyAddr", "qzmib/", "bad name"}, "y\n");
    EXPECT_EQ(2, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("The security registration file /usr/QZ/security/C/Domains/registration/PhyAddr could not be opened.\n"));
    EXPECT_NE(std::string::npos, r.err.find("\nqzmib/ was not processed: \"\" cannot name a permission domain"));
    EXPECT_NE(std::string::npos, r.err.find("\nbad name was not processed: \"bad name\" cannot name a permission domain"));
}

TEST_F(Reg2secCommand, LanguageWithoutSearchableFileFallsBackToC) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/registration/fr/qzmib /usr/QZ/security/fr/Domains/registration"));
    // Mode 0644 has no execute bit, and buildPaths() asks for read and execute before it accepts
    // another language than C.
    qztest::writeFile("/usr/QZ/registration/fr/qzmib/PhyAddr", "Application \"Fr\"\n", 0644);
    qztest::RunResult r = reg2sec({"qzmib/PhyAddr"}, "y\n", {"LANG=fr"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // Both paths must fall back together, so that an SRF never lands under a language whose ARF
    // was not the one read.
    EXPECT_NE(std::string::npos, r.err.find("Input ARF file: /usr/QZ/registration/C/qzmib/PhyAddr\n"
                                            "Output SRF file: /usr/QZ/security/C/Domains/registration/PhyAddr\n"));
    // With the execute bits set the same command now picks fr for the input and the output.
    chmod("/usr/QZ/registration/fr/qzmib/PhyAddr", 0755);
    r = reg2sec({"qzmib/PhyAddr"}, "y\n", {"LANG=fr"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Output SRF file: /usr/QZ/security/fr/Domains/registration/PhyAddr\n"));
    EXPECT_EQ(0u, qztest::readFile("/usr/QZ/security/fr/Domains/registration/PhyAddr").find("####"));
}

// Covers the ways out of run() before any argument is converted: status 1 for a refused user, 255
// for the usage.
TEST(Reg2secCommandLine, UsageAndRefusal) {
    struct Run {
        const char* what;
        std::string auth;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // An option anywhere stops the whole command, so "app.arf" before "-x" is not asked about
    // either. The last row has the authorized flag set but a status other than 0: both must be
    // right, and a nonzero status alone refuses.
    const std::vector<Run> runs = {
        {"no argument", "1 0", {}, 255, "Usage: c_reg2sec arf_name ...\n\n\t arf_name    filename of the Application Registration Files\n"},
        {"-v", "1 0", {"-v"}, 255, "Usage: c_reg2sec arf_name ..."},
        {"-V", "1 0", {"-V", "x"}, 255, "Usage: c_reg2sec arf_name ..."},
        {"-?", "1 0", {"-?"}, 255, "\t             arf_name may be a relative pathname ( ie. \"qzmib/PhyAddr\"). \n"},
        {"an option among the files", "1 0", {"app.arf", "-x"}, 255, "Usage: c_reg2sec arf_name ..."},
        {"not authorized", "0 0", {"x"}, 1,
         "zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n"},
        {"service unreachable", "1 6", {"x"}, 1, "authorized=1, status=6.\nc_reg2sec requires permissions for QZ security administration\n"},
    };
    for (const Run& r : runs) {
        // Clears the mark of the run before, so that the check below proves this run closed its
        // context.
        unlink("/tmp/closed.log");
        qztest::RunResult got = reg2secAs(r.auth, r.args);
        EXPECT_EQ(r.status, got.exitCode()) << r.what;
        EXPECT_NE(std::string::npos, got.err.find(r.message)) << r.what << "\n" << got.err;
        // No question may reach standard output when the command stops early.
        EXPECT_EQ(std::string::npos, got.out.find("Are these")) << r.what;
        // run() calls the closer before each of its returns, the refusals included.
        EXPECT_EQ("closed\n", qztest::readFile("/tmp/closed.log")) << r.what << ": the context is given back";
    }
}

TEST(Reg2secCommandLine, InstalledCommandRefusesWithoutTheSecurityService) {
    // No security daemon runs in the test: the question cannot be answered yes.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("c_reg2sec"), "qzmib/PhyAddr"}, "y\n");
    // The "y" on standard input is not used: the refusal comes before the arguments are looked at,
    // hence 1 and not the 2 of a failed conversion.
    EXPECT_EQ(1, r.exitCode()) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("c_reg2sec requires permissions for QZ security administration\n"));
}

}  // namespace
