/*
 * Checks file access confined to a resource folder and to sandbox folders below a data folder.
 * Each test of the file operations gets its own temporary tree, works through Files, and often
 * looks at the disk directly to confirm what really happened. Reads and writes return results that
 * carry a code, a message and a notFound flag, and failures other than a missing file are logged.
 * Writes go through a temporary file that is renamed over the target, which is why several tests
 * look for leftovers. The last fixture covers how the data folder is chosen from the environment.
 */
#include "platform/system/Files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/Log.hpp"

namespace fs = std::filesystem;

namespace qk {
namespace {

// A fresh folder per test with a resources folder and a data folder in it.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qk-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "res");
        // Files is built here and not with the fixture, because its folders are known only once
        // mkdtemp has run. The data folder is named but not created.
        files.emplace(FilesOptions{(root / "res").string(), (root / "data").string()});
    }
    void TearDown() override { fs::remove_all(root); }

    // Reads straight from disk, so a check does not depend on the class under test.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
    std::optional<Files> files;
};

TEST_F(FilesTest, SandboxFoldersLiveUnderTheDataFolderAndAreMadeOnFirstUse) {
    // Building Files in SetUp has created nothing, even though it looks for old temporary files at
    // that point.
    EXPECT_FALSE(fs::exists(root / "data"));
    for (BaseDirectory base : {BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        const fs::path dir = files->directory(base);
        EXPECT_TRUE(fs::is_directory(dir)) << baseDirectoryName(base);
        EXPECT_EQ(dir.parent_path(), root / "data");
    }
    EXPECT_EQ(files->directory(BaseDirectory::Resource), root / "res");
    // path only works out the name; neither a nor b.json exists.
    EXPECT_EQ(*files->path("a/b.json", BaseDirectory::Documents),
              files->directory(BaseDirectory::Documents) / "a/b.json");
}

TEST_F(FilesTest, WriteReadAppendRenameRemove) {
    const auto docs = BaseDirectory::Documents;
    ASSERT_TRUE(files->write("save.json", docs, "a much longer first content"));
    // The length is passed because a plain C string would end at the zero byte: 5 + 1 + 5 = 11
    // bytes. It also makes the content shorter than the first one, so leftover bytes would show.
    ASSERT_TRUE(files->write("save.json", docs, std::string("short\0bytes", 11)));
    EXPECT_EQ(*files->read("save.json", docs), std::string("short\0bytes", 11));  // nothing of the old left

    ASSERT_TRUE(files->append("log.txt", docs, "one\r\n"));
    ASSERT_TRUE(files->append("log.txt", docs, "two\n\nthree"));
    // The two appends join into one text. A carriage return before the line feed is dropped, the
    // blank line is kept, and the last line counts without a line end.
    EXPECT_EQ(*files->readLines("log.txt", docs), (std::vector<std::string>{"one", "two", "", "three"}));

    ASSERT_TRUE(files->rename("save.json", "log.txt", docs));  // replaces the target
    EXPECT_FALSE(files->exists("save.json", docs));
    EXPECT_EQ(*files->read("log.txt", docs), std::string("short\0bytes", 11));

    ASSERT_TRUE(files->makeDirectory("sub/deeper", docs));
    ASSERT_TRUE(files->write("sub/x", docs, ""));
    EXPECT_TRUE(files->isDirectory("sub", docs));
    // Names come sorted and from one level only: deeper shows up in the listing of sub, not here.
    EXPECT_EQ(*files->list("", docs), (std::vector<std::string>{"log.txt", "sub"}));
    EXPECT_EQ(*files->list("sub", docs), (std::vector<std::string>{"deeper", "x"}));
    EXPECT_EQ(files->read("sub/x", docs)->size(), 0u);
    // An empty file has no lines, rather than one empty line.
    EXPECT_TRUE(files->readLines("sub/x", docs)->empty());

    ASSERT_TRUE(files->remove("log.txt", docs));
    EXPECT_FALSE(files->exists("log.txt", docs));
}

TEST_F(FilesTest, MissingFileIsAQuietFailureOtherFailuresAreLogged) {
    ScopedLogCapture log;
    auto missing = files->read("nothing.json", BaseDirectory::Documents);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.notFound);
    EXPECT_EQ(missing.code, ENOENT);
    // Asking for a file that may not be there is normal use, so it must not fill the log.
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(files->remove("nothing.json", BaseDirectory::Documents).notFound);
    EXPECT_TRUE(files->rename("nothing.json", "b", BaseDirectory::Documents).notFound);

    ASSERT_TRUE(files->makeDirectory("folder", BaseDirectory::Caches));
    // Something of that name exists, so this is a real error: notFound stays false, and the
    // message names the file.
    auto folder = files->read("folder", BaseDirectory::Caches);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(folder.notFound);
    EXPECT_EQ(folder.code, EISDIR);
    EXPECT_NE(folder.message.find("'folder'"), std::string::npos);
    EXPECT_TRUE(log.contains("folder"));
}

