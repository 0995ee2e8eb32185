// The whole app in the headless backend: the real start-up from the program's entry steps to the
// game scene, a deal fixed through the shared random generator, and games played through synthetic
// touches, keys and the app's suspend and resume, with the clock stepped by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/Card.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenGame/Stack.hpp"
#include "game/Screens/ScreenSettings/ScreenSettings.hpp"
#include "game/support/AppDriver.hpp"
#include "game/support/FreeCellSolver.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/Json.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Database.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDB.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "support/TempDir.hpp"

namespace qk::game {
namespace {

using testing::AppDriver;
using testing::FreeCellSolver;
using testing::SolverMove;
using testing::SolverPosition;

constexpr double kSeed = 15;

std::filesystem::path freshDataDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = qk::test::processTempDir("qk-whole-app") / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The settings table as the next run finds it in the documents' "tables.db", read straight from
// SQLite (the engine may be gone); null when there is none.
TablePtr settingsOnDisk(const std::filesystem::path& dataDir) {
    Database db;
    if (!db.open((dataDir / "documents" / QKTableToDB::kDatabaseFileName).string())) return nullptr;
    const DbRows rows = db.query(std::string("select content from ") + QKTableToDB::kTableName + " where file = ?",
                                 {Value(QKSettingsFile::kFileName)});
    if (!rows || rows.rows.empty()) return nullptr;
    const auto decoded = json::decode(rows.rows.front()->get("content").stringOr(""));
    return decoded && decoded->isTable() ? decoded->asTable() : nullptr;
}

// A game result as the scene hears it, with the time it came.
struct Result {
    double at = 0;
    TablePtr payload;
};

class WholeApp : public ::testing::Test {
protected:
    AppDriver app{freshDataDir()};
    std::vector<Result> results;

    // Starts the app with the fixed seed and listens for the game results of this run.
    void launch() {
        app.launch(kSeed);
        Loop* loop = &app.loop();
        QKNotification::shared()->register_(Value(Table::make(
            {{"kStopGame",
              Table::make({{"finish", Function::fromVoid([this, loop](const Values& args) {
                                const Value payload = arg(args, 1);
                                results.push_back({loop->now(), payload.isTable() ? payload.asTable() : nullptr});
                            })}})}})));
    }

    // Whether the scene plays another game than `game` now (a game that is gone may have left its
    // address to the next one).
    bool isAnotherGame(const std::weak_ptr<Game>& game) {
        const auto before = game.lock();
        return !before || before != app.gamePtr();
    }

    // New, and "YES" to the alert: the next deal.
    void restartByNew() {
        app.tapAt(app.hudButton("New"));
        ASSERT_TRUE(app.openAlert());
        app.answerAlert(2);
    }

    // Steps until a result has come, at most `limitMs`.
    bool waitForResult(double limitMs) {
        const std::size_t before = results.size();
        const double until = app.loop().now() + limitMs;
        while (results.size() == before && app.loop().now() < until) app.loop().step();
        return results.size() > before;
    }

