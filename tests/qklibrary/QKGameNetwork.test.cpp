/*
 * Tests the game network against a fake platform library that logs requests and holds their
 * listeners until the test answers them. A typical test loads the module, steps one frame so that
 * the provider starts, answers the pending listener with success or failure, and then checks the
 * logged lines, the two hub signals and the achievement entries in the settings store. Since an
 * answer goes to the newest listener, the order of requests and answers is part of each test.
 * Further fixtures vary the store, the simulator flag and the configuration.
 */
#include "qklibrary/QKGameNetwork.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKNonPreemptionManager.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// The platform's game-network library as a fake: it records each call as a line and keeps the
// listeners it is given, which the test answers.
struct FakeLibrary {
    // One line per call: the function's name followed by its arguments, as in "init gamecenter".
    std::vector<std::string> calls;
    std::vector<Function> listeners;  // in the order given
    // The answer to "request isConnected". It is read at the time of the call, so a test can
    // change it after make.
    bool connected = true;

    // Writes a table as {key=value, ...} and goes down into nested tables. Functions are skipped
    // because they have no fixed text to compare. The size check puts a comma before an entry once
    // something follows the opening brace.
    static std::string describe(const Value& v) {
        if (!v.isTable()) return v.toString();
        std::string out = "{";
        for (const auto& [k, x] : v.asTable()->entries()) {
            if (x.isFunction()) continue;
            if (out.size() > 1) out += ", ";
            out += k.toString() + "=" + describe(x);
        }
        return out + "}";
    }

    // Builds the library table. Its functions write into this object through the captured pointer,
    // so the object must stay in place while they can still be called. A second table made after a
    // relaunch shares the same record.
    Value make() {
        auto record = [this](const char* name) {
            return Value(Function([this, name](const Values& a) -> Values {
                std::string line = name;
                for (const Value& v : a) {
                    // A listener given as a plain argument is kept for answer and left out of the
                    // line.
                    if (v.isFunction()) listeners.push_back(v.asFunction());
                    else line += " " + describe(v);
                    // A listener may also sit in the listener field of a table argument. It is
                    // collected here, while describe has already kept it out of the text.
                    if (v.isTable())
                        if (const Value l = v["listener"]; l.isFunction()) listeners.push_back(l.asFunction());
                }
                calls.push_back(line);
                // Compares the complete line, so this one query returns a value and the other
                // calls return nothing.
                if (line == "request isConnected") return {Value(connected)};
                return {};
            }));
        };
        return Value(Table::make({{"init", record("init")}, {"request", record("request")}, {"show", record("show")}}));
    }

    // Answers the newest listener with an event.
    void answer(TablePtr event) {
        // The assertion leaves this function when no listener is waiting, so back is not called on
        // an empty vector.
        ASSERT_FALSE(listeners.empty());
        // The listener is copied and removed before it runs, because running it can send new
        // requests that add listeners to the same vector. A successful login, for example, may ask
        // for a pending unlock at once.
        Function l = listeners.back();
        listeners.pop_back();
        l({Value(event)});
    }
    void succeed() { answer(Table::make({{"isError", false}})); }
    void fail() { answer(Table::make({{"isError", true}, {"errorCode", 3}})); }
};

// The gaps are deliberate test data: "second" has no Google identifier and "plain" has no Game
// Center one, so each is skipped on one of the stores. The multiplier of "wins" shows on Google,
// where 25 is posted as 250, while Game Center gets 25.
Value config() {
    TablePtr achievements = Table::make(
        {{"first", Value(Table::make({{"gamecenterID", "gc.first"}, {"gpgsID", "gp.first"}, {"points", 5}}))},
         {"second", Value(Table::make({{"gamecenterID", "gc.second"}}))}});
    TablePtr boards = Table::make(
        {{"wins", Value(Table::make({{"gamecenterID", "gc.wins"}, {"gpgsID", "gp.wins"}, {"multiplier", 10}}))},
         {"plain", Value(Table::make({{"gpgsID", "gp.plain"}}))}});
    return Value(Table::make({{"achievements", Value(achievements)}, {"leaderboards", Value(boards)}}));
}

