/*
 * Runs whole-file writes, reads and copies against real folders and checks both the answer and
 * what is left on disk. Each test works in its own tree under the system's temporary directory,
 * with the fixture's Files object rooted there. Failures are provoked through the operating
 * system, with missing folders, a file size limit and unreadable special files. Failure messages
 * are then looked up in the vector filled by the error sink or in the captured log. Set-up and
 * checks of content use plain streams, so a fault in the code under test cannot hide itself.
 */
#include "qklibrary/QKIO.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using QKIO::CopyResult;

constexpr auto kDocs = BaseDirectory::Documents;
constexpr auto kCaches = BaseDirectory::Caches;

// Files over fresh folders, and the reports QKIO sends to the error sink.
class QKIOTest : public ::testing::Test {
protected:
    // The process id keeps simultaneous runs apart, and the test name keeps the tests of one run
    // apart.
    fs::path root = fs::temp_directory_path() / ("qkio-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Must stay below root: members are initialised in order of declaration, and this initialiser
    // reads root.
    Files files{FilesOptions{(root / "res").string(), (root / "data").string(), "qkio"}};
    std::vector<std::string> reports;
    ScopedLogCapture log;

    void SetUp() override {
        // Process ids are reused, so a tree left by an aborted run may already be here.
        fs::remove_all(root);
        fs::create_directories(root / "res");
        // The sink captures this and appends to reports, so it must end before reports does.
        // TearDown resets it, and as the last member it would also be destroyed first.
        reporter_.emplace([this](const std::string& message, const std::string&) { reports.push_back(message); });
    }
    void TearDown() override {
        reporter_.reset();
        fs::remove_all(root);
    }

    // Dereferences the answer unchecked, so call it only with names that form a path inside the
    // base directory.
    fs::path pathOf(const std::string& name, BaseDirectory base) const { return *files.path(name, base); }
    // The stream creates no parent folders and its failure is not checked, so the folder has to
    // exist already.
    void put(const std::string& name, BaseDirectory base, const std::string& bytes) const {
        std::ofstream(pathOf(name, base), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string here; a test that cares about the
    // difference asks for existence separately.
    std::string contentOf(const std::string& name, BaseDirectory base) const {
        std::ifstream in(pathOf(name, base), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Only the named files: no temporary file was left behind.
    std::vector<std::string> filesIn(BaseDirectory base) const { return *files.list("", base); }

private:
    std::optional<QKIO::ScopedErrorReporter> reporter_;
};

TEST_F(QKIOTest, WritesAndReadsWholeFilesAsBytes) {
    // The length is given because a plain string literal would end at the NUL, after 6 of the 14
    // bytes. Carriage return, NUL and 0xff would each show a conversion to text.
    const std::string bytes("line\r\n\0binary\xff", 14);
    EXPECT_TRUE(QKIO::writeContentsToFile(files, "a.bin", kDocs, bytes));
    EXPECT_EQ(QKIO::readContentsOfFile(files, "a.bin", kDocs), bytes);

    // Shorter content over longer leaves exactly the new content.
    EXPECT_TRUE(QKIO::writeContentsToFile(files, "a.bin", kDocs, "short"));
    EXPECT_EQ(QKIO::readContentsOfFile(files, "a.bin", kDocs), "short");

    // An empty file is still a file: the read answers an empty string, whereas a missing file
    // answers no value.
    EXPECT_TRUE(QKIO::writeContentsToFile(files, "empty", kDocs, ""));
    EXPECT_EQ(QKIO::readContentsOfFile(files, "empty", kDocs), "");
    EXPECT_EQ(filesIn(kDocs), (std::vector<std::string>{"a.bin", "empty"}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(QKIOTest, MissingAndRefusedFilesAnswerNothingWithoutReports) {
    EXPECT_FALSE(QKIO::readContentsOfFile(files, "missing.txt", kDocs));
    EXPECT_FALSE(QKIO::doesFileExist(files, "missing.txt", kDocs));
    EXPECT_TRUE(reports.empty());

    // Names that would leave their base directory form no path.
    put("inside.txt", kDocs, "x");
    // Goes back into documents before it leaves: up to data, down to documents, up to data, up to
    // the root, then x. Looking only at the first step would not settle where it ends.
    EXPECT_FALSE(QKIO::readContentsOfFile(files, "../documents/../../x", kDocs));
    // This file exists on an ordinary Linux system, so the false answer comes from refusing the
    // absolute name, not from absence.
    EXPECT_FALSE(QKIO::doesFileExist(files, "/etc/passwd", kDocs));
    EXPECT_TRUE(QKIO::doesFileExist(files, "inside.txt", kDocs));

    // A folder is no file.
    fs::create_directories(pathOf("folder", kDocs));
    EXPECT_FALSE(QKIO::doesFileExist(files, "folder", kDocs));
}

TEST_F(QKIOTest, WriteFailuresAnswerFalseAndKeepThePreviousContent) {
    // A folder that does not exist: the file cannot be opened.
    EXPECT_FALSE(QKIO::writeContentsToFile(files, "no/such/folder.txt", kDocs, "x"));
    ASSERT_EQ(reports.size(), 1u);
    // The code is the system's errno, here ENOENT, and the name is the one the caller passed
    // rather than the full path.
    EXPECT_EQ(reports[0],
              "QKIO: Failed to open 'no/such/folder.txt' as 'w'. Code 2, Reason: No such file or directory");

    // The resources are read-only.
    EXPECT_FALSE(QKIO::writeContentsToFile(files, "r.txt", BaseDirectory::Resource, "x"));
    // The folder itself is an ordinary writable one, so code 30, EROFS on Linux, comes from the
    // refusal to write resources and not from the system.
    EXPECT_NE(reports.back().find("QKIO: Failed to open 'r.txt' as 'w'. Code 30"), std::string::npos) << reports.back();
    EXPECT_FALSE(fs::exists(root / "res" / "r.txt"));

    // Writing fails half way (the file size limit): false, and the old content stays whole.
    put("big.txt", kDocs, "old content");
    // By default this signal ends the process when a write passes the size limit. Once it is
    // ignored, the write fails with EFBIG (27) instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The content is 100 bytes, so the write runs into the limit after 16. Only the soft limit is
    // lowered; the hard one stays, which lets the process raise it again afterwards.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The answer is kept until the limit and the signal are restored, because the limit holds for
    // every file the process writes, including test output redirected to one.
    const bool written = QKIO::writeContentsToFile(files, "big.txt", kDocs, std::string(100, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(reports.back(), "QKIO: Failed to write to file 'big.txt'. Code 27, Reason: File too large");
    EXPECT_EQ(contentOf("big.txt", kDocs), "old content");
    EXPECT_EQ(filesIn(kDocs), (std::vector<std::string>{"big.txt"}));
}

// The write in place of the system keeps what an in-place write keeps: the file's permissions,
// and a symbolic link pointing at the file that is written. Long names and the base folder itself
// behave as they would then too.
TEST_F(QKIOTest, WritesBehaveAsInPlaceWritesWould) {
    const fs::path dir = files.directory(kDocs);
    put("mode.txt", kDocs, "old");
    // This is mode 0640. A newly created file would commonly get 0644 under umask 022, so finding
    // 0640 after the write shows that the old mode was carried over.
    fs::permissions(dir / "mode.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(QKIO::writeContentsToFile(files, "mode.txt", kDocs, "new"));
    EXPECT_EQ(fs::status(dir / "mode.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    put("target.txt", kDocs, "target");
    // The link holds a relative name, which is resolved from the link's own folder.
    fs::create_symlink("target.txt", dir / "link.txt");
    ASSERT_TRUE(QKIO::writeContentsToFile(files, "link.txt", kDocs, "through the link"));
    // Renaming a finished file onto the link's own path would turn the link into a regular file
    // and leave target.txt with its old bytes.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(contentOf("target.txt", kDocs), "through the link");
    put("source.txt", kDocs, "copied");
    EXPECT_EQ(QKIO::copyFile(files, "source.txt", kDocs, "link.txt", kDocs, true), CopyResult::Copied);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(contentOf("target.txt", kDocs), "copied");

    // 255 bytes is the longest name common Linux file systems accept. A temporary name made by
    // appending to the target's name would be too long.
    const std::string longest(255, 'l');
    ASSERT_TRUE(QKIO::writeContentsToFile(files, longest, kDocs, "long"));
    EXPECT_EQ(QKIO::readContentsOfFile(files, longest, kDocs), "long");

    // All three names stand for the documents folder. There is no folder "a", so the system would
    // answer ENOENT for the last one; expecting EISDIR (21) means the name is resolved by its text
    // first.
    for (const char* name : {"", ".", "a/.."}) {
        SCOPED_TRACE(name);
        // Emptied for each name, so that the size check counts the reports of this write alone.
        reports.clear();
        EXPECT_FALSE(QKIO::writeContentsToFile(files, name, kDocs, "bytes"));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("as 'w'. Code 21"), std::string::npos) << reports[0];
        EXPECT_EQ(QKIO::copyFile(files, "source.txt", kDocs, name, kDocs, true), CopyResult::Failed);
    }
    // A temporary file placed next to the target would, for the base folder itself, land here in
    // its parent.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(root / "data")) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, (std::vector<std::string>{"documents"}));
    EXPECT_EQ(filesIn(kDocs), (std::vector<std::string>{"link.txt", longest, "mode.txt", "source.txt", "target.txt"}));
}

TEST_F(QKIOTest, ReadFailuresAreReported) {
    // The process's own memory file opens but cannot be read from its start.
    const Files proc{FilesOptions{"/proc/self", (root / "data").string(), "qkio"}};
    ASSERT_TRUE(QKIO::doesFileExist(proc, "mem", BaseDirectory::Resource));
    EXPECT_FALSE(QKIO::readContentsOfFile(proc, "mem", BaseDirectory::Resource));
    ASSERT_EQ(reports.size(), 1u);
    // The file offset is a memory address here, and address 0 is not mapped, hence EIO.
    EXPECT_EQ(reports[0], "QKIO: Failed to read 'mem'. Code 5, Reason: Input/output error");

    // A folder opens but cannot be read.
    fs::create_directories(pathOf("folder", kDocs));
    EXPECT_FALSE(QKIO::readContentsOfFile(files, "folder", kDocs));
    EXPECT_EQ(reports.back(), "QKIO: Failed to read 'folder'. Code 21, Reason: Is a directory");
}

TEST_F(QKIOTest, AReadTellsNothingThereFromAFileThatCouldNotBeRead) {
    put("plain.txt", kDocs, "bytes");
    fs::create_directories(pathOf("folder", kDocs));
    // The process's own memory file, reached from the documents: it opens but cannot be read.
    fs::create_symlink("/proc/self/mem", pathOf("memory", kDocs));
    // With ok and notFound both false, something is there but could not be read. The code is 0 on
    // success, an errno value on failure, and -1 for a name that forms no path, where no system
    // call has failed.
    struct Case {
        const char* name;
        bool ok;
        bool notFound;
        int code;
    };
    // "plain.txt/below" treats a file as a folder. The system says ENOTDIR, and this counts as
    // nothing there, just as ENOENT does.
    for (const Case& c : {Case{"plain.txt", true, false, 0}, Case{"missing.txt", false, true, ENOENT},
                          Case{"plain.txt/below", false, true, ENOTDIR}, Case{"no/such/file", false, true, ENOENT},
                          Case{"../../outside", false, true, -1}, Case{"folder", false, false, EISDIR},
                          Case{"memory", false, false, EIO}}) {
        SCOPED_TRACE(c.name);
        FileResult<std::string> read = QKIO::readContentsResult(files, c.name, kDocs);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.notFound, c.notFound);
        EXPECT_EQ(read.code, c.code);
        // The value may be read after a failure too, and is then empty.
        EXPECT_EQ(*read, c.ok ? "bytes" : "");
        // The optional form has no value for either kind of failure, so a caller who must tell
        // them apart needs the result form.
        EXPECT_EQ(QKIO::readContentsOfFile(files, c.name, kDocs).has_value(), c.ok);
    }
}

TEST_F(QKIOTest, ReportsGoToTheLogUntilASinkIsInstalled) {
    // Installed over the sink from SetUp; a null sink sends the messages to the log.
    QKIO::ScopedErrorReporter none(nullptr);
    EXPECT_FALSE(QKIO::writeContentsToFile(files, "no/such/file", kDocs, "x"));
    EXPECT_TRUE(log.contains("QKIO: Failed to open 'no/such/file' as 'w'."));
}

// The source lies in documents and the target in caches, so each copy also crosses base
// directories.
struct CopyCase {
    const char* name;
    const char* source;  // content of the source, or null for none
    const char* target;  // content of the target before, or null for none
    bool overwrite;
    CopyResult result;
    const char* targetAfter;  // null: no target
};

TEST_F(QKIOTest, CopyFileAnswers) {
    const std::vector<CopyCase> cases = {
        {"copies to a new target", "src", nullptr, false, CopyResult::Copied, "src"},
        {"keeps an existing target without overwrite", "src", "old", false, CopyResult::TargetExists, "old"},
        {"replaces it with overwrite", "src", "old but longer", true, CopyResult::Copied, "src"},
        {"no source makes no target", nullptr, nullptr, true, CopyResult::SourceMissing, nullptr},
        {"no source leaves a target alone", nullptr, "old", true, CopyResult::SourceMissing, "old"},
        {"copies an empty file", "", nullptr, false, CopyResult::Copied, ""},
    };
    for (const auto& c : cases) {
        // Clears both folders, so a target left by the previous case cannot decide this one.
        fs::remove_all(root / "data");
        if (c.source) put("s.txt", kDocs, c.source);
        if (c.target) put("t.txt", kCaches, c.target);
        // Overwrite matters only when source and target both exist: a missing source is answered
        // first, whatever the flag says.
        EXPECT_EQ(QKIO::copyFile(files, "s.txt", kDocs, "t.txt", kCaches, c.overwrite), c.result) << c.name;
        if (c.targetAfter) {
            EXPECT_EQ(contentOf("t.txt", kCaches), c.targetAfter) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(pathOf("t.txt", kCaches))) << c.name;
        }
        EXPECT_LE(filesIn(kCaches).size(), 1u) << c.name << ": a temporary file was left";
    }
    // Missing source is nil and failure is false: script code that only tests for truth sees them
    // alike, so the two must stay distinct values.
    EXPECT_TRUE(QKIO::toValue(CopyResult::SourceMissing).isNil());
    EXPECT_EQ(QKIO::toValue(CopyResult::TargetExists), Value(1));
    EXPECT_EQ(QKIO::toValue(CopyResult::Failed), Value(false));
    EXPECT_EQ(QKIO::toValue(CopyResult::Copied), Value(2));
}

TEST_F(QKIOTest, CopyFileNeverEmptiesItsTarget) {
    // Onto itself: nothing to do, and the file keeps its content.
    put("same.txt", kDocs, "precious");
    // Opening the target for writing first would truncate the very file that is to be read.
    EXPECT_EQ(QKIO::copyFile(files, "same.txt", kDocs, "same.txt", kDocs, true), CopyResult::Copied);
    EXPECT_EQ(contentOf("same.txt", kDocs), "precious");
    // The same file under another spelling, so comparing the two names as given would not
    // recognise it.
    EXPECT_EQ(QKIO::copyFile(files, "same.txt", kDocs, "./same.txt", kDocs, true), CopyResult::Copied);
    EXPECT_EQ(contentOf("same.txt", kDocs), "precious");

    // A source that cannot be read: the target stays as it was.
    const Files proc{FilesOptions{"/proc/self", (root / "data").string(), "qkio"}};
    put("target.txt", kDocs, "keep me");
    // Both Files objects share one data folder, so the target written through the first is the one
    // this copy addresses.
    EXPECT_EQ(QKIO::copyFile(proc, "mem", BaseDirectory::Resource, "target.txt", kDocs, true), CopyResult::Failed);
    EXPECT_TRUE(log.contains("read error!"));
    EXPECT_EQ(contentOf("target.txt", kDocs), "keep me");

    // A target that cannot be written.
    put("s.txt", kDocs, "x");
    EXPECT_EQ(QKIO::copyFile(files, "s.txt", kDocs, "missing/t.txt", kDocs, true), CopyResult::Failed);
    EXPECT_TRUE(log.contains("writeFileName open error!"));
    // The refusal to write resources covers copies as well, and must leave no file behind.
    EXPECT_EQ(QKIO::copyFile(files, "s.txt", kDocs, "t.txt", BaseDirectory::Resource, true), CopyResult::Failed);
    EXPECT_FALSE(fs::exists(root / "res" / "t.txt"));
}

}  // namespace
}  // namespace qk
