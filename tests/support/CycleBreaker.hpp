#pragma once

#include <initializer_list>
#include <vector>

#include "platform/Value.hpp"

namespace qk::test {

// Tables are freed by reference counting, so a table that holds itself is never freed. Tests that
// build such cycles on purpose hand the tables here; they are emptied when the test ends, so the
// leak checker reports only leaks of the code under test.
class CycleBreaker {
public:
    CycleBreaker() = default;
    CycleBreaker(const CycleBreaker&) = delete;
    CycleBreaker& operator=(const CycleBreaker&) = delete;
    ~CycleBreaker() {
        for (const auto& t : tables_) {
            if (t) t->clear();
        }
    }
    void add(std::initializer_list<TablePtr> tables) { tables_.insert(tables_.end(), tables); }

private:
    std::vector<TablePtr> tables_;
};

}  // namespace qk::test
