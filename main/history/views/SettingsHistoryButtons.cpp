#include "main/history/views/SettingsHistoryButtons.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace tq {

namespace {

const QString noChanges = QStringLiteral("No setting changes");

// One line of caption text in the muted colour, elided at the end when the row is narrow.
class Caption : public QWidget {
  public:
    explicit Caption(QWidget* parent) : QWidget(parent) {
        setFont(textFont(TextStyle::caption));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QString& text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(muted());
        const QString shown = QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

  private:
    QString text_;
};

} // namespace

SettingsHistoryButtons::SettingsHistoryButtons(LocalSettingsHistory& history, QWidget* parent)
    : QWidget(parent), history_(&history) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto button = [this, row](const QString& title, const QString& symbol) {
        auto* made = new QPushButton(title, this);
        made->setProperty("symbol", symbol);
        applyLook(made, std::make_shared<EditorActionButton>());
        made->setAccessibleName(title);
        // Keys stay with the panel's fields; the buttons are for the mouse.
        made->setFocusPolicy(Qt::NoFocus);
        row->addWidget(made, 0, Qt::AlignVCenter);
        return made;
    };
    undo_ = button(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"));
    redo_ = button(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"));
    auto* caption = new Caption(this);
    caption_ = caption;
    row->addWidget(caption, 1, Qt::AlignVCenter);

    connect(undo_, &QPushButton::clicked, this, [this] {
        if (history_) history_->undo();
    });
    connect(redo_, &QPushButton::clicked, this, [this] {
        if (history_) history_->redo();
    });
    connect(&history, &LocalSettingsHistory::pastChanged, this, &SettingsHistoryButtons::refresh);
    connect(&history, &LocalSettingsHistory::futureChanged, this, &SettingsHistoryButtons::refresh);
    refresh();
}

QString SettingsHistoryButtons::caption() const {
    return static_cast<const Caption*>(caption_)->text();
}

void SettingsHistoryButtons::refresh() {
    const bool canUndo = history_ && !history_->past().empty();
    const bool canRedo = history_ && !history_->future().empty();
    undo_->setEnabled(canUndo);
    redo_->setEnabled(canRedo);
    static_cast<Caption*>(caption_)->setText(canUndo ? history_->past().back()->label : noChanges);
}

} // namespace tq

#include "moc_SettingsHistoryButtons.cpp"
