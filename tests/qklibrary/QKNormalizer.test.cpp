#include "qklibrary/QKNormalizer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "PersistenceTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKProgressionsModule.hpp"

namespace qk {
namespace {

TEST(QKNormalizer, LaddersHaveTheirSteps) {
    const auto& ladder = QKNormalizer::defaultLadder();
    ASSERT_EQ(ladder.size(), 44u);
    EXPECT_EQ(ladder[19], 20);
    EXPECT_EQ(ladder[20], 25);
    EXPECT_EQ(ladder.back(), 1000);
    ASSERT_EQ(QKScoreNormalizer::playCountLadder().size(), 27u);
    EXPECT_EQ(QKScoreNormalizer::playCountLadder().back(), 100);
}

TEST(QKNormalizer, CeilAndFloorBucketAValue) {
    struct Case {
        double value, scale, ceil, floor;
    };
    for (const Case& c : {Case{7, 1, 7, 7}, Case{21, 1, 25, 20}, Case{101, 1, 120, 100}, Case{5000, 1, 1000, 1000},
                          Case{0.5, 1, 1, 0}, Case{1000, 1, 1000, 1000}, Case{45, 10, 50, 40}, Case{-3, 1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.value << " at scale " << c.scale);
        EXPECT_EQ(QKNormalizer::normalizeCeil(c.value, c.scale), c.ceil);
        EXPECT_EQ(QKNormalizer::normalizeFloor(c.value, c.scale), c.floor);
    }
}

TEST(QKNormalizer, ThroughTheModuleWithAGivenLadderAndBadInput) {
    const TablePtr m = QKNormalizer::makeModule().asTable();
    const Value ladder(Table::list({10, 100}));
    EXPECT_EQ(m->get("normalizeCeil").asFunction()({50, Value(), ladder}).at(0), Value(100));
    EXPECT_EQ(m->get("normalizeFloor").asFunction()({50, 2, ladder}).at(0), Value(20));
    EXPECT_EQ(m->get("normalizeCeil").asFunction()({3}).at(0), Value(3));
    EXPECT_THROW(m->get("normalizeCeil").asFunction()({"many"}), Error);
    EXPECT_THROW(m->get("normalizeFloor").asFunction()({5, 1, Value(Table::make())}), Error);
}

TEST(QKScoreNormalizer, PlayCountsFromTwentyAreTexts) {
    struct Case {
        double count;
        Value bucket;
    };
    for (const Case& c : {Case{19, Value(19)}, Case{20, Value("20+")}, Case{27, Value("25+")}, Case{60, Value("50+")},
                          Case{150, Value("100+")}, Case{0, Value(0)}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(QKScoreNormalizer::normalizePlayCount(c.count), c.bucket);
    }
}

TEST(QKScoreNormalizer, ScoresUseTheGameScale) {
    testing_support::PersistenceEnv env("score-normalizer");
    EXPECT_EQ(QKScoreNormalizer::normalize(101), 120);
    QKGlobals::set("configQKScore", Value(Table::make({{"scale", 10}})));
    EXPECT_EQ(QKScoreNormalizer::normalize(101), 110);  // 10.1 -> 11, times 10
    EXPECT_EQ(QKScoreNormalizer::normalize(45), 50);
    QKGlobals::set("configQKScore", Value(Table::make()));
    EXPECT_EQ(QKScoreNormalizer::normalize(45), 45);
    QKGlobals::set("configQKScore", Value());
}

TEST(QKProgressionsModule, CurvesAnswerTheirAmounts) {
    const TablePtr m = QKProgressionsModule::makeModule().asTable();
    auto make = [&](const char* maker, Values args) { return m->get(maker).asFunction()(args).at(0).asFunction(); };
    struct Case {
        const char* label;
        Function curve;
        double n;
        double amount;
    };
    const Function factorial = make("factorial", {});
    for (const Case& c : {
             Case{"table at 2", make("tableProgression", {Value(Table::list({10, 20, 30}))}), 2, 20},
             Case{"table past its end", make("tableProgression", {Value(Table::list({10, 20, 30}))}), 7, 30},
             Case{"0!", factorial, 0, 1},
             Case{"5!", factorial, 5, 120},
             Case{"3! after 5!", factorial, 3, 6},
             Case{"linear by default", make("linear", {}), 4, 4},
             Case{"linear 2n + 3", make("linear", {2, 3}), 4, 11},
             Case{"constant", make("constant", {7}), 99, 7},
             Case{"exponential", make("exponential", {2}), 10, 1024},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.curve({c.n}).at(0), Value(c.amount));
    }
}

TEST(QKProgressionsModule, FactorialTakesOnlyWholeNumbersAndNeverRecurses) {
    const Function factorial = QKProgressionsModule::factorial();
    EXPECT_THROW(factorial({std::nan("")}), Error);
    for (double bad : {-1.0, 2.5}) {
        SCOPED_TRACE(bad);
        try {
            factorial({bad});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("factorial - n must be a whole number from 0"), std::string::npos);
        }
    }
    EXPECT_TRUE(std::isinf(factorial({100000}).at(0).asNumber()));
    EXPECT_EQ(factorial({170}).at(0).asNumber(), factorial({169}).at(0).asNumber() * 170);
}

}  // namespace
}  // namespace qk
