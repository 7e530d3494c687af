// Prints the LV2 rows of the plug-in library as the program builds them, one per line: name,
// producer and types (joined with " | "), tab-separated. Copied into an installed tree's bin/, it
// finds that tree's lib/lv2 as the installed program does.
#include "main/plugins/views/PluginBrowserState.hpp"

#include <cstdio>

int main() {
    for (const tq::PluginBrowserItem& row : tq::allPluginItems({}, tq::LV2World::shared().effects())) {
        QStringList types(row.types.begin(), row.types.end());
        std::printf("%s\t%s\t%s\n", row.name.toUtf8().constData(), row.producer.toUtf8().constData(),
                    types.join(QStringLiteral(" | ")).toUtf8().constData());
    }
    return 0;
}
