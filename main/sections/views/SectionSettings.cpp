#include "main/sections/views/SectionSettings.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/sections/SectionSettingsForm.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ActionButtonStyle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tq {

namespace {

QPushButton* actionButton(const QString& title, ActionRole role, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    applyLook(button, std::make_shared<ActionButtonStyle>(role));
    button->setAccessibleName(title);
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, lineColor());
    line->setPalette(palette);
    return line;
}

QString gainTitle(double gain) {
    return QString::asprintf("%+.1f dB", gain);
}

} // namespace

SectionSettings::SectionSettings(Studio& studio, const Uuid& id, QWidget* parent)
    : ToolForm(WorkspaceTools::shared(), &panel, QSize(toolWidth, toolHeight), parent), studio_(studio),
      id_(id), form_(studio.sectionSettingsForm(id)) {
    connect(&form_, &SectionSettingsForm::nameChanged, this, [this] {
        if (name_ && name_->text() != form_.name()) {
            const QSignalBlocker quiet(name_);
            name_->setText(form_.name());
        }
    });
    connect(&form_, &SectionSettingsForm::gainChanged, this, [this] {
        if (gain_) gain_->setValue(form_.gain());
        if (gainText_) gainText_->setText(gainTitle(form_.gain()));
    });
    connect(&form_, &SectionSettingsForm::fadeInChanged, this, [this] {
        if (fadeIn_) fadeIn_->refresh();
    });
    connect(&form_, &SectionSettingsForm::fadeOutChanged, this, [this] {
        if (fadeOut_) fadeOut_->refresh();
    });
    for (auto signal :
         {&Studio::sessionsChanged, &Studio::currentChanged, &Studio::revisionChanged, &Studio::busyChanged,
          &Studio::selectedChannelChanged, &Studio::compareChanged, &Studio::previewEnabledChanged})
        connect(&studio, signal, this, &SectionSettings::refresh);
    sync();
}

void SectionSettings::forget() {
    name_ = nullptr;
    gain_ = nullptr;
    gainText_ = nullptr;
    fadeIn_ = nullptr;
    fadeOut_ = nullptr;
    update_ = nullptr;
    undo_ = nullptr;
    redo_ = nullptr;
}

void SectionSettings::update() {
    studio_.updateSection(id_);
}

bool SectionSettings::event(QEvent* event) {
    // Building a form polishes its children, which may touch this widget's properties: the form
    // being built must not start another.
    if (building_) return QWidget::event(event);
    return ToolForm::event(event);
}

