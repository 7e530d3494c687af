#pragma once
// The platform's standard file errors (read and write failures by code), as this program
// raises them where a file it reads is damaged, missing or unreadable. They are PluginErrors, so
// every caller that shows a PluginError's message shows these too, but they carry a file error
// code and a standard description instead of words of a particular operation.
#include "main/audio/clip/PluginError.hpp"

#include <string>

namespace tq {

class FileError : public PluginError {
  public:
    enum Code {
        readUnknown = 256,
        readNoPermission = 257,
        readCorruptFile = 259,
        readNoSuchFile = 260,
        readTooLarge = 263,
        writeUnknown = 512,
        writeInapplicableStringEncoding = 517,
        validationMissingMandatoryProperty = 1570,
    };

    explicit FileError(Code code, const std::string& detail = {})
        : PluginError(describe(code, detail)), fileCode(code) {}

    const char* domain() const noexcept override { return "file"; }
    int code() const noexcept override { return fileCode; }

    static std::string describe(Code code, const std::string& detail) {
        std::string text;
        switch (code) {
        case readNoPermission:
            text = "The file could not be opened because you don’t have permission to read it.";
            break;
        case readCorruptFile:
            text = "The file could not be read because it is damaged or not in a format that can be read.";
            break;
        case readNoSuchFile:
            text = "The file could not be opened because there is no such file.";
            break;
        case readTooLarge:
            text = "The file could not be read because it is too large.";
            break;
        case writeUnknown:
            text = "The file could not be written.";
            break;
        case writeInapplicableStringEncoding:
            text = "The file could not be saved because the text can’t be stored in the file’s encoding.";
            break;
        case validationMissingMandatoryProperty:
            text = "A value that is required is missing or cannot be read.";
            break;
        case readUnknown:
        default:
            text = "The file could not be read.";
            break;
        }
        if (!detail.empty()) text += " (" + detail + ")";
        return text;
    }

  private:
    Code fileCode;
};

// The corrupt-file read error, without further information.
inline FileError corruptFileError() {
    return FileError(FileError::readCorruptFile);
}

} // namespace tq