// Prepares the store, the configuration module, the fake library and the signal listeners, but
// does not load the network. The tests do that themselves, so they can look at the state before
// the provider's first frame.
class GameNetworkTest : public ServicesTest {
protected:
    explicit GameNetworkTest(ServicesOptions options = {}, const char* store = "apple")
        : ServicesTest(std::move(options)) {
        setStore(store);
        defineModule("QKConfig.QKGameNetworkConfig", config());
        engine().plugins().add(QKGameNetwork::kLibraryName, library.make());
        listen();
    }
    void setStore(const char* store) {
        // Exactly one of the three flags is true for the store names used in these tests.
        QKGlobals::setQKStore(Table::make({{"apple", std::string(store) == "apple"},
                                           {"google", std::string(store) == "google"},
                                           {"amazon", std::string(store) == "amazon"}}));
    }
    // Records the module hub's two signals.
    void listen() {
        // Each outcome gets a listener of its own that adds the outcome's name to signals, so the
        // vector shows the signals in the order they came.
        for (const char* outcome : {"Connected", "Error"}) {
            const Value listener(Function::fromVoid([this, outcome](const Values&) { signals.push_back(outcome); }));
            // A listener definition table: {QKGameNetwork = {Connected = f}}.
            subscriptions.push_back(QKNotification::shared()->subscribe(
                Value(Table::make({{"QKGameNetwork", Value(Table::make({{outcome, listener}}))}}))));
        }
    }
    // A restart of the app with the same library.
    void relaunch(const char* store) {
        // The old subscriptions go before the restart, and listen makes new ones after it. The
        // fake library stays the same object, so its calls and listeners are emptied to record the
        // new run alone; what was stored in the settings is meant to carry over.
        subscriptions.clear();
        signals.clear();
        restart();
        setStore(store);
        library.calls.clear();
        library.listeners.clear();
        engine().plugins().add(QKGameNetwork::kLibraryName, library.make());
        listen();
    }
    // One frame: the delayed calls of 0 ms run on it.
    void frame() { loop().step(); }
    // Reads the store afresh on each call and gives null for an id without an entry, so a caller
    // that follows the pointer relies on the map having been stored by then.
    TablePtr entry(const char* key) {
        const Value map = QKSettingsFile::read(QKGameNetwork::kAchievementsKey);
        return map[key].isTable() ? map[key].asTable() : nullptr;
    }

    FakeLibrary library;
    std::vector<std::string> signals;
    std::vector<Subscription> subscriptions;
};

