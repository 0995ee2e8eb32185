#pragma once

// The platform's local-notification scheduler, as the desktop stands in for it. A notification is
// scheduled after a number of seconds or at a UTC date, with options {alert, badge, sound, custom,
// ...}, and answers an id; it is cancelled by its id, or all at once. The scheduled ones are kept in
// a JSON file of the data directory, so they outlive the run as a phone's do.
//
// A notification falls due by the wall clock. Due while the app runs, it shows at once as a banner
// at the top of the screen; due while the app was closed, it shows as a banner when the scheduler
// is next made (the next start). A tap on a banner (or `click`) closes it and delivers the
// notification event on the global dispatcher:
//     {name = "notification", type = "local", applicationState, alert, badge, sound, custom}
// applicationState is "active" for a banner shown while the app ran, "inactive" for one that fell
// due while the app was closed (the user comes back through it). A banner left alone stays until
// it is clicked or dismissed; a second due notification gets a banner of its own under the first.
//
// The one that opened the app: `takeLaunchNotification` takes the newest notification that fell
// due while the app was closed, without a banner, and answers its event, for the entry to hand to
// the start-up as the launch table's `notification` (a phone that starts an app from a tapped
// notification does the same).
//
// Misuse raises qk::Error: a delay that is not a finite number of seconds >= 0, a date that is no
// date table, options that are no table. Storage never raises: a damaged or unreadable file counts
// as empty (logged), a failed write is logged and the list stays in memory.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class Loop;
class Runtime;
class WallClock;
class Stage;
class Group;

struct PendingNotification {
    std::string id;
    double fireTime = 0;  // seconds since the epoch
    TablePtr options;     // as given (a copy), alert, badge, sound, custom and the rest
};

class NotificationBanner : public Object {
public:
    std::string typeName() const override { return "NotificationBanner"; }
    const std::string& id() const { return id_; }
    const std::string& alert() const { return alert_; }
    bool isOpen() const { return open_; }
    // Whether it fell due while the app was closed.
    bool isFromClosedApp() const { return fromClosedApp_; }
    const std::shared_ptr<Group>& view() const { return view_; }

private:
    friend class LocalNotifications;
    std::string id_;
    std::string alert_;
    TablePtr options_;
    bool fromClosedApp_ = false;
    bool open_ = true;
    std::shared_ptr<Group> view_;
};
using NotificationBannerPtr = std::shared_ptr<NotificationBanner>;

class LocalNotifications {
public:
    // The loop, runtime, clock and stage must outlive it. Banners are drawn in `layer` (kept on top
    // by its owner). `storeFile` empty keeps the list for this run only. Notifications already due
    // in the stored list show as banners at once.
    LocalNotifications(Loop& loop, Runtime& runtime, const WallClock& clock, Stage& stage, Group* layer,
                       std::filesystem::path storeFile);
    ~LocalNotifications();
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static LocalNotifications* current();
    static void setCurrent(LocalNotifications* notifications);

    // Seconds from now, or a UTC date table {year, month, day, hour, min, sec}; answers the id.
    std::string schedule(const Value& when, const Value& options);
    std::string scheduleAt(double fireTime, const TablePtr& options);
    // An id (text) cancels that one; nil cancels every scheduled one. Answers how many went.
    std::size_t cancel(const Value& id);

    std::vector<PendingNotification> pending() const;
    std::vector<NotificationBannerPtr> banners() const;

    // Closes the banner and delivers its event. False for a banner that is not open.
    bool click(const NotificationBannerPtr& banner);
    // Closes it without an event.
    bool dismiss(const NotificationBannerPtr& banner);

    std::optional<TablePtr> takeLaunchNotification();

    // Checks for notifications that fell due (every frame does it).
    void update();

    // The event a notification delivers.
    static TablePtr eventOf(const TablePtr& options, bool fromClosedApp);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
