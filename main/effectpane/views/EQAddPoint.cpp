#include "main/effectpane/views/EQAddPoint.hpp"

#include "main/effectpane/views/EQGeometry.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace tq {

namespace {

QLabel* mutedLabelEQAddPoint(const QString& text, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, muted());
    label->setPalette(palette);
    return label;
}

} // namespace

EQAddPoint::EQAddPoint(Studio& studio, const Uuid& id, RackViewUpdates& updates, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    add_ = new QPushButton(QStringLiteral("Add point"), this);
    add_->setProperty("symbol", QStringLiteral("plus"));
    applyLook(add_, std::make_shared<FunctionButton>(accent()));
    add_->setAccessibleName(QStringLiteral("Add point"));
    connect(add_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->addEQPoint(id_);
        refresh();
    });
    row->addWidget(add_, 0, Qt::AlignVCenter);
    count_ = mutedLabelEQAddPoint(QString(), 10, this);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* legend = mutedLabelEQAddPoint(QStringLiteral("Colour: individual · White: combined"), 8, this);
    // In a narrow pane the legend takes two lines rather than being cut.
    legend->setWordWrap(true);
    legend->setMinimumWidth(
        int(std::ceil(
            QFontMetricsF(legend->font()).horizontalAdvance(QStringLiteral("Colour: individual ·")))) +
        2);
    legend->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    legend->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(legend, 1, Qt::AlignVCenter);
    connect(&updates, &RackViewUpdates::changed, this, &EQAddPoint::refresh);
    refresh();
}

void EQAddPoint::refresh() {
    const int count = studio_ ? EQGeometry::bandCount(EQGeometry::slotOrDefault(*studio_, id_)) : 8;
    add_->setEnabled(count <= 19);
    count_->setText(QString::asprintf("%lld", static_cast<long long>(count)) +
                    QStringLiteral(" / 20 points"));
}

} // namespace tq

#include "moc_EQAddPoint.cpp"
