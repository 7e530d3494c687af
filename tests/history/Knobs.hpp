#pragma once
// A small observable model whose settings the history tests watch.
#include <QObject>
#include <QString>

#include <vector>

class Knobs : public QObject {
    Q_OBJECT
  public:
    double a() const { return a_; }
    double b() const { return b_; }
    const std::vector<double>& bands() const { return bands_; }
    void setA(double value) { set(a_, value, &Knobs::aChanged); }
    void setB(double value) { set(b_, value, &Knobs::bChanged); }
    void setBands(const std::vector<double>& value) { set(bands_, value, &Knobs::bandsChanged); }

  signals:
    void aChanged();
    void bChanged();
    void bandsChanged();

  private:
    template <class T> void set(T& field, const T& value, void (Knobs::*signal)()) {
        if (field == value) return;
        field = value;
        emit(this->*signal)();
    }
    double a_ = 0;
    double b_ = 0;
    std::vector<double> bands_{0, 0, 0};
};
