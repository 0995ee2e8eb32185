#include "platform/system/Files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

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
        files.emplace(FilesOptions{(root / "res").string(), (root / "data").string()});
    }
    void TearDown() override { fs::remove_all(root); }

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
    EXPECT_FALSE(fs::exists(root / "data"));
    for (BaseDirectory base : {BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches}) {
        const fs::path dir = files->directory(base);
        EXPECT_TRUE(fs::is_directory(dir)) << baseDirectoryName(base);
        EXPECT_EQ(dir.parent_path(), root / "data");
    }
    EXPECT_EQ(files->directory(BaseDirectory::Resource), root / "res");
    EXPECT_EQ(*files->path("a/b.json", BaseDirectory::Documents), files->directory(BaseDirectory::Documents) / "a/b.json");
}

TEST_F(FilesTest, WriteReadAppendRenameRemove) {
    const auto docs = BaseDirectory::Documents;
    ASSERT_TRUE(files->write("save.json", docs, "a much longer first content"));
    ASSERT_TRUE(files->write("save.json", docs, std::string("short\0bytes", 11)));
    EXPECT_EQ(*files->read("save.json", docs), std::string("short\0bytes", 11));  // nothing of the old left

    ASSERT_TRUE(files->append("log.txt", docs, "one\r\n"));
    ASSERT_TRUE(files->append("log.txt", docs, "two\n\nthree"));
    EXPECT_EQ(*files->readLines("log.txt", docs), (std::vector<std::string>{"one", "two", "", "three"}));

    ASSERT_TRUE(files->rename("save.json", "log.txt", docs));  // replaces the target
    EXPECT_FALSE(files->exists("save.json", docs));
    EXPECT_EQ(*files->read("log.txt", docs), std::string("short\0bytes", 11));

    ASSERT_TRUE(files->makeDirectory("sub/deeper", docs));
    ASSERT_TRUE(files->write("sub/x", docs, ""));
    EXPECT_TRUE(files->isDirectory("sub", docs));
    EXPECT_EQ(*files->list("", docs), (std::vector<std::string>{"log.txt", "sub"}));
    EXPECT_EQ(*files->list("sub", docs), (std::vector<std::string>{"deeper", "x"}));
    EXPECT_EQ(files->read("sub/x", docs)->size(), 0u);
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
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(files->remove("nothing.json", BaseDirectory::Documents).notFound);
    EXPECT_TRUE(files->rename("nothing.json", "b", BaseDirectory::Documents).notFound);

    ASSERT_TRUE(files->makeDirectory("folder", BaseDirectory::Caches));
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
        for (const Case& c : {Case{"../secret", false}, Case{"../../secret", false}, Case{"a/../../secret", false},
                              Case{"..", false}, Case{"/etc/passwd", false},
                              Case{absolute.c_str(), false}, Case{"a/../b", true}, Case{"./c", true},
                              Case{"x..y", true}}) {
            auto p = files->path(c.name, base);
            EXPECT_EQ(static_cast<bool>(p), c.allowed) << c.name << " in " << baseDirectoryName(base);
            if (p) {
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
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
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

    EXPECT_FALSE(status);
    EXPECT_EQ(status.code, EFBIG);
    EXPECT_EQ(*files->read("settings.json", docs), "old content");
    EXPECT_EQ(*files->list("", docs), (std::vector<std::string>{"settings.json"}));
}

class FilesDataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"QK_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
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
    EXPECT_EQ(Files(FilesOptions{"", "/from-option"}).dataDirectory(), "/from-option");
    EXPECT_EQ(Files().dataDirectory(), "/from-env");
    ::unsetenv("QK_DATA_DIR");
    EXPECT_EQ(Files().dataDirectory(), "/xdg/freecell");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Files().dataDirectory(), "/home/someone/.local/share/freecell");
    EXPECT_EQ(Files().resourceDirectory(), fs::path(QK_RESOURCE_DIR).lexically_normal());
}

}  // namespace
}  // namespace qk
