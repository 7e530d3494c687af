#pragma once
// DecimalField: a rounded field showing one number of a model with a fixed count of decimals in the
// user's locale. It commits on Return or when it loses focus; text that does not parse or is not
// finite changes nothing, and after every commit the field shows the model's value again. The
// model's value is not clamped here. Main thread only.
#include <QLineEdit>

#include <functional>

namespace tq {

class DecimalField : public QLineEdit {
    Q_OBJECT
  public:
    DecimalField(int decimals, std::function<double()> read, std::function<void(double)> write,
                 QWidget* parent = nullptr);
    // The model's value, unless the user is typing.
    void refresh();
    void commit();
    // The text of `value` with `decimals` decimals in the current locale.
    static QString format(double value, int decimals);

  private:
    int decimals_;
    std::function<double()> read_;
    std::function<void(double)> write_;
};

} // namespace tq
