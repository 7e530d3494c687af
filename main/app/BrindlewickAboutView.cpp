#include "main/app/BrindlewickAboutView.hpp"

#include "main/app/BrindlewickProductMark.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/DefinitionsToggle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSysInfo>
#include <QVBoxLayout>

#ifndef BRINDLEWICK_VERSION
#define BRINDLEWICK_VERSION ""
#endif
#ifndef BRINDLEWICK_BUILD
#define BRINDLEWICK_BUILD ""
#endif

namespace tq {

namespace {

QLabel* text(const QString& content, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setFont(systemFont(size));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, lineColor());
    line->setPalette(palette);
    return line;
}

} // namespace

QString BrindlewickAboutView::builtVersion() {
    const QString version = QStringLiteral(BRINDLEWICK_VERSION);
    return version.isEmpty() ? QStringLiteral("Unknown") : version;
}

QString BrindlewickAboutView::builtBuild() {
    const QString build = QStringLiteral(BRINDLEWICK_BUILD);
    return build.isEmpty() ? QStringLiteral("Unknown") : build;
}

QString BrindlewickAboutView::versionLine(const QString& version, const QString& build,
                                          const QString& architecture) {
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("Unknown") : version) +
           QStringLiteral(" · Build ") + (build.isEmpty() ? QStringLiteral("Unknown") : build) +
           QStringLiteral(" · Linux · running ") + architecture;
}

BrindlewickAboutView::BrindlewickAboutView(std::function<void()> openManual, QWidget* parent)
    : BrindlewickAboutView(std::move(openManual), builtVersion(), builtBuild(), parent) {}

BrindlewickAboutView::BrindlewickAboutView(std::function<void()> openManual, const QString& version,
                                           const QString& build, QWidget* parent)
    : QWidget(parent), openManual_(std::move(openManual)) {
    setFixedWidth(windowWidth);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor());
    setPalette(colours);
    const QColor secondary = withOpacity(textColor(), 0.6);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    column->addWidget(new BrindlewickProductMark(64, this), 0, Qt::AlignLeft);
    versionLabel_ =
        text(versionLine(version, build, QSysInfo::currentCpuArchitecture()), 12, secondary, this);
    column->addWidget(versionLabel_);
    auto* description =
        text(QStringLiteral("A single-timeline workspace for editing, restoring, analysing and "
                            "mastering audio, with a live effects rack and hosted VST3 and LV2 "
                            "effects."),
             13, textColor(), this);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addWidget(divider(this));
    column->addWidget(new DefinitionsToggle(this), 0, Qt::AlignLeft);

    auto* manualRow = new QHBoxLayout();
    manualButton_ = new QPushButton(QStringLiteral("Help · User Manual"), this);
    manualButton_->setProperty("symbol", QStringLiteral("book.closed"));
    applyLook(manualButton_, std::make_shared<StudioButton>(false));
    definition(manualButton_,
               QStringLiteral("Open the bundled illustrated engineering and user manual in your PDF "
                              "reader."));
    connect(manualButton_, &QPushButton::clicked, this, [this] {
        if (openManual_) openManual_();
    });
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("?")), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, manualButton_, &QPushButton::click);
    manualRow->addWidget(manualButton_);
    manualRow->addStretch();
    column->addLayout(manualRow);
    column->addWidget(divider(this));

    auto* credits = new QHBoxLayout();
    auto* notices = new QVBoxLayout();
    notices->setSpacing(4);
    notices->addWidget(text(QString(), 10, secondary, this));
    notices->addWidget(
        text(QStringLiteral("Credits and component licences: User Manual."), 10, secondary, this));
    credits->addLayout(notices);
    credits->addStretch();
    column->addLayout(credits);
    column->addStretch();
}

void BrindlewickAboutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

} // namespace tq

#include "moc_BrindlewickAboutView.cpp"
