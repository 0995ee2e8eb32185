/*
 * Downloads JSON documents from a local test server and checks which callback answers, with what,
 * and which copy is left on disk. The helpers start a request, step the loop until an answer is
 * recorded, and read the cached copy back under the name derived from the URL. A good answer
 * replaces the copy, and a failed one is answered from it if there is one. The remaining tests
 * cover the file name on both stores, how long the callbacks live, and the errors raised for bad
 * input.
 */
#include "qklibrary/QKRemoteJson.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "PersistenceTestSupport.hpp"
#include "platform/net/Base64.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using test::TestAnswer;
using test::TestServer;
using testing_support::PersistenceEnv;

// What one download answered: "success v=<v>", "error", or "" while it has not answered.
struct Outcome {
    std::string said;
    // Counted apart from the text, so that a second answer with the same words would still be
    // noticed.
    int calls = 0;
};

// Both functions hold a share of the outcome, so an answer that comes after the caller has let go
// still has somewhere to write.
QKRemoteJson::Callbacks recordInto(const std::shared_ptr<Outcome>& outcome) {
    return {Function::fromVoid([outcome](const Values& a) {
                ++outcome->calls;
                const Value& t = arg(a, 0);
                // An answer that is no table is recorded as "?", which matches none of the
                // expected texts.
                outcome->said = "success v=" + (t.isTable() ? t["v"].toString() : std::string("?"));
            }),
            Function::fromVoid([outcome](const Values& a) {
                ++outcome->calls;
                // The error callback is expected to get no arguments; if it does get some, the
                // different text fails the comparison.
                outcome->said = a.empty() ? "error" : "error with arguments";
            })};
}

// Steps frames until the outcome has an answer. The worker's progress is awaited, never slept: the
// waits only bound a request that never ends.
void await(PersistenceEnv& env, const Outcome& outcome) {
    // Each round waits for the worker, up to 5 seconds, and then steps the loop, where the
    // callback is run. Without the step the answer would arrive but not be delivered.
    for (int i = 0; i < 200 && outcome.calls == 0; ++i) {
        env.engine().http().waitForAnswer(std::chrono::seconds(5));
        env.engine().loop().step();
    }
    // A fatal assertion returns from this function only, which is also why the function must be
    // void. The caller goes on, with an outcome that has no answer.
    ASSERT_GT(outcome.calls, 0) << "no answer came";
}

std::shared_ptr<Outcome> fetch(PersistenceEnv& env, const std::string& url, std::size_t bound = 0) {
    auto outcome = std::make_shared<Outcome>();
    QKRemoteJson::Download request{url, recordInto(outcome)};
    // A bound of 0 means that the test sets none, and the request keeps its own default.
    if (bound) request.maxResponseBytes = bound;
    QKRemoteJson::download(std::move(request));
    await(env, *outcome);
    return outcome;
}

TestAnswer answerOf(int status, std::string body) {
    TestAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

TablePtr cached(const std::string& url) {
    // The requests made by fetch name no base directory, and their copies are looked up in the
    // temporary one. The result is null when there is no copy.
    return QKTableToDisk::read(QKRemoteJson::cacheName(url), BaseDirectory::Temporary);
}

TEST(QKRemoteJson, AGoodAnswerIsKeptAndAnsweredWhenLaterOnesFail) {
    PersistenceEnv env("remotejson-answers");
    TestServer server;
    const std::string url = server.url("/doc");
    // 18 characters before the padding, 4096 of padding and 2 after it make 4116 bytes: over the
    // bound of 1024 used below and within the one of 8192.
    const std::string big = R"({"v":"big","pad":")" + std::string(4096, 'x') + "\"}";
    struct Step {
        const char* label;
        TestAnswer answer;
        std::size_t bound;
        std::string expected;
        Value cachedV;  // the copy's v afterwards
    };
    // The order matters: the steps share one URL and one store, so each starts with the copy the
    // one before it left. The first two run with no copy and give errors; after the first 200, the
    // same kind of failure is answered with that document.
    const Step steps[] = {
        {"nothing yet, a 404", answerOf(404, R"({"v":404})"), 0, "error", Value()},
        {"a 500 with a JSON body, no copy", answerOf(500, R"({"v":500})"), 0, "error", Value()},
        {"200 is kept", answerOf(200, R"({"v":1})"), 0, "success v=1", 1},
        {"a 500 with a JSON body answers the copy", answerOf(500, R"({"v":500})"), 0, "success v=1", 1},
        {"a 304 is no document", answerOf(304, ""), 0, "success v=1", 1},
        {"a body that is no JSON", answerOf(200, "not json"), 0, "success v=1", 1},
        {"an empty body", answerOf(200, ""), 0, "success v=1", 1},
        {"JSON that is no table", answerOf(200, "7"), 0, "success v=1", 1},
        {"past the size bound, like a 500", answerOf(200, big), 1024, "success v=1", 1},
        {"within it", answerOf(200, big), 8192, "success v=big", "big"},
        {"a 204 is no document either", answerOf(204, ""), 0, "success v=big", "big"},
        {"201 is a good answer", answerOf(201, R"({"v":2})"), 0, "success v=2", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        server.route("/doc", step.answer);
        auto outcome = fetch(env, url, step.bound);
        EXPECT_EQ(outcome->said, step.expected);
        EXPECT_EQ(outcome->calls, 1) << "one answer, once";
        TablePtr copy = cached(url);
        // With no copy both sides are nil, so this also checks that a failed first download stores
        // nothing.
        EXPECT_EQ(copy ? copy->get("v") : Value(), step.cachedV);
    }

    // Nothing listens: the copy again.
    server.unroute("/doc");
    auto refused = fetch(env, "http://127.0.0.1:1/doc");
    EXPECT_EQ(refused->said, "error") << "another URL has no copy";
}

// A URL whose Base64 holds "/" (and "+") names one file on both stores, in the base directory asked
// for, not a folder below it.
TEST(QKRemoteJson, TheCacheNameIsOneFileOnBothStores) {
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "JSON files" : "SQLite");
        PersistenceEnv env(simulator ? "remotejson-file" : "remotejson-db", simulator);
        TestServer server;
        server.route("/doc", answerOf(200, R"({"v":"slash"})"));
        std::string url;
        // Looks for a URL whose standard Base64 has both characters that cannot stay in the name.
        // As the third byte of a group, "?" ends in six one bits and gives "/", and ">" gives "+".
        // The server's address comes first and shifts the grouping, so several lengths are tried:
        // i = 4 adds "~~4".
        for (int i = 0; i < 4096 && url.empty(); ++i) {
            const std::string candidate =
                server.url("/doc?q=" + std::string(1 + i % 3, "?~>"[i % 3]) + std::to_string(i));
            const std::string standard = base64Encode(candidate);
            if (standard.find('/') != std::string::npos && standard.find('+') != std::string::npos) url = candidate;
        }
        ASSERT_FALSE(url.empty());
        const std::string name = QKRemoteJson::cacheName(url);
        EXPECT_EQ(name.find_first_of("/+"), std::string::npos) << name;
        // A result of 0 from rfind with start position 0 means that the name begins with this
        // prefix.
        EXPECT_EQ(name.rfind("QKRemoteJson-", 0), 0u);

        auto outcome = std::make_shared<Outcome>();
        // This is the form that takes a table of options. No error callback is given, so a failed
        // download would leave the outcome unanswered, and await would report it.
        QKRemoteJson::download(
            Value(Table::make({{"url", url},
                               {"baseDirectory", "CachesDirectory"},
                               {"callbacks", Value(Table::make({{"success", recordInto(outcome).success}}))}})));
        await(env, *outcome);
        EXPECT_EQ(outcome->said, "success v=slash");
        TablePtr copy = QKTableToDisk::read(name, BaseDirectory::Caches);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->get("v"), Value("slash"));
        // The path is checked only in the mode that stores JSON files. A "/" left in the name
        // would have made a folder there.
        if (simulator) {
            EXPECT_TRUE(std::filesystem::is_regular_file(env.pathOf(name, BaseDirectory::Caches)));
        }
        EXPECT_EQ(env.errorCount(), 0) << env.errors();
    }
}