TEST_F(GameNetworkTest, GameCenterConnectsUnlocksOnceAndPostsScores) {
    QKGameNetwork::load();
    EXPECT_TRUE(library.calls.empty()) << "the provider starts 0 ms later";
    ASSERT_TRUE(entry("first"));
    EXPECT_EQ(entry("first")->get("points"), Value(5)) << "the configured fields are copied in";
    frame();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init gamecenter"}));
    library.succeed();
    EXPECT_EQ(signals, (std::vector<std::string>{"Connected"}));
    // The value comes from the fake's connected flag through the "request isConnected" query.
    EXPECT_EQ(QKGameNetwork::isConnected(), Value(true));

    int answered = 0;
    const Value callback = Value(Function::fromVoid([&answered](const Values&) { ++answered; }));
    library.calls.clear();
    QKGameNetwork::unlockAchievement(Value("first"), callback, Value(true));
    EXPECT_EQ(library.calls, (std::vector<std::string>{
                                 "request unlockAchievement {achievement={identifier=gc.first, percentComplete=100, "
                                 "showsCompletionBanner=true}}"}));
    // The unlock is marked at the time of the request, but sent waits for the platform's answer.
    // The difference between the two marks is what later allows a lost request to be repeated.
    EXPECT_TRUE(entry("first")->get("unlocked").truthy());
    EXPECT_FALSE(entry("first")->get("sent").truthy());
    library.succeed();
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(entry("first")->get("sent").truthy());
    QKGameNetwork::unlockAchievement(Value("first"), callback, Value(false));
    EXPECT_EQ(library.calls.size(), 1u) << "an answered unlock is not asked again";
    // The repeated call sends nothing, yet it still updates the stored banner choice.
    EXPECT_EQ(entry("first")->get("showBanner"), Value(false));
    // An id that is not configured neither raises nor creates an entry, so the query gives nil
    // instead of false.
    QKGameNetwork::unlockAchievement(Value("unknown"));
    EXPECT_EQ(QKGameNetwork::isAchievementUnlocked(Value("unknown")), Value());
    EXPECT_EQ(QKGameNetwork::isAchievementUnlocked(Value("first")), Value(true));

    library.calls.clear();
    // Five calls leave four lines besides the one post: no, the post to "plain" is dropped, and
    // showing "plain" falls back to the general leaderboard screen.
    QKGameNetwork::postHighScore(Value("wins"), Value(25));
    QKGameNetwork::postHighScore(Value("plain"), Value(25));  // no Game Center identifier
    QKGameNetwork::showLeaderboard(Value("wins"));
    QKGameNetwork::showLeaderboard(Value("plain"));
    QKGameNetwork::showLeaderboard();
    QKGameNetwork::showAchievements();
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"request setHighScore {localPlayerScore={category=gc.wins, value=25}}",
                                        "show leaderboards {leaderboard={category=gc.wins, timeScope=Week}}",
                                        "show leaderboards", "show leaderboards", "show achievements"}));
}

TEST_F(GameNetworkTest, AFailedUnlockStaysUnsentAndIsAskedAgainAfterTheNextConnection) {
    QKGameNetwork::load();
    // Called before the first frame, so the request has nowhere to go and just the mark is stored.
    QKGameNetwork::unlockAchievement(Value("second"), Value(), Value(true));
    EXPECT_TRUE(library.calls.empty()) << "no provider yet: recorded, not asked";
    EXPECT_TRUE(entry("second")->get("unlocked").truthy());
    frame();
    // Answers the listener of the init call, the one request made so far.
    library.fail();
    EXPECT_EQ(signals, (std::vector<std::string>{"Error"}));
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init gamecenter"}));

    int answered = 0;
    QKGameNetwork::login(Value(Function::fromVoid([&answered](const Values&) { ++answered; })));
    library.succeed();
    EXPECT_EQ(signals, (std::vector<std::string>{"Error", "Connected"}));
    EXPECT_EQ(answered, 1);
    // The init line, the login and then the stored unlock, which is asked for as soon as the
    // connection stands.
    ASSERT_EQ(library.calls.size(), 3u);
    // With position 0, rfind can match at the start alone, so this is a prefix test that leaves
    // the rest of the request open.
    EXPECT_EQ(library.calls[2].rfind("request unlockAchievement {achievement={identifier=gc.second", 0), 0u);

    // The newest listener now belongs to the unlock request, so the failure hits that and not the
    // login.
    library.fail();
    EXPECT_FALSE(entry("second")->get("sent").truthy()) << "a refused unlock is not sent";
    QKGameNetwork::login();
    library.succeed();
    ASSERT_EQ(library.calls.size(), 5u);
    EXPECT_EQ(library.calls[4].rfind("request unlockAchievement", 0), 0u) << "asked again after reconnecting";
    // This event has no isError field at all.
    library.answer(Table::make({{"errorCode", 0}}));
    EXPECT_FALSE(entry("second")->get("sent").truthy()) << "an error code alone is a failure too";
    QKGameNetwork::login();
    // The first answer completes the login and triggers the unlock request; the second answers
    // that request and sets the sent mark.
    library.succeed();
    library.succeed();
    EXPECT_TRUE(entry("second")->get("sent").truthy());
    QKGameNetwork::login();
    library.succeed();
    EXPECT_EQ(library.calls.back(), "request login {userInitiated=true}") << "nothing left to send";
}

