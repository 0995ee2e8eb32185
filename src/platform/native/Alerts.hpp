#pragma once

// Native alerts, drawn in the window: a box with a title, a message and a row (or, past two, a
// column) of buttons over a dimmed screen that takes every touch. The newest alert is on top and is
// the one the keyboard answers.
//
// Answering: a tap on a button clicks it. Keys, while an alert is open (each key event is taken, so
// nothing under the alert hears it): Escape (the back key) cancels the alert; Enter clicks the
// highlighted button (the first one to begin with); the digits 1 to 9 click that button; the arrow
// keys and Tab move the highlight. `cancel` dismisses an alert from the program. Tests answer
// through `answer`, or through a script that answers each alert when it opens (on the next frame,
// as a user would).
//
// The listener gets the answer once: clicked with the button's number (from 1), or cancelled.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class Loop;
class Stage;
class Runtime;
class Group;

struct AlertAnswer {
    enum class Action { Clicked, Cancelled };
    Action action = Action::Clicked;
    int index = 0;  // the button's number when clicked, 0 when cancelled

    static AlertAnswer clicked(int index) { return {Action::Clicked, index}; }
    static AlertAnswer cancelled() { return {Action::Cancelled, 0}; }
    // {name = "completion", action = "clicked" | "cancelled", index}.
    TablePtr toEvent() const;
};

class Alert : public Object {
public:
    std::string typeName() const override { return "Alert"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& buttons() const { return buttons_; }
    bool isOpen() const { return open_; }
    // The button Enter would click (from 1).
    int highlighted() const { return highlighted_; }
    // The drawn alert (null once it has closed).
    const std::shared_ptr<Group>& view() const { return view_; }

private:
    friend class Alerts;
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    std::function<void(const AlertAnswer&)> listener_;
    bool open_ = true;
    int highlighted_ = 1;
    std::shared_ptr<Group> view_;
    std::vector<std::shared_ptr<Group>> buttonViews_;
};
using AlertPtr = std::shared_ptr<Alert>;

class Alerts {
public:
    using Listener = std::function<void(const AlertAnswer&)>;
    using Script = std::function<std::optional<AlertAnswer>(const Alert&)>;

    // The loop, the stage and the runtime must outlive the service. Make it before anything else
    // listens to keys, so that an open alert hears them first. The alerts are drawn in a layer put
    // into `parent` (the stage when none is given); whoever owns that keeps it on top.
    Alerts(Loop& loop, Stage& stage, Runtime& runtime, Group* parent = nullptr);
    ~Alerts();
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    // No buttons gives one "OK" button.
    AlertPtr show(std::string title, std::string message, std::vector<std::string> buttons, Listener listener);
    // The dynamic form, the system's `showAlert` (title, message, list of button labels, listener of
    // the completion event); answers the alert. Raises qk::Error for a title or message that is not
    // a text (numbers are taken as text), buttons that are not a list or a listener that is not a
    // function.
    Value showAlert(const Value& title, const Value& message, const Value& buttons, const Value& listener);

    // The alert closes and its listener hears the answer. Both answer false for an alert that is
    // not open (or, for `answer`, a button number it does not have).
    bool answer(const AlertPtr& alert, int index);
    bool cancel(const AlertPtr& alert);
    bool cancel(const Value& alert);

    std::vector<AlertPtr> openAlerts() const;
    AlertPtr top() const;

    // Asked for each alert as it opens; an answer it gives is applied on the next frame.
    void setScript(Script script);

    // The group the alerts are drawn in.
    const std::shared_ptr<Group>& layer() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
