#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <utility>
#include <vector>

namespace korvala {

class SqliteStatement;

// Rows walked in an index's order whose equal keys must come in table (rowid) order, as a
// walk of a narrower index on those keys gives them: the wider index orders its ties by
// whatever columns it holds next. Fed each row as it is stepped, then applied to what was
// built from the rows, one item per row.
class SqliteTieOrder {
public:
    SqliteTieOrder(std::initializer_list<int> keyColumns, int rowidColumn);

    void add(const SqliteStatement& row);

    template <class Item>
    void apply(std::vector<Item>& items) const {
        if (items.size() != rowids_.size()) return;
        std::size_t begin = 0;
        while (begin < items.size()) {
            std::size_t end = begin + 1;
            while (end < items.size() && !starts_[end]) ++end;
            if (!std::is_sorted(rowids_.begin() + begin, rowids_.begin() + end)) reorder(items, begin, end);
            begin = end;
        }
    }

private:
    template <class Item>
    void reorder(std::vector<Item>& items, std::size_t begin, std::size_t end) const {
        std::vector<std::size_t> order(end - begin);
        std::iota(order.begin(), order.end(), begin);
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return rowids_[a] < rowids_[b]; });
        std::vector<Item> run;
        run.reserve(order.size());
        for (const std::size_t from : order) run.push_back(std::move(items[from]));
        std::move(run.begin(), run.end(), items.begin() + static_cast<std::ptrdiff_t>(begin));
    }

    struct Key {
        int type = 0;
        std::int64_t integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    std::vector<int> keyColumns_;
    int rowidColumn_;
    std::vector<Key> last_;
    std::vector<std::int64_t> rowids_;
    std::vector<bool> starts_;
};

}  // namespace korvala