    // Plays the moves, checking after each that the table holds what the rules say.
    void playAll(const std::vector<SolverMove>& moves, SolverPosition& model, int* taps = nullptr,
                 int* drags = nullptr) {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const std::string how = app.play(moves[i], i % 2 == 0);
            if (taps && how == "tap") ++*taps;
            if (drags && how == "drag") ++*drags;
            FreeCellSolver::apply(model, moves[i]);
            ASSERT_TRUE(app.settle()) << "move " << i + 1 << " " << moves[i].describe() << " never landed";
            ASSERT_EQ(app.position(), model)
                << "after move " << i + 1 << " " << moves[i].describe() << " (" << how << ")\n"
                << app.position().describe();
        }
    }
};

TEST_F(WholeApp, WinsAFixedDealThroughTouchesAndKeepsItsHighScoresAfterARestart) {
    launch();
    EXPECT_TRUE(app.showedLoadingContent());
    EXPECT_TRUE(QKMain::contentLoading().isNil()) << "the loading content stayed";
    // The first deal, or the next one after New should the solver find no win.
    SolverPosition dealt;
    std::optional<std::vector<SolverMove>> moves;
    for (int attempt = 0; attempt < 3 && !moves; ++attempt) {
        if (attempt > 0) restartByNew();
        dealt = SolverPosition::dealt(app.deckOrder());
        app.waitForDeal();
        ASSERT_EQ(app.position(), dealt) << app.position().describe();
        moves = FreeCellSolver::solve(dealt);
    }
    ASSERT_TRUE(moves) << "the solver found no win for\n" << dealt.describe();

    SolverPosition model = dealt;
    int taps = 0, drags = 0;
    const std::vector<SolverMove> allButLast(moves->begin(), moves->end() - 1);
    playAll(allButLast, model, &taps, &drags);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(taps, 0);
    EXPECT_GT(drags, 0);
    EXPECT_TRUE(results.empty());

    // The last card goes up: the game is won.
    app.play(moves->back(), false);
    const double wonAt = app.lastReleaseAt();
    FreeCellSolver::apply(model, moves->back());
    ASSERT_TRUE(waitForResult(5000));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].at - wonAt, 3400, Loop::kFrameMs);
    const TablePtr result = results[0].payload;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get("win"), Value(true));
    EXPECT_EQ(result->get("score"), Value(520));  // 52 cards up at 10 points, nothing taken back
    EXPECT_EQ(result->get("moves"), Value(static_cast<double>(moves->size())));
    EXPECT_EQ(result->get("highScore"), Value(520));
    EXPECT_EQ(result->get("bestMoves"), Value(static_cast<double>(moves->size())));
    const double time = result->get("time").numberOr(-1);
    EXPECT_GT(time, 0);
    EXPECT_EQ(result->get("bestTime"), Value(time));
    EXPECT_TRUE(app.hud().hasCongratulations());
    const auto hudTexts = AppDriver::textsIn(*app.hud().group());
    for (const std::string& shown :
         {std::string("Congratulations!"), std::string("520"), std::to_string(moves->size())})
        EXPECT_NE(std::find(hudTexts.begin(), hudTexts.end(), shown), hudTexts.end()) << shown;

    // The victory animation: the rows from the kings down to the fours leave, the threes, twos and
    // aces stay on their foundations.
    app.step(1200);
    for (const auto& card : testing::allCards(app.game())) {
        const bool stays = card->value() <= 3;
        EXPECT_EQ(card->group()->alpha(), stays ? 1.0 : 0.0) << card->name();
    }
    EXPECT_EQ(app.position(), model);

    // A second run of the app over the same data reads the scores back.
    app.quit();
    results.clear();
    launch();
    const Value config = QKRequire::globalRequire("QKConfig.QKHighScoresManagerConfig");
    ASSERT_TRUE(config.isTable());
    auto highScores = QKHighScoresManager::new_(config.asTable());
    auto best = [&](const char* category) {
        const TablePtr list = highScores->getHighScoresForCategory(category);
        return list ? list->get(1) : Value();
    };
    EXPECT_EQ(best("kHighScoreCategoryClassic"), Value(520));
    EXPECT_EQ(best("kClassicBestMovesCategory"), Value(static_cast<double>(moves->size())));
    EXPECT_EQ(best("kClassicBestTimeCategory"), Value(time));
}

