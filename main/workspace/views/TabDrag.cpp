#include "main/workspace/views/TabDrag.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace tq::TabDrag {

QString privateType() {
    static const QString type =
        QStringLiteral("application/x-brindlewick-tab-drag-%1").arg(QCoreApplication::applicationPid());
    return type;
}

QString fileText(const Uuid& id) {
    return QString::fromLatin1(filePrefix) + QString::fromStdString(id.text()).toUpper();
}

QString toolText(const QString& name) {
    return QString::fromLatin1(toolPrefix) + name;
}

QMimeData* item(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(privateType(), text.toUtf8());
    return data;
}

bool carries(const QMimeData* data, const QString& text) {
    return data && data->hasFormat(privateType()) && data->data(privateType()) == text.toUtf8();
}

namespace {

void run(QWidget* source, const QString& text) {
    auto* drag = new QDrag(source);
    drag->setMimeData(item(text));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace

void dragFileTab(QWidget* source, Studio& studio, TabDragState& state, const Uuid& id) {
    if (studio.busy()) return;
    state.file = id;
    run(source, fileText(id));
    state.file.reset();
}

void dragToolTab(QWidget* source, TabDragState& state, const QString& name) {
    state.tool = name;
    run(source, toolText(name));
    state.tool.reset();
}

} // namespace tq::TabDrag

namespace tq {

bool FileTabDrop::validateDrop(const QMimeData* data) const {
    return state.file && !studio.busy() && TabDrag::carries(data, TabDrag::fileText(*state.file));
}

void FileTabDrop::dropEntered() {
    if (state.file && *state.file != target) studio.moveFileTab(*state.file, target);
}

bool FileTabDrop::performDrop() {
    state.file.reset();
    return true;
}

bool ToolTabDrop::validateDrop(const QMimeData* data) const {
    return state.tool && TabDrag::carries(data, TabDrag::toolText(*state.tool));
}

void ToolTabDrop::dropEntered() {
    if (!state.tool || *state.tool == target) return;
    const std::string dragged = state.tool->toStdString();
    const std::string onto = target.toStdString();
    preferences.update([&](WorkspaceLayout& layout) { layout.moveTab(dragged, onto); });
}

bool ToolTabDrop::performDrop() {
    state.tool.reset();
    return true;
}

} // namespace tq
