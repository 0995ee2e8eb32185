#include "qkskeleton/bonekit/utils.hpp"

#include "qklibrary/QKIO.hpp"

namespace bonekit::utils {

namespace {

std::optional<std::string> readThroughQKIO(std::string_view path, qk::BaseDirectory directory) {
    return qk::QKIO::readContentsOfFile(path, directory);
}

FileReader& currentReader() {
    static FileReader reader = readThroughQKIO;
    return reader;
}

}  // namespace

std::optional<std::string> readFile(std::string_view path, qk::BaseDirectory directory) {
    return currentReader()(path, directory);
}

FileReader setFileReader(FileReader reader) {
    FileReader previous = std::move(currentReader());
    currentReader() = reader ? std::move(reader) : FileReader(readThroughQKIO);
    return previous;
}

}  // namespace bonekit::utils
