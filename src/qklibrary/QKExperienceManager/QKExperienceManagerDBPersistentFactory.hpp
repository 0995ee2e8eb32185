#pragma once

// The experience record as a row of a persistent class: `createDBPersistent` ({persistent = a
// persistent class}) answers a model whose `new` (params) finds the row whose primary key is
// `params.id` (the first row found) or creates {id, level = initialLevel, experience = 0} and saves
// it at once. The record wraps the row as its `dbObject`; `save` saves the row.
//
// The id is looked up as a bound key: an id that is not of the class's key type raises
// "ERROR : ExperienceManager : the id must be a <type> for class <name>, got <id>" (the class's
// `find` would take another text as a condition written into the statement).

#include <string>

#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKExperienceManager.hpp"

namespace qk::QKExperienceManagerDBPersistentFactory {

inline constexpr const char* kModuleName = "QKExperienceManager.QKExperienceManagerDBPersistentFactory";

ExperienceModelPtr createDBPersistent(const PersistentClassPtr& persistent);

// The module table {createDBPersistent ({persistent})}; registered under libPath .. kModuleName.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKExperienceManagerDBPersistentFactory
