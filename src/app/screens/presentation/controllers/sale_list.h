#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "domain/repositories/sale_entity.h"

namespace korvala {

// One page of a SaleList and the count of sales up to its end.
struct SaleListPage {
    std::shared_ptr<const std::vector<SaleEntity>> sales;
    std::size_t end = 0;
};

// Listed sales as a chain of shared, immutable pages. Copying the list, or adding a page to
// it, copies no sale, so a long history grows by what it reads, and a listener's list never
// changes under it. Equal when the sales are equal, page boundaries aside.
class SaleList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SaleEntity;
        using difference_type = std::ptrdiff_t;
        using pointer = const SaleEntity*;
        using reference = const SaleEntity&;

        Iterator() = default;
        reference operator*() const { return (*(*pages_)[page_].sales)[row_]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return page_ == other.page_ && row_ == other.row_; }

    private:
        friend class SaleList;
        Iterator(const std::vector<SaleListPage>* pages, std::size_t page) : pages_(pages), page_(page) {}
        const std::vector<SaleListPage>* pages_ = nullptr;
        std::size_t page_ = 0;
        std::size_t row_ = 0;
    };

    SaleList() = default;
    // Implicit: a list read in one go is a list of one page.
    SaleList(std::vector<SaleEntity> sales);  // NOLINT(google-explicit-constructor)

    // This list with `page` after its last sale; this one is left as it is.
    [[nodiscard]] SaleList withPage(std::vector<SaleEntity> page) const;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const SaleEntity& operator[](std::size_t index) const;
    // Throws std::out_of_range past the end.
    const SaleEntity& at(std::size_t index) const;
    const SaleEntity& front() const { return (*this)[0]; }
    const SaleEntity& back() const { return (*this)[size() - 1]; }
    Iterator begin() const;
    Iterator end() const;
    // How many leading sales both lists hold in the very same pages: those are unchanged.
    std::size_t sharedPrefix(const SaleList& other) const;

    bool operator==(const SaleList& other) const;

private:
    std::shared_ptr<const std::vector<SaleListPage>> pages_;
};

}  // namespace korvala
