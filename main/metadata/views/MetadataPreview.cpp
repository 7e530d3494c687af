#include "main/metadata/views/MetadataPreview.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataViewStyle.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QFontDatabase>
#include <QTextDocument>

namespace tq {

MetadataPreviewView::MetadataPreviewView(const QString& text, QWidget* parent) : QPlainTextEdit(parent) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    // The bar shows once the text is longer than the view; a bar over nothing takes room for nothing.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(monospacedFont(11));
    document()->setDocumentMargin(20);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, panel());
    colours.setColor(QPalette::Window, panel());
    colours.setColor(QPalette::Text, textColor());
    colours.setColor(QPalette::Highlight, withOpacity(accent(), 0.45));
    setPalette(colours);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; }"
                                 "QScrollBar:vertical { width: 7px; background: transparent; }"
                                 "QScrollBar::handle:vertical { background: %3; border-radius: 3px;"
                                 " min-height: 24px; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                 "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                      .arg(panel().name(), textColor().name(), lineColor().name()));
    setPlainText(text);
}

void previewRules(MetadataModel& model) {
    const QString text = QString::fromStdString(model.previewText());
    ToolWindows::shared().show(QString::fromLatin1(MetadataPreviewView::toolTitle),
                               new MetadataPreviewView(text), MetadataPreviewView::preferredWidth,
                               MetadataPreviewView::preferredHeight);
}

} // namespace tq

#include "moc_MetadataPreview.cpp"