TEST_F(WholeApp, AStuckPositionShowsTheNoMoreMovesPopupUntilUndoneOrGivenUp) {
    launch();
    // The first deal, or the next one after New, with a way into a dead end.
    SolverPosition dealt;
    std::optional<std::vector<SolverMove>> toDeadEnd;
    for (int attempt = 0; attempt < 6 && !toDeadEnd; ++attempt) {
        if (attempt > 0) restartByNew();
        dealt = SolverPosition::dealt(app.deckOrder());
        app.waitForDeal();
        ASSERT_EQ(app.position(), dealt);
        toDeadEnd = FreeCellSolver::findStuck(dealt);
    }
    ASSERT_TRUE(toDeadEnd && !toDeadEnd->empty()) << "no deal with a dead end came";

    SolverPosition model = dealt;
    const std::vector<SolverMove> allButLast(toDeadEnd->begin(), toDeadEnd->end() - 1);
    playAll(allButLast, model);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(app.popup());
    const SolverPosition beforeLast = model;
    const SolverMove last = toDeadEnd->back();
    FreeCellSolver::apply(model, last);
    ASSERT_TRUE(FreeCellSolver::isStuck(model));

    // Plays the last move into the dead end: the popup shows and the game stands still.
    auto intoTheDeadEnd = [&] {
        app.play(last, false);
        app.settle();
        app.step(500);
        ASSERT_EQ(app.position(), model);
        ASSERT_TRUE(app.popup()) << "no popup in\n" << model.describe();
    };

    intoTheDeadEnd();
    ASSERT_FALSE(HasFatalFailure());
    const auto texts = AppDriver::textsIn(*app.popup());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Undo"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Give Up"), texts.end());
    const double pausedAt = app.game().time();
    app.step(1000);
    EXPECT_EQ(app.game().time(), pausedAt) << "the clock runs under the popup";

    // A drag under the popup moves nothing: the card does not follow the finger.
    const auto top = app.stack("t1").getTopCard();
    const Point before = app.contentPosition(*top);
    const Point away{before.x + 120, before.y + 60};
    app.touch("began", before);
    app.step(Loop::kFrameMs);
    app.touch("moved", Point{before.x, before.y + 20});
    app.step(Loop::kFrameMs);
    app.touch("moved", away);
    app.step(Loop::kFrameMs);
    EXPECT_EQ(app.contentPosition(*top).x, before.x);
    EXPECT_EQ(app.contentPosition(*top).y, before.y);
    app.touch("ended", away);
    app.step(500);
    EXPECT_EQ(app.position(), model);
    EXPECT_EQ(app.contentPosition(*top).x, before.x);
    EXPECT_EQ(app.contentPosition(*top).y, before.y);

    // "Undo": the popup goes, the last move is taken back and play goes on.
    app.tapAt(AppDriver::labelIn(*app.popup(), "Undo"));
    EXPECT_FALSE(app.popup());
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.position(), beforeLast);
    app.step(1000);
    EXPECT_GT(app.game().time(), pausedAt + 0.9) << "the clock did not resume";
    // The closed popup no longer hears the back key: the table's exit alert comes instead.
    app.pressBack();
    ASSERT_TRUE(app.openAlert());
    app.answerAlert(2);
    EXPECT_EQ(app.position(), beforeLast);

    // Back into the dead end; the back key does what "Undo" does.
    intoTheDeadEnd();
    ASSERT_FALSE(HasFatalFailure());
    app.pressBack();
    EXPECT_FALSE(app.popup());
    EXPECT_FALSE(app.openAlert()) << "the back key reached the table under the popup";
    ASSERT_TRUE(app.settle());
    EXPECT_EQ(app.position(), beforeLast);

    // "Give Up": the game ends as not won, and the HUD takes its end form.
    intoTheDeadEnd();
    ASSERT_FALSE(HasFatalFailure());
    app.tapAt(AppDriver::labelIn(*app.popup(), "Give Up"));
    const double gaveUpAt = app.lastReleaseAt();
    EXPECT_FALSE(app.popup());
    ASSERT_TRUE(waitForResult(1000));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].at - gaveUpAt, 200, Loop::kFrameMs);
    ASSERT_TRUE(results[0].payload);
    EXPECT_EQ(results[0].payload->get("win"), Value(false));
    EXPECT_TRUE(results[0].payload->get("highScore").isNil()) << "no game was ever won";
    EXPECT_TRUE(app.hud().hasCongratulations());
    const auto hudTexts = AppDriver::textsIn(*app.hud().group());
    EXPECT_NE(std::find(hudTexts.begin(), hudTexts.end(), "Congratulations!"), hudTexts.end());

    // After the end, New deals again at once, without asking.
    app.step(600);
    const std::weak_ptr<Game> ended = app.gamePtr();
    app.tapAt(app.hudButton("New"));
    EXPECT_FALSE(app.openAlert());
    EXPECT_TRUE(isAnotherGame(ended));
    EXPECT_FALSE(app.hud().hasCongratulations());
}

