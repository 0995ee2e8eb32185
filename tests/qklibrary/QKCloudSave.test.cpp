/*
 * Checks saving the game's files as one archive in a cloud backend and restoring them, from the
 * request to the player's answer. PersistenceEnv supplies the engine and folders, while
 * ArchiveConfig and DataVersion set up what the archive needs; both are made before
 * QKCloudSave::init(). On the simulator the backend is a file in the caches folder, so tests can
 * plant, read or delete the save directly, and restores answer only after the loop has run for a
 * second. Other tests use a device build without a backend, or a fake game network for the Google
 * store.
 */
#include "qklibrary/QKCloudSave.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PersistenceTestSupport.hpp"
#include "SaveArchiveTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/Subscription.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/CloudSaveBackend.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKSaveArchive.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKVersion.hpp"

namespace qk {
namespace {

using testing_support::ArchiveConfig;
using testing_support::DataVersion;
using testing_support::folderContents;
using testing_support::PersistenceEnv;

// What a restore answered through its options.
struct Heard {
    // Names in the order in which the callbacks ran, so comparing the list checks order and
    // repeats as well as presence.
    std::vector<std::string> calls;
    // Stays nil until a confirmation is requested, so callers test it with isFunction() before
    // they call it.
    Value onAccept;
    Value gameInformation;
};

// The options hold the record weakly: it keeps `onAccept`, which holds `onDataFailure`.
QKCloudSave::RestoreOptions listeningOptions(const std::shared_ptr<Heard>& heard) {
    // A strong pointer here would close a ring from the record to onAccept, on to the callbacks
    // and back to the record, and none of them would be freed.
    const std::weak_ptr<Heard> weak = heard;
    const auto note = [weak](const char* name) {
        return Function::fromVoid([weak, name](const Values&) {
            if (auto h = weak.lock()) h->calls.emplace_back(name);
        });
    };
    QKCloudSave::RestoreOptions options;
    options.onConfirmationRequested = Function::fromVoid([weak](const Values& a) {
        // The callback may outlive the record, in which case it does nothing.
        auto h = weak.lock();
        if (!h) return;
        h->calls.emplace_back("confirm");
        h->onAccept = arg(a, 0)["onAccept"];
        h->gameInformation = arg(a, 0)["gameInformation"];
    });
    options.onLoadFailure = note("loadFailure");
    options.onArchiveIncompatible = note("incompatible");
    options.onDataFailure = note("dataFailure");
    return options;
}

void putSave(PersistenceEnv& env, const std::string& bytes) {
    env.put(CloudSaveBackends::kDummyFileName, bytes, BaseDirectory::Caches);
}

Loop& loop(PersistenceEnv& env) { return env.engine().loop(); }

TEST(QKCloudSave, TheSimulatorCommitsTheCurrentSettingsAndRestoresASecondLater) {
    PersistenceEnv env("cloudsave-roundtrip", true);
    ArchiveConfig config({"extra.txt"});
    DataVersion version(3);
    QKCloudSave::init();
    EXPECT_EQ(QKCloudSave::getBackendName(), std::optional<std::string>("dummy"));
    EXPECT_TRUE(QKCloudSave::isAvailableForThisPlatform());
    EXPECT_EQ(QKCloudSave::getStringFor("UnavailableReasons"),
              std::optional<std::string>("Weird, on simulator it's always available..."));

    env.put("extra.txt", "before the backup");
    QKSettingsFile::write("progress", Value(12), true);  // deferred: only the commit's signal saves it
    QKCloudSave::commit();
    // The commit is checked in the same step, without running the loop: the simulator's backend
    // has written its file by the time commit() returns.
    const auto saved =
        QKSaveArchive::decodeArchive(env.contentOf(CloudSaveBackends::kDummyFileName, BaseDirectory::Caches));
    ASSERT_TRUE(saved);
    std::string settings;
    for (const auto& [name, bytes] : saved->files)
        if (name == "QKSettingsFile.json") settings = bytes;
    EXPECT_NE(settings.find("progress"), std::string::npos) << "the archive holds the settings of the moment";
    // The 3 is the DataVersion set above; a restore compares this number with the version then in
    // force.
    EXPECT_EQ(saved->contentsVersion, Value(3));

    env.put("extra.txt", "changed since");
    auto heard = std::make_shared<Heard>();
    QKCloudSave::restore(listeningOptions(heard));
    // 990 ms is just short of the 1000 ms delay, and the next 20 ms bring the total to 1010, just
    // past it. The answer is thus pinned to a narrow window instead of merely being seen to come
    // at some time.
    loop(env).runFor(990);
    EXPECT_TRUE(heard->calls.empty()) << "the simulator answers 1000 ms after the request";
    loop(env).runFor(20);
    ASSERT_EQ(heard->calls, std::vector<std::string>{"confirm"});
    // This 7 is not the 12 written to the settings above, so the game information is not simply
    // that stored setting.
    EXPECT_EQ(heard->gameInformation["progress"], Value(7));
    ASSERT_TRUE(heard->onAccept.isFunction());
    EXPECT_FALSE(env.engine().native().exitRequested()) << "nothing happens before the player accepts";
    // Accepting puts the archived file back, makes QKTableToDisk ignore writes and asks the app to
    // exit. With writes ignored, tables still in memory cannot be saved over the restored files
    // before the restart.
    heard->onAccept.asFunction()({});
    EXPECT_EQ(env.contentOf("extra.txt"), "before the backup");
    EXPECT_TRUE(QKTableToDisk::isIgnoringWrites());
    EXPECT_TRUE(env.engine().native().exitRequested());
}

// Each answer of the backend and the default dialogue it ends in; none of them changes the documents
// folder.
TEST(QKCloudSave, EveryFailedRestoreEndsInItsDialogueAndWritesNothing) {
    PersistenceEnv env("cloudsave-dialogues", true);
    ArchiveConfig config;
    DataVersion version(3);
    QKCloudSave::init();
    // Its version equals the DataVersion of 3, so this archive gets as far as the restart
    // question.
    const std::string good = QKSaveArchive::createEncodedArchiveWithFiles({{"a", "archived"}}, 3);
    struct Case {
        const char* label;
        std::optional<std::string> save;  // nothing: no file
        const char* message;              // the alert's message key
        const char* report;
    };
    // The version in force is 3. An archive of version 4 is refused as newer, and so is the text
    // "3", because the version has to be a number. A version that is absent is treated in the same
    // way. The last case has no report, since a player who declines is not an error.
    const Case cases[] = {
        {"no save", std::nullopt, "QKCloudSave Restore Failure", "Cloud Save restore load failed"},
        {"a newer header", R"({"metadataVersion":2,"order":[],"sizes":{}})", "QKCloudSave Incompatible Save",
         "Cloud Save restore with invalid data"},
        {"a newer data version", QKSaveArchive::createEncodedArchiveWithFiles({{"a", "x"}}, 4),
         "QKCloudSave Incompatible Save", "Cloud Save restore with invalid data"},
        {"a text data version", R"({"metadataVersion":1,"contentsVersion":"3","order":[],"sizes":{}})",
         "QKCloudSave Incompatible Save", "Cloud Save restore with invalid data"},
        {"no data version", R"({"metadataVersion":1,"order":[],"sizes":{}})", "QKCloudSave Incompatible Save",
         "Cloud Save restore with invalid data"},
        {"a declined restart", good, "QKCloudSave Restart Request Description", nullptr},
    };
    env.put("a", "on the device");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The "no save" case needs the file to be gone, and the other cases must not see the save
        // of the case before.
        std::filesystem::remove(env.pathOf(CloudSaveBackends::kDummyFileName, BaseDirectory::Caches));
        if (c.save) putSave(env, *c.save);
        const auto before = folderContents(env.documents());
        env.clearLog();
        // Without options the system shows its own dialogues, which is what this test looks at.
        QKCloudSave::restore();
        // Runs past the 1000 ms that the simulator takes to answer, so the alert is up when it is
        // looked for.
        loop(env).runFor(1010);
        const AlertPtr alert = env.engine().native().alerts().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), QKI18n::text("QKCloudSave Title"));
        EXPECT_EQ(alert->message(), QKI18n::text(c.message));
        // A report also tells the two kinds of alert apart: failures have a single confirm button,
        // the restart question has two.
        if (c.report) {
            EXPECT_TRUE(env.reported(c.report)) << env.errors();
            EXPECT_EQ(alert->buttons(), std::vector<std::string>{QKI18n::text("QK Generic Confirm")});
            // Closes the alert, so that the next case does not find it still on top.
            env.engine().native().alerts().cancel(alert);
        } else {
            ASSERT_EQ(alert->buttons().size(), 2u);
            // The second button, and closing the dialogue, do nothing.
            EXPECT_TRUE(env.engine().native().alerts().answer(alert, 2));
        }
        // Gives anything set off by closing the alert time to run before the folder is compared.
        loop(env).runFor(20);
        EXPECT_EQ(folderContents(env.documents()), before);
        EXPECT_FALSE(env.engine().native().exitRequested());
        EXPECT_FALSE(QKTableToDisk::isIgnoringWrites());
    }
}

