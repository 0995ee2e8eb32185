/*
 * Looks up the listeners of a display object for C++ callers and offers the same three questions
 * to dynamic callers. The module's functions check their arguments with two small readers, which
 * raise an error on a wrong type, and then call the C++ functions. When the module is loaded, its
 * functions are also set as globals.
 */
#include "qklibrary/QKObjectListeners.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKObjectListeners {

bool hasListenerForEvent(const DisplayObject& object, const std::string& eventName) {
    return object.hasEventListeners(eventName);
}

bool isListenerOnObject(const DisplayObject& object, const std::string& eventName, const Value& listener) {
    if (listener.isFunction()) return object.hasEventListener(eventName, listener.asFunction());
    if (listener.isTable()) return object.hasEventListener(eventName, listener.asTable());
    return false;
}

TablePtr getListenersForEvent(const DisplayObject& object, const std::string& eventName) {
    auto list = Table::make();
    for (const Function& f : object.eventListeners(eventName)) list->append(Value(f));
    for (const TablePtr& t : object.eventListenerTables(eventName)) list->append(Value(t));
    return list;
}

namespace {

// The shared pointer returned here keeps the object alive until the wrapper's whole expression is
// done, so dereferencing it in place is enough.
std::shared_ptr<DisplayObject> objectArg(const Values& a) {
    auto object = arg(a, 0).as<DisplayObject>();
    if (!object) throw Error("QKObjectListeners: a display object expected, got " + arg(a, 0).toString());
    return object;
}

std::string nameArg(const Values& a) {
    if (!arg(a, 1).isString()) throw Error("QKObjectListeners: an event name expected, got " + arg(a, 1).toString());
    return arg(a, 1).asString();
}

}  // namespace

Value makeModule() {
    return Value(Table::make({{"hasListenerForEvent", Function::fromValue([](const Values& a) {
                                   return Value(hasListenerForEvent(*objectArg(a), nameArg(a)));
                               })},
                              {"isListenerOnObject", Function::fromValue([](const Values& a) {
                                   // The listener goes through unchecked: a value of another type
                                   // answers false instead of raising an error, unlike a wrong
                                   // object or event name.
                                   return Value(isListenerOnObject(*objectArg(a), nameArg(a), arg(a, 2)));
                               })},
                              {"getListenersForEvent", Function::fromValue([](const Values& a) {
                                   return Value(getListenersForEvent(*objectArg(a), nameArg(a)));
                               })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        const Value module = makeModule();
        // Runs in the loader, not at registration, so the globals appear when the module is
        // loaded. They are the very functions of the module table.
        for (const auto& [name, f] : module.asTable()->entries()) QKGlobals::set(name.asString(), f);
        return module;
    });
}

}  // namespace qk::QKObjectListeners