TEST_F(GameNetworkTest, StoredIdentifiersWinOverALaterConfigurationAndResetTakesEntriesBack) {
    QKGameNetwork::load();
    frame();
    library.succeed();
    // Without a callback or banner choice the unlock is requested and answered as usual, which
    // gives the entry its sent mark for the next run.
    QKGameNetwork::unlockAchievement(Value("first"));
    library.succeed();
    // The mark goes to the disk with the next write of the settings store.
    ASSERT_TRUE(QKSettingsFile::save());
    relaunch("apple");
    // The configuration module is the same table in every run.
    QKRequire::require("QKConfig.QKGameNetworkConfig")["achievements"]["first"].asTable()->set("gamecenterID",
                                                                                               "gc.renamed");
    QKGameNetwork::load();
    // The identifier stored in the first run stays, although the configuration now says
    // "gc.renamed".
    EXPECT_EQ(entry("first")->get("gamecenterID"), Value("gc.first"));
    EXPECT_TRUE(entry("first")->get("sent").truthy());
    frame();
    library.succeed();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init gamecenter"})) << "the sent unlock is not asked again";

    // A reset takes the sent mark away at once, while the unlocked mark goes when the platform
    // confirms.
    QKGameNetwork::resetAchievements();
    EXPECT_FALSE(entry("first")->get("sent").truthy());
    EXPECT_TRUE(entry("first")->get("unlocked").truthy()) << "until the platform answers";
    library.succeed();
    EXPECT_FALSE(entry("first")->get("unlocked").truthy());
}

// Runs the same setup on the Google store, with build settings that list the saved-games feature;
// the init line is expected to carry savedGames=true.
class GoogleGameNetworkTest : public GameNetworkTest {
protected:
    GoogleGameNetworkTest() : GameNetworkTest(google(), "google") {}
    // Static because it supplies an argument for the base constructor, which is evaluated before
    // the base object exists.
    static ServicesOptions google() {
        ServicesOptions o;
        o.buildSettings =
            R"({"appName": "Corvenna", "versionCode": 5, "usesFeatures": ["googleplaygameservices_savedgames"]})";
        return o;
    }
};

TEST_F(GoogleGameNetworkTest, ARefusedLoginIsNotRetriedAtStartUntilTheGameLogsIn) {
    ScopedLogCapture log;
    QKGameNetwork::load();
    frame();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init google {savedGames=true}"}));
    library.succeed();  // the initialisation: log in by itself
    // Unlike Game Center, where the init answer already means connected, Google needs a login
    // request after it.
    EXPECT_EQ(library.calls.back(), "request login {userInitiated=true}");
    library.fail();
    EXPECT_EQ(signals, (std::vector<std::string>{"Error"}));
    // The refusal is stored, so it outlives the relaunch below and keeps the next start from
    // logging in.
    EXPECT_EQ(QKSettingsFile::read(QKGameNetwork::kLoginRefusedKey), Value(true));
    EXPECT_TRUE(log.contains("Game Network login failed."));

    relaunch("google");
    QKGameNetwork::load();
    frame();
    library.succeed();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init google {savedGames=true}"})) << "refused: no login";
    // A login asked for by the game goes ahead despite the stored refusal, and its success sets
    // the flag back to false.
    QKGameNetwork::login();
    library.succeed();
    EXPECT_EQ(QKSettingsFile::read(QKGameNetwork::kLoginRefusedKey), Value(false));
    EXPECT_EQ(signals, (std::vector<std::string>{"Connected"}));

    library.calls.clear();
    // 25 times the multiplier 10 is posted as 250. On Google the leaderboard screen opens without
    // a category, even for a configured board.
    QKGameNetwork::postHighScore(Value("wins"), Value(25));
    QKGameNetwork::unlockAchievement(Value("second"));  // no Google identifier
    QKGameNetwork::showLeaderboard(Value("wins"));
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"request setHighScore {localPlayerScore={category=gp.wins, value=250}}",
                                        "show leaderboards"}));
    // The unlock is recorded although no request could be made for it without an identifier.
    EXPECT_TRUE(entry("second")->get("unlocked").truthy());
    QKGameNetwork::resetAchievements();
    EXPECT_EQ(library.calls.size(), 2u) << "Game Center only";

    Values answer;
    // Logging out stores the same flag as a refused login. The callback does not run inside
    // logout; it comes with the run below and gets one table.
    QKGameNetwork::logout(Value(Function::fromVoid([&answer](const Values& a) { answer = a; })));
    EXPECT_EQ(library.calls.back(), "request logout");
    EXPECT_EQ(QKSettingsFile::read(QKGameNetwork::kLoginRefusedKey), Value(true));
    EXPECT_TRUE(answer.empty());
    run(1);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_TRUE(answer[0].isTable());
}

