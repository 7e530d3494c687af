#pragma once
// LoudnessPresetSelection: which delivery preset button the user pressed last ("custom" for
// none). It does not decide what is active: a view treats a preset as active only while its
// settings still match the studio's. Lives as long as the view that owns it. Main thread.
#include <QObject>
#include <QString>

namespace tq {

class LoudnessPresetSelection : public QObject {
    Q_OBJECT
  public:
    explicit LoudnessPresetSelection(QObject* parent = nullptr) : QObject(parent) {}

    const QString& id() const { return id_; }
    void setId(const QString& value) {
        if (value == id_) return;
        id_ = value;
        emit idChanged();
    }

  signals:
    void idChanged();

  private:
    QString id_ = QStringLiteral("custom");
};

} // namespace tq
