// The workspace layout and the saved layouts as the preferences read them from settings. The
// input's first line is the current layout, the rest the saved-layouts map.
#include "main/workspace/WorkspacePreferences.hpp"

#include <QByteArray>
#include <QSettings>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = std::find(bytes, bytes + size, '\n');
    const QByteArray current(bytes, split - bytes);
    const QByteArray saved =
        split == bytes + size ? QByteArray() : QByteArray(split + 1, bytes + size - split - 1);
    // Values set and read on one object stay in its cache; nothing reaches the file.
    QSettings settings("/nonexistent/fuzz-workspace.ini", QSettings::IniFormat);
    settings.setValue(tq::WorkspacePreferences::workspaceKey, current);
    settings.setValue(tq::WorkspacePreferences::layoutsKey, saved);
    tq::WorkspacePreferences preferences(&settings);
    tq::WorkspaceLayout::decode(std::string(bytes, size));
    return 0;
}
