#pragma once

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/sales_controller.h"

namespace korvala {

class BoolStateNotifier;
class ISaleRepository;

// The search and filters of the sales history. They outlive each rebuild of the list (after a
// sale, a return or a sync), so they live beside the controller, not in it.
struct SalesHistoryFilters {
    std::optional<QString> searchQuery;
    std::optional<QString> paymentMethodFilter;
    std::optional<QString> statusFilter;
};

// Past sales newest first, 25 a page. Fetches are synchronous, so a next page never overlaps a
// reload; the busy flag still keeps a second next page out while one runs (a listener of the
// flag may ask again). Main thread only.
class SalesHistoryController : public StateNotifier<SalesListValue> {
public:
    static constexpr int pageSize = 25;

    // The filters and the loading-more flag are shared with their providers.
    SalesHistoryController(std::shared_ptr<ISaleRepository> repository, std::shared_ptr<SalesHistoryFilters> filters,
                           std::shared_ptr<BoolStateNotifier> loadingMore);

    void build();
    void refresh();
    // An empty text clears the search; no trimming.
    void applySearch(const std::optional<QString>& query);
    void applyFilters(const std::optional<QString>& paymentMethod, const std::optional<QString>& status);
    void resetFilters();
    void loadNextPage();

    int offset() const { return offset_; }
    bool hasMore() const { return hasMore_; }
    const SalesHistoryFilters& filters() const { return *filters_; }

private:
    std::vector<SaleEntity> fetch(int offset) const;
    void rememberShown(const std::vector<SaleEntity>& rows);
    void showFirstPage(std::vector<SaleEntity> rows);
    void setLoadingMore(bool isLoadingMore);

    const std::shared_ptr<ISaleRepository> repository_;
    const std::shared_ptr<SalesHistoryFilters> filters_;
    const std::shared_ptr<BoolStateNotifier> loadingMore_;
    int offset_ = 0;
    bool hasMore_ = true;
    bool isLoadingMore_ = false;
    // The ids of the listed rows, so a next page is checked against them without reading them all.
    QSet<QString> shownIds_;
};

}  // namespace korvala