TEST_F(GameNetworkTest, AnotherStoreStartsNoProviderButStillShowsTheScreen) {
    // The fixture has started as "apple", so the store is changed by a relaunch before the first
    // load.
    relaunch("amazon");
    QKGameNetwork::load();
    frame();
    QKGameNetwork::unlockAchievement(Value("first"));
    QKGameNetwork::postHighScore(Value("wins"), Value(3));
    QKGameNetwork::showAchievements();
    // The unlock and the score cause no request, and no init line appears either.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"show achievements"}));
    EXPECT_TRUE(entry("first")->get("unlocked").truthy());
    EXPECT_EQ(QKGameNetwork::provider(), Value());
}

TEST_F(GameNetworkTest, HighScoresPostThroughTheModuleAndAStartUpTasksCallsArriveOnTheNextFrame) {
    // Defined before the high-score manager is used, since that manager posts through the module.
    QKGameNetwork::defineModule("qklibrary.");
    QKGameNetwork::load();
    frame();
    library.succeed();
    library.calls.clear();
    auto scores = QKHighScoresManager::new_(Table::make(
        {{"categories", Value(Table::make({{"classic", Value(Table::make({{"leaderboard", "wins"}}))}}))}}));
    // The category's leaderboard key "wins" leads to the identifier gc.wins, and Game Center gets
    // the 40 without the multiplier.
    scores->addScoreToCategory("classic", 40);
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"request setHighScore {localPlayerScore={category=gc.wins, value=40}}"}));

    library.calls.clear();
    // A start-up task of the cooperative task manager runs in a coroutine of its own.
    auto tasks = QKNonPreemptionManager::new_();
    tasks->registerTask("Game network", [] {
        QKGameNetwork::unlockAchievement(Value("first"), Value(), Value(true));
        QKGameNetwork::postHighScore(Value("wins"), Value(7));
        QKGameNetwork::login();
        QKGameNetwork::resetAchievements();
    });
    tasks->step();
    // Calls made inside the task are put off as a whole: even the unlocked mark is still missing
    // here. The next frame carries them out in the order they were made.
    EXPECT_TRUE(library.calls.empty()) << "nothing from inside the task";
    EXPECT_FALSE(entry("first")->get("unlocked").truthy());
    frame();
    ASSERT_EQ(library.calls.size(), 4u);
    EXPECT_EQ(library.calls[0].rfind("request unlockAchievement", 0), 0u);
    EXPECT_EQ(library.calls[1], "request setHighScore {localPlayerScore={category=gc.wins, value=7}}");
    EXPECT_EQ(library.calls[2], "request login {userInitiated=true}");
    // The braces are empty because describe leaves out function fields, so a listener in that
    // table would not show.
    EXPECT_EQ(library.calls[3], "request resetAchievements {}");
}