TEST_F(WholeApp, NewAsksBeforeRestartingAndTheBackKeyOnTheTableAsksToLeave) {
    launch();
    app.waitForDeal();
    const SolverPosition dealt = app.position();
    const auto moves = FreeCellSolver::solve(dealt);
    ASSERT_TRUE(moves);
    SolverPosition model = dealt;
    playAll({moves->begin(), moves->begin() + 3}, model);
    ASSERT_FALSE(HasFatalFailure());
    const std::weak_ptr<Game> first = app.gamePtr();

    struct Case {
        const char* label;
        int button;  // 1 "NO", 2 "YES"
        bool restarts;
    } cases[] = {{"NO keeps the game", 1, false}, {"YES deals a new game", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app.tapAt(app.hudButton("New"));
        const auto alert = app.openAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Restart Game");
        EXPECT_EQ(alert->message(), "Do you want to restart the game?");
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"NO", "YES"}));
        app.answerAlert(c.button);
        EXPECT_FALSE(app.openAlert());
        EXPECT_EQ(isAnotherGame(first), c.restarts);
        if (!c.restarts) {
            EXPECT_EQ(app.position(), model);
        }
    }
    app.waitForDeal();
    EXPECT_NE(app.position(), model);
    EXPECT_EQ(app.game().moves().size(), 0u);

    // The back key on the table: the exit alert; answered "stay", the app goes on.
    app.pressBack();
    const auto exitAlert = app.openAlert();
    ASSERT_TRUE(exitAlert);
    EXPECT_NE(exitAlert->title(), "Restart Game");
    EXPECT_EQ(exitAlert->buttons().size(), 2u);
    app.answerAlert(2);
    EXPECT_FALSE(app.openAlert());
    EXPECT_FALSE(app.engine().native().exitRequested());
    const SolverPosition now = app.position();
    const auto next = FreeCellSolver::solve(now);
    ASSERT_TRUE(next);
    SolverPosition after = now;
    playAll({next->front()}, after);
}

TEST_F(WholeApp, SuspendingTheAppPausesTheClockAndResumingRestartsIt) {
    launch();
    app.waitForDeal();
    // The clock waits for the first touch ...
    app.step(1000);
    EXPECT_EQ(app.game().time(), 0);
    // ... or for the app to come back.
    app.suspend();
    app.step(1000);
    EXPECT_EQ(app.game().time(), 0);
    app.resume();
    app.step(1000);
    const double running = app.game().time();
    EXPECT_NEAR(running, 1.0, 0.05);

    app.suspend();
    app.step(5000);
    EXPECT_EQ(app.game().time(), running);
    app.resume();
    app.step(2000);
    EXPECT_NEAR(app.game().time(), running + 2.0, 0.05);
}

// The dealt table run at `pace`: 10 s in which nothing happens; a delayed call armed before them
// falls due 12.3456 s in and starts a tween of 500 ms; at 15 s a finger taps the first column's top
// card (which flies home and starts the clock), and 3 s more pass. A frame hook that asks for no
// frame notes, in every frame that is stepped, what changed on the table since the last one: each
// card's place, alpha and the pose of its face, and the texts on the screen. Callbacks note what
// they saw. Every note carries the clock.
struct StillTableRun {
    std::vector<std::string> log;
    std::uint64_t quietFrames = 0;  // stepped in the first 10 s
    std::uint64_t frames = 0;       // stepped in all
    bool tappedLeft = false;        // the tapped card left its column
};

