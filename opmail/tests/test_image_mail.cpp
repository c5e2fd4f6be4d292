// A picture mailed as packets and rebuilt by the receiver: the pieces are
// found by their names in the run's own directory, the receiver joins the
// packets 1, 2, 3 whatever order they came in and reports missing ones.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "GifImage.h"
#include "ImagePackets.h"
#include "MailSending.h"
#include "qztest.h"

namespace {

// Tests picture mail from both ends: the recipients and arguments given to the mail command, the
// cutting of a picture into pieces, and its rebuilding from a mailbox the test writes itself.
// noiseGif supplies the picture and packetMail wraps one piece as a delivered mail. The packet
// test rewrites and reloads the same mailbox for each order of arrival. The last two tests lean on
// the system, one needing bsd-mailx and the other the right to mount.
std::vector<uint8_t> noiseGif() {
    IndexedPicture p;
    p.width = 60;
    p.height = 60;
    std::mt19937 rng(5);
    p.pixels.resize(60 * 60);
    // Random bytes hardly compress, which keeps the file long enough for three pieces; a plainer
    // picture would need fewer.
    for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(rng());
    for (int i = 0; i < 256; ++i) p.red[i] = p.green[i] = p.blue[i] = static_cast<uint8_t>(i);
    return encodeGif87(p);
}

std::string packetMail(const ImageParcel& parcel, size_t k) {
    // k counts from 0 but the subject from 1, so k = 0 of three pieces reads "ZRI 1 of 3" and then
    // the parcel's id.
    return "From sender Thu Dec 31 14:00:00 2026\nDate: d 1:2\nFrom: s\nTo: r\nSubject: ZRI " + std::to_string(k + 1) +
           " of " + std::to_string(parcel.pieces.size()) + ", " + parcel.id + "\n\n" +
           qztest::readFile(parcel.pieces[k]) + "\n";
}

TEST(ImageMail, RecipientsBeginningWithADashAreRefused) {
    struct {
        const char* text;
        bool ok;
        std::vector<std::string> words;
    } cases[] = {
        {"ann bob@x", true, {"ann", "bob@x"}},
        {"  ann\tbob ", true, {"ann", "bob"}},
        {"ann -x", false, {}},
        {"--help", false, {}},
        {"a-b", true, {"a-b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string refused;
        EXPECT_EQ(splitRecipients(c.text, &words, &refused), c.ok) << c.text;
        // A refusal hands back no words at all: "ann -x" does not leave "ann" in the list.
        EXPECT_EQ(words, c.words) << c.text;
    }
    // The "--" goes before the recipients, so the mail command reads none of them as an option.
    EXPECT_EQ(mailArgv("Re: hi", {"ann", "bob"}),
              (std::vector<std::string>{"Mail", "-s", "Re: hi", "--", "ann", "bob"}));
}

TEST(ImageMail, PacketsRebuildThePictureInAnyOrderAndReportMissingOnes) {
    std::string dir = makeRunDir(qztest::makeTempDir("opmailrun"));
    ASSERT_FALSE(dir.empty());
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask keeps the permission bits: the owner has full access and nobody else has any.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::vector<uint8_t> gif = noiseGif();
    ImageParcel parcel;
    ASSERT_TRUE(prepareImage(dir, gif, &parcel));
    // Fatal, because pieces[2] and the arrival lists below index three pieces.
    ASSERT_EQ(parcel.pieces.size(), 3u) << "the picture should need three pieces";
    EXPECT_TRUE(isSafeImageId(parcel.id));
    // The 10 is the length of "begin 600 ", so the comparison covers the uuencode header up to the
    // end of the file name.
    EXPECT_EQ(qztest::readFile(parcel.encoded).substr(0, 10 + parcel.encoded.size()), "begin 600 " + parcel.encoded);
    EXPECT_EQ(parcel.pieces[2], parcel.encoded + "ac");

    // This message opens the mailbox, so it is record 0, the one asked about below.
    std::string text = "From sender Thu Dec 31 14:00:00 2026\nDate: d 1:2\nFrom: s\nTo: r\nSubject: picture\n\n" +
                       textWithTrailer("look\n", parcel) + "\n";
    std::string mbox = dir + "/mbox";
    MailFolder folder;
    folder.setPath(mbox);
    folder.setWorkDir(dir);
    struct {
        const char* name;
        std::vector<size_t> arrived;  // pieces delivered by then, in delivery order
        int present;
    } steps[] = {
        {"two of three, out of order", {1, 0}, 2},
        {"the last one arrives late", {1, 0, 2}, 3},
        {"one of them mailed twice", {1, 0, 0, 2}, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        std::string all = text;
        // The mailbox is written anew from the text for each step, so no packet is left over from
        // the step before.
        for (size_t k : s.arrived) all += packetMail(parcel, k);
        qztest::writeFile(mbox, all, 0600);
        ASSERT_EQ(folder.load(false), MailFolder::loaded);
        ASSERT_EQ(folder.records()[0].nPkt, 3);
        // Packets are records in the folder but get no line of their own in the list.
        EXPECT_EQ(folder.listLines().size(), 1u);
        // A packet mailed twice counts once: arrivals 1, 0, 0, 2 give 3, not 4.
        EXPECT_EQ(packetsPresent(folder, 0), s.present);
        std::vector<uint8_t> back;
        int rc = imageBytes(folder, 0, &back);
        EXPECT_EQ(rc, s.present == 3 ? imageBuilt : imageIncomplete);
        if (rc == imageBuilt) {
            EXPECT_TRUE(back == gif) << "the rebuilt picture differs";
        }
    }
}

}  // namespace

namespace {

// Debian's mail command with its transport replaced by a recording program:
// what the tool sends arrives as the operator wrote it, a line beginning
// with "~" included, to the recipients given after "--".
TEST(ImageMail, DebianMailCarriesTheTextAsWritten) {
    ASSERT_EQ(access("/usr/bin/bsd-mailx", X_OK), 0)
        << qztest::needMessage("Debian's bsd-mailx", "tools/setup-deps.sh installs bsd-mailx");
    std::string dir = qztest::makeTempDir("opmailmailx");
    qztest::writeFile(dir + "/sendmail", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir + "/argv\ncat > " + dir + "/in\n",
                      0755);
    qztest::writeFile(dir + "/mailrc", "set sendmail=" + dir + "/sendmail\n");
    qztest::writeFile(dir + "/Mail", "#!/bin/sh\nexec /usr/bin/bsd-mailx \"$@\"\n", 0755);
    std::vector<std::string> to;
    ASSERT_TRUE(splitRecipients("ann@x bob", &to, nullptr));
    std::vector<std::string> argv = mailArgv("a subject", to);
    argv[0] = dir + "/Mail";
    // If tilde escapes were obeyed, "~v" would call an editor and "~." would end the mail, so
    // "last" would not arrive.
    std::string text = "hello\n~v not an escape\n~. nor the end\nlast\n";
    // MAILRC makes the command use the recording transport, and HOME keeps a user's own settings
    // out of the run.
    ASSERT_EQ(runWithInput(argv, text, {"MAILRC=" + dir + "/mailrc", "HOME=" + dir}), 0);
    std::string in = qztest::readFile(dir + "/in");
    EXPECT_NE(in.find("Subject: a subject"), std::string::npos) << in;
    EXPECT_NE(in.find("\n\n" + text), std::string::npos) << in;
    // Debian's mail command names the recipients in the header for the
    // transport; "--" ended its options and is no recipient.
    EXPECT_NE(in.find("To: ann@x, bob\n"), std::string::npos) << in;
}

}  // namespace

namespace {

TEST(ImageMail, LowSpaceForTemporaryFilesIsNoticed) {
    struct {
        const char* size;
        bool low;
    } cases[] = {{"512k", true}, {"1000k", true}, {"4m", false}};
    // Together the rows place the limit at or above what an empty 1000k file system offers and
    // below what 4m does.
    for (const auto& c : cases) {
        std::string dir = qztest::makeTempDir("opmailspace");
        ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + c.size).c_str()), 0)
            << "the test needs its own mount namespace (tools/qz-isolate): " << strerror(errno);
        // Not fatal on failure, so the unmount below is still reached.
        EXPECT_EQ(tmpSpaceLow(dir), c.low) << c.size;
        umount(dir.c_str());
    }
    // A directory that does not exist counts as low on space.
    EXPECT_TRUE(tmpSpaceLow("/no/such/directory"));
}

}  // namespace
