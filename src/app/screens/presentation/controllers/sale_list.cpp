/*
 * Holds sales in shared pages whose running `end` counts turn a flat index into a page and a row.
 * A null pages_ stands for the empty list, and no empty page is ever stored, which both the
 * iterator and operator[] rely on. Growing the list builds a new page vector around the same
 * sales, so lists grown from one another can be compared by page pointer.
 */
#include "presentation/controllers/sale_list.h"

#include <algorithm>
#include <stdexcept>

namespace korvala {

// Pages are never empty, so an iterator inside the list always points at a sale.
SaleList::Iterator& SaleList::Iterator::operator++() {
    // Stepping off the last row of the last page leaves page_ at the page count and row_ at 0,
    // exactly what end() builds. The iterator holds a raw pointer, so a list sharing these pages
    // must outlive it.
    if (++row_ == (*pages_)[page_].sales->size()) {
        ++page_;
        row_ = 0;
    }
    return *this;
}

SaleList::SaleList(std::vector<SaleEntity> sales) {
    if (sales.empty()) return;
    // Counted before std::move empties the vector.
    const std::size_t count = sales.size();
    pages_ = std::make_shared<const std::vector<SaleListPage>>(
        std::vector<SaleListPage>{{std::make_shared<const std::vector<SaleEntity>>(std::move(sales)), count}});
}

SaleList SaleList::withPage(std::vector<SaleEntity> page) const {
    if (page.empty()) return *this;
    std::vector<SaleListPage> pages = pages_ ? *pages_ : std::vector<SaleListPage>{};
    const std::size_t end = size() + page.size();
    pages.push_back({std::make_shared<const std::vector<SaleEntity>>(std::move(page)), end});
    SaleList longer;
    longer.pages_ = std::make_shared<const std::vector<SaleListPage>>(std::move(pages));
    return longer;
}

std::size_t SaleList::size() const { return pages_ ? pages_->back().end : 0; }

const SaleEntity& SaleList::operator[](std::size_t index) const {
    // Finds the first page whose end lies beyond the index. With ends 50 and 70, index 50 skips
    // the first page and reads row 0 of the second. The index must be below size(); an empty list
    // has no pages to search.
    const auto page = std::upper_bound(pages_->begin(), pages_->end(), index,
                                       [](std::size_t at, const SaleListPage& candidate) { return at < candidate.end; });
    const std::size_t start = page == pages_->begin() ? 0 : std::prev(page)->end;
    return (*page->sales)[index - start];
}

const SaleEntity& SaleList::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("SaleList::at");
    return (*this)[index];
}

SaleList::Iterator SaleList::begin() const { return pages_ ? Iterator(pages_.get(), 0) : Iterator(); }

SaleList::Iterator SaleList::end() const { return pages_ ? Iterator(pages_.get(), pages_->size()) : Iterator(); }

std::size_t SaleList::sharedPrefix(const SaleList& other) const {
    if (!pages_ || !other.pages_) return 0;
    std::size_t shared = 0;
    for (std::size_t page = 0; page < std::min(pages_->size(), other.pages_->size()); ++page) {
        // Compares page pointers, not sales, so equal sales loaded separately count as not shared.
        if ((*pages_)[page].sales != (*other.pages_)[page].sales) break;
        shared = (*pages_)[page].end;
    }
    return shared;
}

bool SaleList::operator==(const SaleList& other) const {
    if (pages_ == other.pages_) return true;
    // Sizes must match first, because std::equal reads `other` for as many sales as this list has.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

}  // namespace korvala
