#pragma once

#include "live/VSTHost/EditorServices.hpp"

#include <QString>
#include <QWidget>

namespace tq::vst {

// The own window of a live VST3 editor: a top-level widget whose native child is the parent
// of the plug-in's X11 view. Its content rectangle is kept in QSettings under the geometry key
// whenever it opens, moves, resizes or closes, and restored the next time (size only for a
// resizable editor; a rectangle on no current screen opens centred). Main thread only.
class LiveEditorWindow : public QWidget {
    Q_OBJECT

  public:
    LiveEditorWindow(const QString& title, int width, int height, bool resizable, const QString& geometryKey,
                     const TqEditorWindowEvents* events);

    unsigned long contentId();
    void setContentSize(int width, int height);
    // Restores the saved rectangle, shows, raises and saves.
    void place();
    // Saves the frame, silences the events, hides and deletes the window later.
    void dispose();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void saveFrame();
    void centre();

    QWidget* content_;
    bool resizable_;
    QString geometryKey_;
    const TqEditorWindowEvents* events_;
    bool placed_ = false;
    bool constraining_ = false;
};

} // namespace tq::vst