TEST_F(FilesTest, ResourcesAreReadOnly) {
    std::ofstream(root / "res" / "config.json") << "{}";
    EXPECT_EQ(*files->read("config.json", BaseDirectory::Resource), "{}");
    ScopedLogCapture log;
    // All four calls run while the list is being built, before the first check, so the content
    // check at the end covers every one of them.
    for (const FileStatus& s : {files->write("config.json", BaseDirectory::Resource, "x"),
                                files->append("config.json", BaseDirectory::Resource, "x"),
                                files->remove("config.json", BaseDirectory::Resource),
                                files->rename("config.json", "other.json", BaseDirectory::Resource)}) {
        EXPECT_FALSE(s);
        EXPECT_NE(s.message.find("read-only"), std::string::npos) << s.message;
    }
    EXPECT_EQ(slurp(root / "res" / "config.json"), "{}");
}

TEST_F(FilesTest, NamesThatLeaveTheirDirectoryAreRefused) {
    // A file beside the sandboxes that data must not reach.
    std::ofstream(root / "secret") << "secret";
    // With secrets at both levels, the climbing names point at files that do exist: ../secret
    // leads to the outer one from res and to this one from documents. A refusal therefore cannot
    // be mistaken for a missing file.
    fs::create_directories(root / "data");
    std::ofstream(root / "data" / "secret") << "secret";

    struct Case {
        const char* name;
        bool allowed;
    };
    const std::string absolute = (root / "secret").string();
    ScopedLogCapture log;
    for (BaseDirectory base :
         {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        // What counts is where the name ends up, not whether it contains dots. a/../../secret goes
        // into a, back, and then out, so it is refused; a/../b stays inside, and x..y is an
        // ordinary name.
        for (const Case& c : {Case{"../secret", false}, Case{"../../secret", false}, Case{"a/../../secret", false},
                              Case{"..", false}, Case{"/etc/passwd", false}, Case{absolute.c_str(), false},
                              Case{"a/../b", true}, Case{"./c", true}, Case{"x..y", true}}) {
            auto p = files->path(c.name, base);
            EXPECT_EQ(static_cast<bool>(p), c.allowed) << c.name << " in " << baseDirectoryName(base);
            if (p) {
                // The relative path is empty when the two have no common base and starts with ..
                // when the result lies outside the folder.
                const fs::path rel = p->lexically_relative(files->directory(base));
                EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << *p;
            }
        }
        EXPECT_FALSE(files->read("../secret", base));
        EXPECT_FALSE(files->exists("../secret", base));
        EXPECT_FALSE(files->list("..", base));
    }
    EXPECT_FALSE(files->write("../secret", BaseDirectory::Documents, "overwritten"));
    EXPECT_FALSE(files->remove("../secret", BaseDirectory::Documents));
    EXPECT_FALSE(files->rename("a", "../../secret", BaseDirectory::Documents));
    EXPECT_EQ(slurp(root / "secret"), "secret");
    EXPECT_EQ(slurp(root / "data" / "secret"), "secret");
    EXPECT_TRUE(log.contains("leaves"));
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const auto docs = BaseDirectory::Documents;
    ASSERT_TRUE(files->write("settings.json", docs, "old content"));

    // A file-size limit makes the write of a large content fail part-way, as a full disk would.
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered, so the old value can be restored without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileStatus status;
    {
        ScopedLogCapture log;
        status = files->write("settings.json", docs, std::string(64 * 1024, 'x'));
        EXPECT_TRUE(log.contains("settings.json"));
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    // The status is checked only now because the limit holds for the whole process and would also
    // hit anything the test program writes.
    EXPECT_FALSE(status);
    EXPECT_EQ(status.code, EFBIG);
    EXPECT_EQ(*files->read("settings.json", docs), "old content");
    // One entry in the folder shows that the half-written temporary file was removed as well.
    EXPECT_EQ(*files->list("", docs), (std::vector<std::string>{"settings.json"}));
}

// The temporary file of a write is named apart from the file: a name of 243 to 255 bytes (255 is
// the longest a folder entry may have) once made a temporary name too long to create.
TEST_F(FilesTest, NamesUpToTheLongestAFolderTakesAreWritten) {
    const auto docs = BaseDirectory::Documents;
    // 242 lies just below the range that once failed, 243 is its first length, and 255 is its
    // last.
    for (std::size_t length : {std::size_t{242}, std::size_t{243}, std::size_t{250}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        ASSERT_TRUE(files->write(name, docs, "first")) << "first write";
        // The second write has a file to replace, while the first creates it.
        ASSERT_TRUE(files->write(name, docs, "second")) << "second write";
        EXPECT_EQ(*files->read(name, docs), "second");
        EXPECT_TRUE(files->remove(name, docs));
    }
    EXPECT_TRUE(files->list("", docs)->empty());
}

TEST_F(FilesTest, ANameThatIsTheBaseFolderItselfIsNotWritten) {
    const auto docs = BaseDirectory::Documents;
    ASSERT_TRUE(files->write("kept.txt", docs, "kept"));
    ScopedLogCapture log;
    // Each of these names reduces to the base folder, for instance a/.. steps into a and out
    // again. Neither a nor sub has to exist for that.
    for (const char* name : {"", ".", "a/..", "./", "sub/../."}) {
        SCOPED_TRACE(name);
        const FileStatus status = files->write(name, docs, "bytes");
        EXPECT_FALSE(status);
        EXPECT_EQ(status.code, EISDIR);
    }
    EXPECT_TRUE(log.contains("DocumentsDirectory itself"));
    // Nothing was made beside the sandboxes, nor in them.
    std::vector<std::string> beside;
    // A temporary file made beside the base folder would land in the data folder, so that is
    // listed as well as the sandbox.
    for (const auto& e : fs::directory_iterator(root / "data")) beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"documents"}));
    EXPECT_EQ(*files->list("", docs), (std::vector<std::string>{"kept.txt"}));
}

