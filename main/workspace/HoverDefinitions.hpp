#pragma once
// HoverDefinitions: the one switch of the hover explanations, stored under
// "Tonquill.ShowDefinitions" (on unless a boolean false is stored). Every assignment is written
// through. One shared instance over the application's settings. Main thread only.
#include <QObject>

class QSettings;

namespace tq {

class HoverDefinitions : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* key = "Tonquill.ShowDefinitions";

    explicit HoverDefinitions(QSettings* settings, QObject* parent = nullptr);
    static HoverDefinitions& shared();

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

  signals:
    void enabledChanged(bool enabled);

  private:
    QSettings* settings_;
    bool enabled_ = true;
};

} // namespace tq