TEST_F(GameNetworkTest, MisusedScoresRaiseOrWarnAndPostNothing) {
    ScopedLogCapture log;
    QKGameNetwork::load();
    frame();
    library.succeed();
    library.calls.clear();
    // A case sets either raised or warned and leaves the other null, and the loop picks its branch
    // by raised.
    struct Case {
        const char* label;
        Value board, score;
        const char* raised;  // or nothing: a warning
        const char* warned;
    };
    // In "no score" the board is nil as well, yet a warning is expected, so the missing score is
    // dealt with before the board. The text "12" is refused and not turned into a number.
    const Case cases[] = {
        {"no board", Value(), Value(1), "ERROR : QKGameNetwork : postHighScore - boardID cannot be nil", nullptr},
        {"unknown board", Value("weekly"), Value(1),
         "ERROR : QKGameNetwork : postHighScore - No leaderboard was found with boardID weekly", nullptr},
        {"no score", Value(), Value(), nullptr, "WARNING : QKGameNetwork : trying to post nil score to Game Center"},
        {"NaN", Value("wins"), Value(std::numeric_limits<double>::quiet_NaN()), nullptr,
         "WARNING : QKGameNetwork : postHighScore - the score must be a finite number"},
        {"a text", Value("wins"), Value("12"), nullptr,
         "WARNING : QKGameNetwork : postHighScore - the score must be a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, so a warning from an earlier case cannot satisfy the check; two
        // cases expect the same text.
        log.clear();
        if (c.raised) {
            try {
                QKGameNetwork::postHighScore(c.board, c.score);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), c.raised);
            }
        } else {
            QKGameNetwork::postHighScore(c.board, c.score);
            EXPECT_TRUE(log.contains(c.warned));
        }
        EXPECT_TRUE(library.calls.empty());
    }
}

// Keeps the store at "apple" and differs from the base fixture in the simulator flag alone.
class SimulatorGameNetworkTest : public GameNetworkTest {
protected:
    SimulatorGameNetworkTest() : GameNetworkTest(simulator()) {}
    static ServicesOptions simulator() {
        ServicesOptions o;
        o.simulator = true;
        return o;
    }
};

TEST_F(SimulatorGameNetworkTest, TheSimulatorDoesNothingAtAll) {
    QKGameNetwork::load();
    // Long enough for the provider's delayed start of 0 ms, so the empty call list below means
    // that no start was made.
    run(10);
    EXPECT_EQ(QKGameNetwork::isConnected(), Value());
    QKGameNetwork::unlockAchievement(Value("first"));
    QKGameNetwork::showAchievements();
    QKGameNetwork::postHighScore(Value(), Value(3));  // no raise either
    EXPECT_TRUE(library.calls.empty());
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(QKSettingsFile::read(QKGameNetwork::kAchievementsKey).isNil()) << "stores nothing";
    const Value module = QKGameNetwork::makeModule();
    // The function returns no values at all, which is not the same as returning one nil.
    EXPECT_EQ(module["getAchievementsArray"].asFunction()({}), Values{});
}

// Built directly on ServicesTest, because the GameNetworkTest constructor would define the
// configuration module.
class NoConfigurationTest : public ServicesTest {};

TEST_F(NoConfigurationTest, NoConfigurationModuleMeansEmptyMaps) {
    FakeLibrary library;
    engine().plugins().add(QKGameNetwork::kLibraryName, library.make());
    const Value module = QKGameNetwork::makeModule();
    const Value achievements = arg(module["getAchievArray"].asFunction()({}), 0);
    ASSERT_TRUE(achievements.isTable());
    EXPECT_TRUE(achievements.asTable()->empty());
    // With an empty leaderboard map the board counts as unknown, so posting raises here as well.
    EXPECT_THROW(QKGameNetwork::postHighScore(Value("wins"), Value(1)), Error);
    QKGameNetwork::unlockAchievement(Value("first"));
    loop().step();
    // The test never calls load itself, and the provider still starts on the next step. The unlock
    // adds no line, since its id is not configured.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"init gamecenter"}));
}

}  // namespace
}  // namespace qk