// As an in-place write would, an atomic write leaves a file's permissions as they were and writes
// through a symbolic link to the file the link names.
TEST_F(FilesTest, AWriteKeepsPermissionsAndFollowsLinks) {
    const auto docs = BaseDirectory::Documents;
    const fs::path dir = files->directory(docs);
    ASSERT_TRUE(files->write("private.json", docs, "old"));
    // Owner read and write only. A replacement file made with default permissions could be
    // readable by others, and the rename would carry that over to the target.
    fs::permissions(dir / "private.json", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(files->write("private.json", docs, "new"));
    EXPECT_EQ(fs::status(dir / "private.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(*files->read("private.json", docs), "new");

    fs::create_directories(dir / "real");
    ASSERT_TRUE(files->write("real/target.txt", docs, "target before"));
    // A relative link is resolved from the folder that holds it, not from the working directory.
    fs::create_symlink("real/target.txt", dir / "link.txt");         // relative
    fs::create_symlink(dir / "link.txt", dir / "link-to-link.txt");  // absolute, to a link
    ASSERT_TRUE(files->write("link-to-link.txt", docs, "through two links"));
    // is_symlink looks at the entry itself. Renaming the temporary file over the link would have
    // turned it into a regular file and left the target with its old content.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-link.txt"));
    EXPECT_EQ(*files->read("real/target.txt", docs), "through two links");

    // A link to a file that does not exist yet makes that file, as opening it for writing would.
    fs::create_symlink("real/later.txt", dir / "dangling.txt");
    ASSERT_TRUE(files->write("dangling.txt", docs, "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_EQ(*files->read("real/later.txt", docs), "made");

    // A ring of links ends nowhere: the write fails and nothing is changed.
    fs::create_symlink("ring-b", dir / "ring-a");
    fs::create_symlink("ring-a", dir / "ring-b");
    ScopedLogCapture log;
    // Following the links has to stop at some point; the result is ELOOP, as the system reports
    // for such a ring.
    const FileStatus ring = files->write("ring-a", docs, "x");
    EXPECT_FALSE(ring);
    EXPECT_EQ(ring.code, ELOOP);
    // later.txt came from the dangling link, and no temporary file stayed beside either target.
    EXPECT_EQ(*files->list("real", docs), (std::vector<std::string>{"later.txt", "target.txt"}));
}

// A write killed between making its temporary file and renaming it leaves ".qk-<pid>-<n>.tmp"
// beside its target. Starting over the data folder removes those whose process no longer runs,
// in every folder below it; a live process's, this one's, and every other name are left alone.
TEST_F(FilesTest, TemporaryFilesOfDeadWritersAreRemovedAtStart) {
    // A pid that names no process: a child that has ended and been reaped.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    // _exit ends the child at once, without running the test program's exit handlers or flushing
    // its copied output buffers.
    if (dead == 0) ::_exit(0);
    // Until it is reaped, an ended child still occupies its pid and would look like a running
    // process.
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // A process that runs for the whole test: a child that waits for its pipe to close.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    // The child must close its own copy of the write end, or the pipe would never count as closed
    // and the read would wait forever.
    if (live == 0) {
        ::close(gate[1]);
        char c;
        // read returns 0 once the parent closes its end. An interruption by a signal is not the
        // end, so it is retried.
        while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(gate[0]);

    const std::string d = std::to_string(dead), l = std::to_string(live), self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // Only the exact form of a name goes, and only for a dead process. Near misses stay: a leading
    // zero or a sign in either number, a missing counter, another ending, pid 0, and a pid too
    // large for 64 bits.
    const std::vector<Case> cases = {
        {".qk-" + d + "-0.tmp", true},
        {"sub/deeper/.qk-" + d + "-17.tmp", true},
        {".qk-" + l + "-1.tmp", false},     // its writer may be at work
        {".qk-" + self + "-2.tmp", false},  // so may this process
        {".qk-" + d + "-3.tmpx", false},
        {".qk-" + d + ".tmp", false},
        {"qk-" + d + "-4.tmp", false},
        {".qk-0" + d + "-5.tmp", false},
        {".qk-" + d + "-05.tmp", false},
        {".qk-" + d + "--6.tmp", false},
        {".qk-+" + d + "-7.tmp", false},
        {".qk-0-8.tmp", false},
        {".qk-99999999999999999999-9.tmp", false},
        {"table.json", false},
    };
    const fs::path data = root / "data";
    for (const char* folder : {"documents", "caches", "tmp"}) {
        for (const Case& c : cases) {
            // The files are written directly, so the folders, including sub/deeper, have to be
            // made here first.
            fs::create_directories((data / folder / c.name).parent_path());
            std::ofstream(data / folder / c.name) << "half a write";
        }
    }
    // Only files go: not a folder, nor a link, of that name.
    fs::create_directories(data / "documents" / (".qk-" + d + "-10.tmp"));
    // The link leads to a regular file that exists, so a check that followed links would take it
    // for one and remove it.
    fs::create_symlink("table.json", data / "documents" / (".qk-" + d + "-11.tmp"));

    ScopedLogCapture log;
    // The cleanup happens during construction. The fixture's own Files was built before any of
    // these names existed.
    Files restarted(FilesOptions{(root / "res").string(), data.string()});
    for (const char* folder : {"documents", "caches", "tmp"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(folder) + "/" + c.name);
            EXPECT_EQ(fs::exists(data / folder / c.name), !c.removed);
        }
    }
    EXPECT_TRUE(fs::is_directory(data / "documents" / (".qk-" + d + "-10.tmp")));
    EXPECT_TRUE(fs::is_symlink(data / "documents" / (".qk-" + d + "-11.tmp")));
    // Two names in the list are to be removed, in each of three folders, which makes 6.
    EXPECT_TRUE(log.contains("removed 6 temporary file(s)"));

    ::close(gate[1]);
    // Closing the write end lets the child finish, and waiting here reaps it. It had to run until
    // the cleanup was over for its file to count as that of a live writer.
    ASSERT_EQ(::waitpid(live, nullptr, 0), live);
}

// Environment variables belong to the whole process, so this fixture saves the three that the test
// changes and puts them back afterwards.
class FilesDataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"QK_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept apart from one that is set to nothing, so TearDown knows
            // whether to set or unset it. The text is copied because later changes to the
            // environment may invalidate the pointer.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(FilesDataDirectory, OptionThenEnvironmentThenXdgThenHome) {
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::setenv("QK_DATA_DIR", "/from-env", 1);
    // All three variables are set here, yet the option wins. Removing them one at a time below
    // then brings out the next source in line.
    EXPECT_EQ(Files(FilesOptions{"", "/from-option"}).dataDirectory(), "/from-option");
    EXPECT_EQ(Files().dataDirectory(), "/from-env");
    ::unsetenv("QK_DATA_DIR");
    // The option and QK_DATA_DIR are used as they stand, while the shared locations from
    // XDG_DATA_HOME and HOME get a folder of the program's own.
    EXPECT_EQ(Files().dataDirectory(), "/xdg/freecell");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Files().dataDirectory(), "/home/someone/.local/share/freecell");
    // Without an option, the resource folder is the one fixed at build time, compared in
    // normalised form.
    EXPECT_EQ(Files().resourceDirectory(), fs::path(QK_RESOURCE_DIR).lexically_normal());
}

}  // namespace
}  // namespace qk
