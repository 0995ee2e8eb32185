/*
 * Reads the text of skeleton files through a replaceable function: readFile calls the one
 * installed reader, which a ScopedFileReader swaps for its lifetime, and goes to QKIO when that
 * reader is empty.
 */
#include "qkskeleton/bonekit/utils.hpp"

#include "qklibrary/QKIO.hpp"

namespace bonekit::utils {

namespace {

std::optional<std::string> readThroughQKIO(std::string_view path, qk::BaseDirectory directory) {
    return qk::QKIO::readContentsOfFile(path, directory);
}

// Empty: the default.
FileReader& installedReader() {
    static FileReader reader;
    return reader;
}

}  // namespace

std::optional<std::string> readFile(std::string_view path, qk::BaseDirectory directory) {
    // An empty std::function tests false and would throw std::bad_function_call if called, so the
    // test must come before the call.
    const FileReader& reader = installedReader();
    return reader ? reader(path, directory) : readThroughQKIO(path, directory);
}

ScopedFileReader::ScopedFileReader(FileReader reader) : ScopedSeam(installedReader(), std::move(reader)) {}

}  // namespace bonekit::utils