StillTableRun runTheStillTable(AppDriver& app, FramePace pace) {
    StillTableRun run;
    app.launch(kSeed);
    app.waitForDeal();
    app.settle();
    app.step(1000);
    Loop& loop = app.loop();
    const double start = loop.now();
    const auto note = [&](const std::string& what) {
        run.log.push_back(Value(loop.now() - start).toString() + " " + what);
    };
    const auto number = [](double v) { return Value(v).toString(); };
    std::map<std::string, std::string> seen;
    const DisplayObjectPtr marker = display::newRect(20, 20, 10, 10);
    const auto look = [&] {
        std::map<std::string, std::string> now;
        for (const auto& model : testing::allCards(app.game())) {
            const GroupPtr group = model->group();
            std::string state = number(group->x()) + "," + number(group->y()) + " alpha " + number(group->alpha());
            if (const auto card = std::dynamic_pointer_cast<Card>(model)) {
                if (const DisplayObjectPtr face = card->skeleton()->getObjectFromSlot("face")) {
                    state += " face " + number(face->x()) + "," + number(face->y()) + " scale " +
                             number(face->xScale()) + "," + number(face->yScale());
                }
            }
            now[model->name()] = state;
        }
        std::string texts;
        for (const std::string& text : AppDriver::textsIn(app.engine().stage())) texts += text + "|";
        now["texts"] = texts;
        now["marker"] = number(marker->x());
        for (const auto& [what, state] : now) {
            if (seen[what] != state) note(what + " " + state);
        }
        seen = std::move(now);
    };
    look();
    const Loop::FrameHookId watcher = loop.addFrameHook(look, [] { return false; });

    loop.performWithDelay(
        12345.6, Function::fromVoid([&](const Values& a) {
            note("delayed call at " + number(arg(a, 0)["time"].asNumber() - start));
            QKTransitionImproved::to(
                Value(marker),
                Table::make({{"x", 200}, {"time", 500}, {"onComplete", Function::fromVoid([&](const Values&) {
                                                             note("tween ended at x " + number(marker->x()));
                                                         })}}));
        }));
    const std::uint64_t first = loop.frame();
    loop.runFor(10000, pace);
    run.quietFrames = loop.frame() - first;
    loop.runFor(5000, pace);
    // The first column whose top card the tap sends somewhere (a game tap is its smart move).
    const SolverPosition position = app.position();
    std::size_t column = 0;
    while (column + 1 < position.columns.size() &&
           AppDriver::smartTarget(position, "t" + std::to_string(column + 1)).empty())
        ++column;
    const std::string tapped = position.columns[column].back().name();
    const Point at = app.contentPosition(*app.card(tapped));
    app.touch("began", at);
    loop.runFor(Loop::kFrameMs, pace);
    app.touch("ended", at);
    loop.runFor(3000, pace);
    note("game time " + number(app.game().time()));
    run.tappedLeft = app.position().columns[column].size() + 1 == position.columns[column].size();
    run.frames = loop.frame() - first;
    loop.removeFrameHook(watcher);
    return run;
}

TEST_F(WholeApp, AStillTableStepsNoFramesWhileATimerATweenAndATouchArriveOnTheirFrames) {
    const StillTableRun every = runTheStillTable(app, FramePace::EveryFrame);
    app.quit();
    // The same start and deal, in a data folder of its own.
    AppDriver second(freshDataDir() / "as-needed");
    const StillTableRun asNeeded = runTheStillTable(second, FramePace::AsNeeded);
    EXPECT_EQ(every.quietFrames, 600u);
    EXPECT_EQ(asNeeded.quietFrames, 0u) << "a still table steps no frames";
    EXPECT_LT(asNeeded.frames, every.frames);
    EXPECT_EQ(asNeeded.log, every.log);
    // The run did what it says, so that the comparison means something.
    const auto has = [&](const std::string& text) {
        return std::any_of(every.log.begin(), every.log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("delayed call at 12345.6"));
    EXPECT_TRUE(has("tween ended at x 200"));
    EXPECT_GE(std::count_if(every.log.begin(), every.log.end(),
                            [](const std::string& line) { return line.find(" marker ") != std::string::npos; }),
              30)
        << "the tween moved the marker in each of its frames";
    EXPECT_TRUE(every.tappedLeft && asNeeded.tappedLeft) << "the tapped card flew to where the tap sent it";
    EXPECT_TRUE(has("Time|00:02|")) << "the clock the tap started, shown";
    EXPECT_TRUE(has("game time 3")) << "the tap started the clock";
}

TEST_F(WholeApp, WhatTheHudDeferredIsOnDiskOnceTheAppHasEnded) {
    struct Exit {
        const char* label;
        const char* folder;
        std::function<void(AppDriver&)> run;
    };
    const Exit exits[] = {
        {"the window closes", "close", [](AppDriver& a) { a.quit(); }},
        {"Quit in the exit alert", "quit",
         [](AppDriver& a) {
             a.pressBack();
             ASSERT_TRUE(a.openAlert());
             a.answerAlert(1);
             EXPECT_TRUE(a.engine().native().exitRequested());
             EXPECT_TRUE(a.engine().backend().quitRequested());
             a.quit();
         }},
    };
    const char* const deferred[] = {"kCurrentScore", "kNumberOfMoves", "kCurrentTime"};
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.label);
        const std::filesystem::path dir = freshDataDir() / exit.folder;
        AppDriver driver(dir);
        driver.launch(kSeed);
        driver.waitForDeal();
        SolverPosition model = driver.position();
        auto moves = FreeCellSolver::solve(model);
        if (!moves) moves = FreeCellSolver::findStuck(model);
        ASSERT_TRUE(moves && moves->size() > 3);
        for (int i = 0; i < 3; ++i) {
            driver.play((*moves)[i], i % 2 == 0);
            FreeCellSolver::apply(model, (*moves)[i]);
            ASSERT_TRUE(driver.settle());
        }
        ASSERT_EQ(driver.position(), model);
        // The clock runs on after the last move: the HUD's time changes in memory only.
        driver.step(2500);
        EXPECT_EQ(QKSettingsFile::read("kNumberOfMoves"), Value("3"));
        TablePtr expected = Table::make();
        for (const char* key : deferred) expected->set(key, QKSettingsFile::read(key));
        const TablePtr before = settingsOnDisk(dir);
        ASSERT_TRUE(before);
        ASSERT_NE(before->get("kCurrentTime"), expected->get("kCurrentTime")) << "the time was saved before the exit";

        exit.run(driver);
        ASSERT_FALSE(driver.running());
        const TablePtr after = settingsOnDisk(dir);
        ASSERT_TRUE(after);
        for (const char* key : deferred)
            EXPECT_EQ(after->get(key), expected->get(key)) << key << " on disk: " << after->get(key).toString()
                                                           << ", in memory: " << expected->get(key).toString();
    }
}

