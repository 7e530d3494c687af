#pragma once
// CommandRefresh: one rebuild per pass of the event loop for the command views. Every signal that
// can change the catalogue (Studio's changes, its documents, the quick action model) asks for a
// rebuild; the first request of a pass posts one, the others join it. The play head is published
// apart from Studio's changes, so playback asks for nothing. Main thread only.
#include <QObject>

#include <functional>

namespace tq {

class QuickActionModel;
class Studio;

class CommandRefresh : public QObject {
    Q_OBJECT
  public:
    CommandRefresh(std::function<void()> rebuild, QObject* parent);
    // Rebuild on the studio's changes and documents and on every signal of the quick action model.
    void follow(Studio& studio, QuickActionModel& model);
    void request();
    bool pending() const { return pending_; }
    // Runs a pending rebuild now.
    void flush();

  private:
    std::function<void()> rebuild_;
    bool pending_ = false;
};

} // namespace tq