QWidget* SectionSettings::build(bool compact) {
    building_ = true;
    const auto done = qScopeGuard([this] { building_ = false; });
    auto* body = new QWidget(this);
    body->setStyleSheet(panelControlSheet());
    const QFont font = compact ? systemFont(11) : textFont(TextStyle::body);
    body->setFont(font);
    auto text = [&](const QString& title, const QColor& colour = textColor(), QFont face = QFont()) {
        return toolLabel(title, face == QFont() ? font : face, colour, body);
    };

    name_ = new QLineEdit(form_.name(), body);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    defined(name_, "Name");
    commitFieldText(
        name_, &form_, [this] { return form_.name(); }, [this](const QString& text) { form_.setName(text); });

    gain_ = new ValueSlider(-60, 24, body);
    gain_->setValue(form_.gain());
    gain_->setAccessibleName(QStringLiteral("Gain"));
    connect(gain_, &ValueSlider::moved, &form_, &SectionSettingsForm::setGain);
    gainText_ = text(gainTitle(form_.gain()), textColor(), monospacedDigitFont(font.pixelSize()));
    gainText_->setMinimumWidth(QFontMetrics(gainText_->font()).horizontalAdvance(QStringLiteral("+00.0 dB")) +
                               2);
    gainText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    SectionSettingsForm* form = &form_;
    fadeIn_ =
        new NumberField([form] { return form->fadeIn(); }, [form](double v) { form->setFadeIn(v); }, body);
    fadeIn_->setPlaceholderText(QStringLiteral("Fade in"));
    fadeIn_->setAccessibleName(QStringLiteral("Fade in"));
    defined(fadeIn_, "Fade in");
    fadeOut_ =
        new NumberField([form] { return form->fadeOut(); }, [form](double v) { form->setFadeOut(v); }, body);
    fadeOut_->setPlaceholderText(QStringLiteral("Fade out"));
    fadeOut_->setAccessibleName(QStringLiteral("Fade out"));
    defined(fadeOut_, "Fade out");

    undo_ = actionButton(QStringLiteral("Undo"), ActionRole::undo, body);
    defined(undo_, "Undo");
    connect(undo_, &QPushButton::clicked, &studio_, &Studio::undo);
    redo_ = actionButton(QStringLiteral("Redo"), ActionRole::redo, body);
    defined(redo_, "Redo");
    connect(redo_, &QPushButton::clicked, &studio_, &Studio::redo);
    update_ = compact ? actionButton(QStringLiteral("Update section"), ActionRole::process, body) : nullptr;
    if (!update_) {
        update_ = new QPushButton(QStringLiteral("Update section"), body);
        applyLook(update_, std::make_shared<StudioButton>(true));
        update_->setAccessibleName(update_->text());
    }
    defined(update_, "Update section");
    connect(update_, &QPushButton::clicked, this, &SectionSettings::update);
    refreshers.push_back([this] {
        undo_->setEnabled(studio_.canUndo());
        redo_->setEnabled(studio_.canRedo());
        update_->setEnabled(studio_.canEdit() && !studio_.selectedChannel());
    });

    auto* undoRow = new QHBoxLayout;
    undoRow->setSpacing(6);
    undoRow->addWidget(undo_);
    undoRow->addWidget(redo_);
    undoRow->addStretch(1);

    if (compact) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(16);
        row->setAlignment(Qt::AlignTop);
        const QFont heading = systemFont(10, QFont::Bold);

        auto* first = new QVBoxLayout;
        first->setSpacing(8);
        first->addWidget(text(QStringLiteral("SECTION"), muted(), heading));
        first->addWidget(name_);
        first->addLayout(undoRow);
        first->addStretch(1);

        auto* second = new QVBoxLayout;
        second->setSpacing(8);
        second->addWidget(text(QStringLiteral("LEVEL & FADES"), muted(), heading));
        auto* gainRow = new QHBoxLayout;
        QLabel* gainLabel = text(QStringLiteral("Gain"));
        defined(gainLabel, "Gain");
        gainRow->addWidget(gainLabel);
        gainRow->addWidget(gain_, 1);
        gainRow->addWidget(gainText_);
        second->addLayout(gainRow);
        auto* fades = new QHBoxLayout;
        fades->setSpacing(4);
        fades->addWidget(text(QStringLiteral("In · seconds"), muted(), systemFont(10)));
        fades->addWidget(fadeIn_, 1);
        fades->addWidget(text(QStringLiteral("Out · seconds"), muted(), systemFont(10)));
        fades->addWidget(fadeOut_, 1);
        second->addLayout(fades);
        second->addStretch(1);

        auto* thirdBox = new QWidget(body);
        thirdBox->setFixedWidth(190);
        auto* third = new QVBoxLayout(thirdBox);
        third->setContentsMargins(0, 0, 0, 0);
        third->setSpacing(8);
        QLabel* note = text(QStringLiteral("Source audio stays intact. Gain and fades remain editable."),
                            muted(), textFont(TextStyle::caption));
        note->setWordWrap(true);
        third->addWidget(note);
        third->addWidget(update_, 0, Qt::AlignLeft);
        third->addStretch(1);

        row->addLayout(first, 1);
        row->addWidget(divider(body));
        row->addLayout(second, 1);
        row->addWidget(divider(body));
        row->addWidget(thirdBox);
        return body;
    }

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addLayout(undoRow);
    QLabel* title = text(QStringLiteral("Section settings"), textColor(), textFont(TextStyle::headline));
    defined(title, "Section settings");
    column->addWidget(title);
    column->addWidget(name_);
    auto* gainRow = new QHBoxLayout;
    QLabel* gainLabel = text(QStringLiteral("Gain"));
    defined(gainLabel, "Gain");
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(gain_, 1);
    gainRow->addWidget(gainText_);
    column->addLayout(gainRow);
    // The two fade rows share one label column, so their fields start at the same x.
    auto* fades = new QGridLayout;
    fades->setVerticalSpacing(column->spacing());
    fades->setColumnStretch(1, 1);
    auto fadeRow = [&](int row, const QString& title, const char* term, NumberField* field) {
        QLabel* label = text(title);
        defined(label, term);
        fades->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        fades->addWidget(field, row, 1);
    };
    fadeRow(0, QStringLiteral("Fade in (seconds)"), "Fade in (seconds)", fadeIn_);
    fadeRow(1, QStringLiteral("Fade out (seconds)"), "Fade out (seconds)", fadeOut_);
    column->addLayout(fades);
    QLabel* note =
        text(QStringLiteral("Source audio stays intact. Trims, gain and fades remain editable until you "
                            "apply other audio processing."),
             muted(), textFont(TextStyle::caption));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addWidget(update_, 0, Qt::AlignLeft);
    column->addStretch(1);
    return body;
}

} // namespace tq

#include "moc_SectionSettings.cpp"
