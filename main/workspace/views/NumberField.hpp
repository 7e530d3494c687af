#pragma once
// NumberField: a rounded field for one decimal number of a model. It shows the model's value in
// the user's locale (its shortest form, or a fixed count of decimals) and commits typing only on
// Return or when it loses focus, so typing 120 never tries 1 and 12 on the way; text set otherwise
// (through assistive technology) commits at once. Text that does not parse, or is not
// finite, changes nothing; after every commit the field shows the model's value again, whether the
// model took the number or refused it. Main thread only.
#include <QLineEdit>

#include <functional>
#include <optional>

namespace tq {

class NumberField : public QLineEdit {
    Q_OBJECT
  public:
    // `read` gives the model's value, `write` hands it a committed number.
    NumberField(std::function<double()> read, std::function<void(double)> write, QWidget* parent = nullptr);

    // The number `text` reads in the current locale (the C form as well), if finite.
    static std::optional<double> parse(const QString& text);
    // The locale text of a value: its shortest form, or with `decimals` decimals when that is 0 or
    // more.
    static QString format(double value, int decimals = -1);

    // Shows the value with this many decimals from now on (-1, the default: the shortest form).
    void setDecimals(int decimals);

    // Shows the model's value unless the user is typing.
    void refresh();
    // Parses the text, writes it when it is a finite number, then shows the model's value.
    void commit();

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    std::function<double()> read_;
    std::function<void(double)> write_;
    int decimals_ = -1;
};

// The panel kit's look of text fields, pickers, sliders and group boxes (dark fill, hairline, accent),
// as one style sheet for a tool panel.
QString panelControlSheet();

} // namespace tq