TEST(QKCloudSave, ADamagedArchiveOrAFailedWriteCallsOnDataFailureAndTheAppRunsOn) {
    PersistenceEnv env("cloudsave-datafailure", true);
    ArchiveConfig config;
    DataVersion version(1);
    QKCloudSave::init();
    env.put("a", "old a");
    // With a file named "sub" in the way, the folder for "sub/x" cannot be made, so the write
    // fails on its own without any stub.
    env.put("sub", "a file where a folder would go");
    const auto before = folderContents(env.documents());
    struct Case {
        const char* label;
        std::string save;
        bool quiet;
        std::vector<std::string> calls;
        const char* report;
    };
    // An archive is a JSON header followed directly by the files' bytes. In the first case the
    // header claims 9 bytes for "a" but only the 1 byte "x" follows. In the second the size of 1
    // is right, so only the name "../a" makes it fail. The last archive decodes well and fails
    // only while it is written, which is why the confirmation comes before the failure.
    const Case cases[] = {
        {"a size past the end",
         R"j({"metadataVersion":1,"contentsVersion":1,"order":["a"],"sizes":{"a":9}})j"
         "x",
         false,
         {"dataFailure"},
         "Cloud Save decode archive failed: Cloud Save archive: the sizes run past its end"},
        {"a name climbing out",
         R"j({"metadataVersion":1,"contentsVersion":1,"order":["../a"],"sizes":{"../a":1}})j"
         "x",
         false,
         {"dataFailure"},
         "Cloud Save decode archive failed"},
        {"not reported when asked", "not an archive", true, {"dataFailure"}, nullptr},
        {"a write failing mid-restore",
         QKSaveArchive::createEncodedArchiveWithFiles({{"a", "new a"}, {"sub/x", "x"}}, 1),
         false,
         {"confirm", "dataFailure"},
         "Cloud Save restore write failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        putSave(env, c.save);
        env.clearLog();
        auto heard = std::make_shared<Heard>();
        QKCloudSave::RestoreOptions options = listeningOptions(heard);
        options.disableLogDataFailure = c.quiet;
        QKCloudSave::restore(options);
        loop(env).runFor(1010);
        // Only the archive that decodes gets to ask for confirmation. For the others onAccept is
        // still nil and calling it would be wrong.
        if (heard->onAccept.isFunction()) heard->onAccept.asFunction()({});
        EXPECT_EQ(heard->calls, c.calls);
        if (c.report) {
            EXPECT_TRUE(env.reported(c.report)) << env.errors();
        } else {
            // Checks that nothing at all was reported, so the quiet option cannot simply swap one
            // message for another.
            EXPECT_EQ(env.errorCount(), 0) << env.errors();
        }
        // For the failed write this means that all is undone: "a" must hold "old a" again, or
        // still, even though the archive also carried "new a".
        EXPECT_EQ(folderContents(env.documents()), before);
        EXPECT_FALSE(env.engine().native().exitRequested());
        // After a failure the app runs on, so its tables must still be able to save.
        EXPECT_FALSE(QKTableToDisk::isIgnoringWrites());
    }
}

// Listens to {"QKCloudSave", "PeriodicSaveFailed"}.
class FailedSignal {
public:
    // The callback keeps a pointer to this object, so the object has to stay where it is for as
    // long as the subscription lives.
    FailedSignal()
        : subscription_(QKNotification::shared()->subscribe(Value(Table::make(
              {{"QKCloudSave", Value(Table::make({{"PeriodicSaveFailed",
                                                   Function::fromVoid([this](const Values&) { ++count; })}}))}})))) {}
    // Declared before the subscription, so it is set up before a signal can arrive and is
    // destroyed only after the subscription has ended.
    int count = 0;

private:
    Subscription subscription_;
};

TEST(QKCloudSave, ThePeriodicCommitRunsEveryIntervalAndSwitchesItselfOffWhenUnavailable) {
    {
        PersistenceEnv env("cloudsave-periodic", true);
        ArchiveConfig config;
        QKCloudSave::init({.periodicSaveIntervalInMilliseconds = 1000});
        const std::filesystem::path save = env.pathOf(CloudSaveBackends::kDummyFileName, BaseDirectory::Caches);
        QKCloudSave::setPeriodicCommitEnabled(true);
        EXPECT_TRUE(std::filesystem::exists(save)) << "one commit as it starts";
        EXPECT_TRUE(QKCloudSave::getPeriodicCommitEnabled());
        // With the first save deleted, a file that turns up again can only come from a new commit.
        std::filesystem::remove(save);
        // The interval is 1000 ms: at 990 ms there must be no save yet, and at 1010 ms there must
        // be one.
        loop(env).runFor(990);
        EXPECT_FALSE(std::filesystem::exists(save));
        loop(env).runFor(20);
        EXPECT_TRUE(std::filesystem::exists(save)) << "and one every interval";
        QKCloudSave::setPeriodicCommitEnabled(false);
        EXPECT_FALSE(QKCloudSave::isPeriodicCommitRunning());
        EXPECT_FALSE(QKCloudSave::getPeriodicCommitEnabled());
        env.restart();
        // The switch is stored: the next run's init starts the commit by itself unless asked not to.
        QKSettingsFile::write(QKCloudSave::kPeriodicCommitSetting, Value(true));
        ArchiveConfig again;
        QKCloudSave::init({.skipPeriodicCommit = true});
        EXPECT_FALSE(QKCloudSave::isPeriodicCommitRunning());
    }
    {
        // A device build for a store without a backend: never available.
        PersistenceEnv env("cloudsave-periodic-off");
        ArchiveConfig config;
        QKSettingsFile::write(QKCloudSave::kPeriodicCommitSetting, Value(true));
        // Subscribes before init(), because the failure is signalled during init() and would be
        // missed by a later listener.
        FailedSignal failed;
        QKCloudSave::init();
        EXPECT_FALSE(QKCloudSave::isCurrentlyAvailable());
        EXPECT_EQ(failed.count, 1);
        EXPECT_FALSE(QKCloudSave::getPeriodicCommitEnabled()) << "stored off, so the next run does not start it";
        EXPECT_FALSE(QKCloudSave::isPeriodicCommitRunning());
        // Five minutes of loop time without a second signal show that the commit is really off and
        // does not keep retrying.
        loop(env).runFor(300000);
        EXPECT_EQ(failed.count, 1);
    }
}

// The platform's game-network library for a Google build: connected, keeping what is saved.
struct FakeGameNetwork {
    std::vector<std::string> saved;
    Value library() {
        // The function keeps a pointer to this object, so the fake must outlive the plugin that is
        // registered with it; the test declares it first for that reason.
        return Value(Table::make({{"request", Function([this](const Values& a) -> Values {
                                       const std::string name = arg(a, 0).stringOr("");
                                       // Answers true from the start, so the backend counts as
                                       // available even before the connection is announced.
                                       if (name == "isConnected") return {Value(true)};
                                       if (name == "saveData") saved.push_back(arg(a, 1)["data"].stringOr(""));
                                       return {};
                                   })}}));
    }
};

TEST(QKCloudSave, OnTheGoogleStoreNothingIsCommittedBeforeTheGameNetworkConnects) {
    for (const char* outcome : {"Connected", "Error"}) {
        SCOPED_TRACE(outcome);
        PersistenceEnv env(std::string("cloudsave-google-") + outcome);
        // The store is set before init(), which then picks the saved games backend for it.
        QKGlobals::setQKStore(Table::make({{"google", true}}));
        ArchiveConfig config;
        FakeGameNetwork network;
        ScopedPlugin plugin(env.engine().plugins(), CloudSaveBackends::kGameNetworkLibrary, network.library());
        QKSettingsFile::write(QKCloudSave::kPeriodicCommitSetting, Value(true));
        QKCloudSave::init();
        EXPECT_EQ(QKCloudSave::getBackendName(), std::optional<std::string>("googleplaygameservices_savedgames"));
        EXPECT_TRUE(QKCloudSave::isCurrentlyAvailable());
        // The stored switch is on and the backend is available, yet no commit may happen in this
        // second: the periodic commit waits for the announcement, not for isConnected.
        loop(env).runFor(1000);
        EXPECT_TRUE(network.saved.empty()) << "waiting for the game network";
        QKNotification::shared()->notify(Value(Table::list({"QKGameNetwork", outcome})));
        // In the first round this repeats the announcement and must not cause a second commit. In
        // the second round it comes after an error and must not bring the wait back.
        QKNotification::shared()->notify(Value(Table::list({"QKGameNetwork", "Connected"})));
        if (std::string(outcome) == "Connected") {
            ASSERT_EQ(network.saved.size(), 1u) << "one commit as it starts, and only once";
            EXPECT_TRUE(QKSaveArchive::decodeArchive(network.saved.front()).has_value());
            EXPECT_TRUE(QKCloudSave::isPeriodicCommitRunning());
        } else {
            EXPECT_TRUE(network.saved.empty()) << "an error ends the wait for this run";
            EXPECT_FALSE(QKCloudSave::isPeriodicCommitRunning());
        }
    }
}

TEST(QKCloudSave, MisuseRaisesTheSystemsMessages) {
    PersistenceEnv env("cloudsave-misuse");
    // Fails if the call raises nothing, and looks for the message as a part of the error's text,
    // so that any words around it do not matter.
    const auto raises = [](const std::function<void()>& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    raises([] { static_cast<void>(QKCloudSave::isCurrentlyAvailable()); }, "QKCloudSave not initialized");
    // The order of these steps matters: this call needs the archive to be unconfigured, and the
    // line after it makes the configuration that lets the next init() succeed.
    raises([] { QKCloudSave::init(); }, "QKSaveArchive must exist");
    ArchiveConfig config;
    QKCloudSave::init();
    EXPECT_FALSE(QKCloudSave::getBackendName()) << "a device build for no store has no backend";
    EXPECT_FALSE(QKCloudSave::isAvailableForThisPlatform());
    raises([] { QKCloudSave::commit(); }, "Attempting to commit when cloud save is not available");
    raises([] { QKCloudSave::restore(); }, "Attempting to restore when cloud save is not available");
    raises([] { static_cast<void>(QKCloudSave::getStringFor("Other")); }, "Key must be in QKCloudSave.Strings");
    raises(
        [] {
            // Zero is the edge of the allowed range, so this checks that the limit itself is
            // refused.
            QKCloudSave::Config::fromValue(Value(Table::make({{"periodicSaveIntervalInMilliseconds", 0}})));
        },
        "`periodicSaveIntervalInMilliseconds` must be above 0");
    raises(
        [] {
            QKCloudSave::RestoreOptions::fromValue(Value(Table::make({{"onDataFailure", 1}})));
        },
        "`onDataFailure` must be a function");
    const TablePtr module = QKCloudSave::makeModule().asTable();
    EXPECT_EQ(module->get("Strings")["UnavailableReasons"], Value("UnavailableReasons"));
    // Having no backend reaches a script as one nil value, not as an empty list of results.
    EXPECT_TRUE(module->get("getBackendName").asFunction()({}).at(0).isNil());
}

}  // namespace
}  // namespace qk
