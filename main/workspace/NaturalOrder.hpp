#pragma once
// The natural order of names in lists the user reads (devices, files, commands, plug-ins): the
// locale's collator, case-insensitive with runs of digits compared by value ("Output 2" before
// "Output 10"), and for locales whose collator cannot compare numbers (the C locale) a plain
// comparison that does the same: digit runs by value, everything else case-folded.
// A NaturalOrder is made for the default locale of the moment; use one object per sort.
#include <QCollator>
#include <QString>

namespace tq {

class NaturalOrder {
  public:
    NaturalOrder();
    // Negative, zero or positive.
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // The digit-run comparison alone.
    static int digitRunCompare(const QString& a, const QString& b);

  private:
    QCollator collator_;
    bool numeric_ = false;
};

// One shared order for callers that compare one pair at a time; made on first use.
bool naturalBefore(const QString& a, const QString& b);

} // namespace tq
