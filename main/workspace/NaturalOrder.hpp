#pragma once
// The natural order of names in lists the user reads (devices, files, commands, plug-ins): the
// locale's collator, case-insensitive with runs of digits compared by value ("Output 2" before
// "Output 10"), and for locales whose collator cannot compare numbers (the C locale) a plain
// comparison that does the same: digit runs by value, everything else case-folded.
// A NaturalOrder is made for the default locale of the moment; use one object per sort.
#include <QCollator>
#include <QString>

#include <algorithm>
#include <vector>

namespace tq {

class NaturalOrder {
  public:
    NaturalOrder();
    // Negative, zero or positive.
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // Sorts `count` names (given by index) stably in this order; collation keys are made once per
    // name, so a long list is sorted at a fraction of the cost of pairwise comparisons.
    template <class NameAt> std::vector<std::size_t> sortedIndices(std::size_t count, NameAt nameAt) const {
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        if (!numeric_) {
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return digitRunCompare(nameAt(a), nameAt(b)) < 0;
            });
            return order;
        }
        std::vector<QCollatorSortKey> keys;
        keys.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back(collator_.sortKey(nameAt(i)));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
        return order;
    }

    // The digit-run comparison alone.
    static int digitRunCompare(const QString& a, const QString& b);

  private:
    QCollator collator_;
    bool numeric_ = false;
};

// One shared order for callers that compare one pair at a time; made on first use.
bool naturalBefore(const QString& a, const QString& b);

} // namespace tq
