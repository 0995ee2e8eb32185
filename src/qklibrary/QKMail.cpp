/*
 * Opens the mail composer through the store redirector's popups and builds up the attachment field
 * of its options.
 */
#include "qklibrary/QKMail.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"

namespace qk::QKMail {

bool canMail() { return QKGlobals::debug() || QKStoreRedirector::canShowPopup("mail"); }

bool new_(const Value& options) {
    // In debug builds this check passes even without a composer, so the answer then rests on
    // `showPopup` alone.
    if (!canMail()) return false;
    return QKStoreRedirector::showPopup("mail", options);
}

// Changes the caller's table in place; a null table raises.
void insertAttachment(const TablePtr& options, const Value& attachment) {
    if (!options) throw Error("QKMail.insertAttachment: options must be a table");
    const Value current = options->get("attachment");
    if (current.isNil()) {
        options->set("attachment", attachment);
    } else if (current.isTable() && current.asTable()->length() > 0) {
        current.asTable()->append(attachment);
    } else {
        options->set("attachment", Value(Table::list({current, attachment})));
    }
}

Value makeModule() {
    return Value(Table::make({
        {"new", Function::fromValue([](const Values& a) { return Value(new_(arg(a, 0))); })},
        {"canMail", Function::fromValue([](const Values&) { return Value(canMail()); })},
        {"insertAttachment", Function::fromVoid([](const Values& a) {
             insertAttachment(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr, arg(a, 1));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKMail
