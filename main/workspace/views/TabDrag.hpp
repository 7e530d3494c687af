#pragma once
// Tab dragging in the two tab strips (document tabs and the dock's tool tabs). A drag records the
// dragged tab in the strip's TabDragState and offers plain text naming it ("brindlewick-file-tab:"
// + the document's uppercase UUID, "brindlewick-tool-tab:" + the tab name) together with the same
// text under a MIME type private to this process. A tab accepts a drag only while its strip has a
// record and the drag carries the private item naming that record, so text dragged from another
// program or window never reorders tabs. Entering another tab moves the dragged tab there at once;
// the drop only ends the drag. The record is cleared when the drag ends, wherever it ended.
// Main thread only.
#include "main/audio/clip/Uuid.hpp"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QObject>
#include <QString>

#include <optional>

class QMimeData;
class QWidget;

namespace tq {

class Studio;
class WorkspacePreferences;

// Owned by its strip (a QObject child, so it goes with the strip).
class TabDragState : public QObject {
  public:
    using QObject::QObject;

    std::optional<Uuid> file;
    std::optional<QString> tool;
};

namespace TabDrag {

inline constexpr const char* filePrefix = "brindlewick-file-tab:";
inline constexpr const char* toolPrefix = "brindlewick-tool-tab:";

// The MIME type only this process offers.
QString privateType();
QString fileText(const Uuid& id);
QString toolText(const QString& name);
// The drag item: the text as plain text and under the private type.
QMimeData* item(const QString& text);
// Whether `data` carries `text` under the private type.
bool carries(const QMimeData* data, const QString& text);

// Runs the drag of a document tab from `source` (nothing while the studio is busy); returns when
// the drag ended, with the record cleared.
void dragFileTab(QWidget* source, Studio& studio, TabDragState& state, const Uuid& id);
// Runs the drag of a dock tool tab from `source`; returns when the drag ended, with the record cleared.
void dragToolTab(QWidget* source, TabDragState& state, const QString& name);

} // namespace TabDrag

// The drop target of one document tab.
struct FileTabDrop {
    Uuid target;
    Studio& studio;
    TabDragState& state;

    bool validateDrop(const QMimeData* data) const;
    void dropEntered();
    bool performDrop();
};

// The drop target of one dock tool tab; moves go through the preferences, which store the order.
struct ToolTabDrop {
    QString target;
    TabDragState& state;
    WorkspacePreferences& preferences;

    bool validateDrop(const QMimeData* data) const;
    void dropEntered();
    bool performDrop();
};

// The drag handlers of a tab that takes the other tabs of its strip (`Drop` is FileTabDrop or
// ToolTabDrop): a validated drag is accepted as a move, anything else ignored.
template <class Drop> void enterTabDrop(Drop drop, QDragEnterEvent* event) {
    if (!drop.validateDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    drop.dropEntered();
}

template <class Drop> void moveOverTabDrop(Drop drop, QDragMoveEvent* event) {
    if (!drop.validateDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

template <class Drop> void dropTab(Drop drop, QDropEvent* event) {
    if (!drop.validateDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    drop.performDrop();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace tq
