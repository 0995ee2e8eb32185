#pragma once

// The save model of the experience record: loading it adds to the persistent class bound to the
// global `QKExperienceSave` the two read-write number fields `level` and `experience`, and answers
// the class. The game declares that class (primary key `id`, of the type of the ids it stores)
// before it loads this module; without it loading raises "ERROR : QKExperienceSaveModel : no
// persistent class QKExperienceSave is declared".

#include <string>

#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"

namespace qk::QKExperienceSaveModel {

inline constexpr const char* kModuleName = "QKExperienceManager.QKExperienceSaveModel";
inline constexpr const char* kGlobalName = "QKExperienceSave";

// Declares the two fields on the class and answers it.
PersistentClassPtr load();

void defineModule(const std::string& libPath);

}  // namespace qk::QKExperienceSaveModel