// The request holds the callbacks: a caller that keeps nothing of its download still hears.
TEST(QKRemoteJson, ACallerThatKeepsNothingStillGetsItsAnswer) {
    PersistenceEnv env("remotejson-keepsnothing");
    TestServer server;
    server.route("/doc", answerOf(200, R"({"v":3})"));
    Value heard;
    // Watches the callbacks table without keeping it alive, so it can show whether the request
    // holds the table itself or just the functions in it.
    std::weak_ptr<Table> callbacksGone;
    {
        TablePtr callbacks =
            Table::make({{"success", Function::fromVoid([&heard](const Values& a) { heard = arg(a, 0)["v"]; })}});
        callbacksGone = callbacks;
        QKRemoteJson::makeModule()
            .asTable()
            ->get("download")
            .asFunction()({Value(Table::make({{"url", server.url("/doc")}, {"callbacks", Value(callbacks)}}))});
    }
    // Checked before the loop is stepped, while the answer is still to be delivered, so the table
    // is gone before its function is called.
    EXPECT_TRUE(callbacksGone.expired()) << "only the functions are kept";
    // A value that is still nil stands for "not answered yet". The callback writes to heard by
    // reference, so heard has to outlive this loop.
    for (int i = 0; i < 200 && heard.isNil(); ++i) {
        env.engine().http().waitForAnswer(std::chrono::seconds(5));
        env.engine().loop().step();
    }
    EXPECT_EQ(heard, Value(3));
}

TEST(QKRemoteJson, BadInputRaisesAClearError) {
    PersistenceEnv env("remotejson-bad");
    const TablePtr callbacks = Table::make();
    struct Case {
        const char* label;
        Value options;
        const char* message;
    };
    // The URL is checked before the callbacks, so missing options give the URL message. The
    // callbacks table in the other cases is empty, which is accepted, as the last case gets past
    // it to the directory check.
    const Case cases[] = {
        {"no url", Value(Table::make({{"callbacks", Value(callbacks)}})),
         "QKRemoteJson :: Error :: URL is not a string."},
        {"a number url", Value(Table::make({{"url", 5}, {"callbacks", Value(callbacks)}})),
         "QKRemoteJson :: Error :: URL is not a string."},
        {"no options", Value(), "QKRemoteJson :: Error :: URL is not a string."},
        {"no callbacks", Value(Table::make({{"url", "http://127.0.0.1:1/"}})),
         "QKRemoteJson :: Error :: callbacks is not a table."},
        {"a bad directory",
         Value(Table::make({{"url", "http://127.0.0.1:1/"}, {"callbacks", Value(callbacks)}, {"baseDirectory", 3}})),
         "QKRemoteJson :: Error :: baseDirectory is not a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            QKRemoteJson::download(c.options);
            // Records a failure without throwing, so the handler below cannot swallow it and the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The input is checked before a request is queued, so none of the cases leaves one pending.
    EXPECT_EQ(env.engine().http().pendingCount(), 0u) << "nothing was sent";
}

}  // namespace
}  // namespace qk
