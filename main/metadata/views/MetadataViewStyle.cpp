#include "main/metadata/views/MetadataViewStyle.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <QFontDatabase>

namespace tq {

QFont monospacedFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Where the desktop names no fixed font, the usual monospaced families stand in.
    font.setFamilies({font.family(), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(int(size));
    return font;
}

QString metadataViewStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
               " padding: 1px 6px; selection-background-color: %4; min-height: 18px; }"
               "QLineEdit:focus { border-color: %4; }"
               "QLineEdit:disabled { color: %5; }"
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
               " padding: 0 6px; min-height: 18px; }"
               "QComboBox:disabled { color: %5; }"
               "QComboBox::drop-down { border: none; width: 14px; }"
               "QComboBox::down-arrow { image: none; width: 0; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %4; selection-color: %1; outline: 0; }"
               "QScrollBar:vertical { width: 7px; background: transparent; margin: 0; }"
               "QScrollBar::handle:vertical { background: %3; border-radius: 3px; min-height: 24px; }"
               "QScrollBar:horizontal { height: 7px; background: transparent; margin: 0; }"
               "QScrollBar::handle:horizontal { background: %3; border-radius: 3px; min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
               "QScrollArea { background: transparent; border: none; }"
               "QScrollArea > QWidget > QWidget { background: transparent; }"
               "QSplitter::handle { background: transparent; }"
               "QSplitter::handle:horizontal { image: none; border-left: 1px solid %3; margin: 4px 4px; }")
        .arg(canvasColor().name(), textColor().name(), lineColor().name(), accent().name(), muted().name());
}

} // namespace tq
