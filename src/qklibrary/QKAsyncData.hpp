#pragma once

// Observable data: a key/value object that announces every change of a field on the module hub
// (QKNotification::shared()) and that is saved to, and restored from, a logical table of its own in
// the table store (documents directory).
//
// Configuration (the given table is copied deeply, then completed):
// - `filename` ("qkasyncdata.json"): the logical table that holds the saved data;
// - `dataNotifications` ({}): field -> list of signal names under the prefix; `true` stands for
//   {field}, a string s for {s};
// - `notificationsPrefix` ({}): list of signal names put before every field's names; a string s
//   stands for {s};
// - `shouldNotifyNils` (true): whether a field that holds nothing is announced;
// - `staticFields` (false): when false, a field without names is announced under {field}, and those
//   names are added to `dataNotifications` for the future; when true it is never announced.
// A `filename` that is no string, or a `dataNotifications` or `notificationsPrefix` of the wrong
// kind, raises "QKAsyncData: `<field>` must be ..., got <value>" in `new`. The fields are read
// again at each use, so an owner that changes `config` afterwards is followed.
//
// Announcing a field notifies the hub path prefix .. names with the payload (value, field). The
// object starts empty: `new` reads nothing. Nothing here raises for a store that cannot be read or
// written: a read that answers nothing is an empty table, a failed write is reported by the store
// and answered false.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk {

class QKAsyncData : public Object {
public:
    static constexpr const char* kModuleName = "QKAsyncData";
    static constexpr const char* kDefaultFilename = "qkasyncdata.json";

    // `new` (config): config nil or a table.
    static std::shared_ptr<QKAsyncData> new_(const TablePtr& config = nullptr);
    // `peekDataFile` (field, filename): the saved data of `filename` without an object: with a nil
    // field the whole table (empty when nothing is saved), else the field's saved value.
    static Value peekDataFile(const Value& field = {}, const std::string& filename = kDefaultFilename);

    explicit QKAsyncData(TablePtr config);
    std::string typeName() const override { return "QKAsyncData"; }

    // The completed configuration (the object's own copy).
    const TablePtr& config() const { return config_; }
    std::string filename() const;

    // `getLocalData` (): a read-only view of the whole data table (nested tables read-only too); it
    // follows the object's data for the object's life.
    TablePtr getLocalData() const;
    // `getLocalData` (field): the value as stored; a table is the stored table itself, which a caller
    // may change and write back.
    Value getLocalData(const Value& field) const;

    // `writeLocalData`: sets the field and announces it when the value differs from the stored one,
    // or the stored value is a table. A nil or NaN field raises "QKAsyncData: writeLocalData - the
    // field must be a value other than nil or NaN".
    void writeLocalData(const Value& field, const Value& value);
    // `sendDataNotification`: announces the field as it is now (above).
    void sendDataNotification(const Value& field);
    // `notifyWithPrefix`: notifies prefix .. names with (value, field). Names: a list, or one name.
    void notifyWithPrefix(const Value& names, const Value& value, const Value& field);
    // `notifyAllCurrentData`: announces every field that has names in `dataNotifications`, in its
    // order.
    void notifyAllCurrentData();
    // `clearLocalData`: empties the data (the same table, so views follow), then announces every
    // field with names.
    void clearLocalData();
    // `overwriteSavedData`: writes the data table whole under `filename`. False when the store did
    // not take it (reported there).
    [[nodiscard]] bool overwriteSavedData();
    // `restoreLocalData`: clears (with its announcements), then writes every saved field with
    // `writeLocalData`, so each restored field is announced.
    void restoreLocalData();
    // `hibernateData`: saves, then clears; the data is cleared whatever the save answered.
    [[nodiscard]] bool hibernateData();
    [[nodiscard]] bool writeLocalDataAndSave(const Value& field, const Value& value);
    [[nodiscard]] bool clearLocalDataAndSave();

    // The dynamic face: the operations called on the object (object first), and `config`. The table
    // keeps the object alive.
    TablePtr dynamicTable();

    // The module table {new, peekDataFile}; registered under libPath .. "QKAsyncData".
    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    // The names of a field, or null when it has none (after storing {field} when fields are not
    // static).
    TablePtr namesOf(const Value& field);

    TablePtr config_;
    TablePtr data_;
};

using QKAsyncDataPtr = std::shared_ptr<QKAsyncData>;

}  // namespace qk
