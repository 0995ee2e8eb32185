#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ScopedSeam.hpp"
#include "platform/system/Files.hpp"

namespace bonekit::utils {

// The first position (from 0) of value in list, or -1.
template <class T>
int indexOf(const std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Maps by name that look a name up without making a string of it (names are looked up per frame).
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// How skeleton files are read: the whole text of a file, or nothing. The default reads through the
// library's whole-file reader (QKIO, over the running engine's files); the display backend, or a
// test without an engine, may install its own.
using FileReader = std::function<std::optional<std::string>(std::string_view path, qk::BaseDirectory directory)>;
std::optional<std::string> readFile(std::string_view path, qk::BaseDirectory directory = qk::BaseDirectory::Resource);
// Installs a reader for the guard's life (an empty one stands for the default) and puts back the one
// before it.
class ScopedFileReader : public qk::ScopedSeam<FileReader> {
public:
    explicit ScopedFileReader(FileReader reader);
};

}  // namespace bonekit::utils