// The window redraws only what changed: through the deal, a won game's taps and drags and the
// victory animation, the picture such frames build shows what a whole redraw of the same moment
// shows, to the pixel.
TEST_F(WholeApp, FramesRedrawnInPartShowWhatAWholeRedrawShowsThroughAWonGame) {
    launch();
    auto& backend = dynamic_cast<HeadlessBackend&>(app.engine().backend());
    int frames = 0, partial = 0, differing = 0;
    std::string firstDifference;
    // Drawn on every frame as the window draws, and set against a whole redraw every few frames.
    const Function draw = Function::fromVoid([&](const Values&) {
        const FramePresenter::Frame& frame = backend.drawFrame();
        if (!frame.everything && !frame.rects.empty()) ++partial;
        if (++frames % 12 != 0) return;
        const BitmapPtr shown = backend.shownFrame();
        const BitmapPtr whole = backend.renderToBitmap();
        const std::size_t size = static_cast<std::size_t>(whole->width()) * whole->height() * 4;
        const auto [a, b] = std::mismatch(shown->data(), shown->data() + size, whole->data());
        if (a == shown->data() + size) return;
        if (differing++ == 0) {
            const auto pixel = static_cast<std::size_t>(a - shown->data()) / 4;
            firstDifference = "frame " + std::to_string(frames) + ", pixel (" + std::to_string(pixel % whole->width()) +
                              ", " + std::to_string(pixel / whole->width()) + ")";
        }
    });
    app.engine().runtime().addEventListener("enterFrame", draw);

    app.waitForDeal();
    SolverPosition model = app.position();
    const auto moves = FreeCellSolver::solve(model);
    ASSERT_TRUE(moves) << "the solver found no win for\n" << model.describe();
    playAll(*moves, model);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForResult(5000));
    app.step(1500);
    app.engine().runtime().removeEventListener("enterFrame", draw);

    EXPECT_EQ(differing, 0) << "first at " << firstDifference;
    EXPECT_GT(partial, frames / 2) << "most frames are drawn in part";
}

// The settings overlay, shown over the running game by its scene name, switches smart moves off:
// a tap on a card that has somewhere to go then moves nothing, also in the next run of the app;
// switched on again, the same tap moves the card.
TEST_F(WholeApp, SmartMovesSwitchedOffInTheSettingsOverlayStayOffAfterARestart) {
    // A column whose top card the smart move would send somewhere.
    auto movableColumn = [this] {
        const SolverPosition now = app.position();
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "t" + std::to_string(i);
            if (!AppDriver::smartTarget(now, name).empty()) return name;
        }
        return std::string();
    };
    auto showSettings = [this]() -> std::shared_ptr<ScreenSettings> {
        SceneManager& scenes = app.engine().scenes();
        EXPECT_TRUE(scenes.showOverlay(ScreenSettings::kModuleName,
                                       SceneOptions{.effect = "fade", .time = 400, .isModal = true}));
        app.step(500);
        EXPECT_EQ(scenes.currentSceneName(), ScreenGame::kModuleName);
        return std::dynamic_pointer_cast<ScreenSettings>(scenes.overlay());
    };
    auto toggleAndClose = [this](ScreenSettings& settings) {
        app.tapAt(AppDriver::centreOf(*settings.smartMovesButton()));
        app.tapAt(AppDriver::centreOf(*settings.closeButton()));
        app.step(500);
        EXPECT_TRUE(app.engine().scenes().overlaySceneName().empty());
    };
    auto tapTopOf = [this](const std::string& column) {
        app.tapAt(app.contentPosition(*app.stack(column).getTopCard()));
        EXPECT_TRUE(app.settle());
    };

    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "first run");
        if (restarted) app.quit();
        launch();
        app.waitForDeal();
        const std::string from = movableColumn();
        ASSERT_FALSE(from.empty()) << app.position().describe();
        if (!restarted) {
            const auto settings = showSettings();
            ASSERT_TRUE(settings);
            EXPECT_TRUE(settings->isSmartMoveOn());
            toggleAndClose(*settings);
        }
        const SolverPosition before = app.position();
        tapTopOf(from);
        EXPECT_EQ(app.position(), before) << app.position().describe();
    }

    const auto settings = showSettings();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->isSmartMoveOn());
    toggleAndClose(*settings);
    const std::string from = movableColumn();
    const SolverPosition before = app.position();
    tapTopOf(from);
    EXPECT_NE(app.position(), before);
}

}  // namespace
}  // namespace qk::game
