#pragma once
// LocalSettingsHistory: a small undo history of setting changes that belongs to one model rather
// than to a document (at most 200 steps). It owns a tracker wired back to itself; the owner
// registers watches of its own properties through that tracker. Main thread only.
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/history/ParameterGroup.hpp"
#include "main/history/ParameterTracker.hpp"
#endif

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tq {

class LocalSettingsHistory : public QObject {
    Q_OBJECT
  public:
    static constexpr size_t limit = 200;

    explicit LocalSettingsHistory(QObject* parent = nullptr);

    const std::vector<std::shared_ptr<ParameterGroup>>& past() const { return past_; }
    const std::vector<std::shared_ptr<ParameterGroup>>& future() const { return future_; }
    ParameterTracker& tracker() { return *tracker_; }

    // Whether recording, undo and redo are allowed now; the owner may replace it.
    std::function<bool()> allowed = [] { return true; };

    // Takes a newly opened step: a new step discards everything that was undone.
    void adopt(std::shared_ptr<ParameterGroup> group);
    void undo();
    void redo();

  signals:
    void pastChanged();
    void futureChanged();

  private:
    std::vector<std::shared_ptr<ParameterGroup>> past_;
    std::vector<std::shared_ptr<ParameterGroup>> future_;
    ParameterTracker* tracker_;
};

} // namespace tq
