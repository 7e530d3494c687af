#include "main/workspace/NaturalOrder.hpp"

namespace tq {

int NaturalOrder::digitRunCompare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c;
            i = ei, j = ej;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y) return x < y ? -1 : 1;
        ++i, ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

NaturalOrder::NaturalOrder() {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // Whether this locale's collator really compares numbers by value and letters at all.
    numeric_ = collator_.compare(QStringLiteral("Output 2"), QStringLiteral("Output 10")) < 0 &&
               collator_.compare(QStringLiteral("b"), QStringLiteral("a")) > 0;
}

int NaturalOrder::compare(const QString& a, const QString& b) const {
    return numeric_ ? collator_.compare(a, b) : digitRunCompare(a, b);
}

bool naturalBefore(const QString& a, const QString& b) {
    static const NaturalOrder order;
    return order(a, b);
}

} // namespace tq
