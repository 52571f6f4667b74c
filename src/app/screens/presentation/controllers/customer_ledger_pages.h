#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "presentation/controllers/customer_ledger_view.h"
#include "providers/customer_providers.h"

namespace korvala {

// The customer's ledger as far as the account has been scrolled: the provider's newest page,
// then older pages as they are asked for. Without widgets; main thread.
class CustomerLedgerPages {
public:
    // Rows after the first `offset`; may throw, and then nothing changes.
    using Reader = std::function<CustomerLedgerStretch(int offset, int limit)>;

    explicit CustomerLedgerPages(Reader reader, int pageRows = kCustomerLedgerPageRows)
        : reader_(std::move(reader)), pageRows_(pageRows) {}

    // A new head (a write, a refresh): as many rows as were shown are read again, or the whole
    // ledger when it was shown whole, so the list keeps its place.
    void setHead(std::shared_ptr<const CustomerLedgerHead> head);
    // One more page; false when nothing older is left.
    bool loadOlder();

    const std::vector<FinancialTransactionEntity>& rows() const { return rows_; }
    bool hasOlder() const { return hasOlder_; }
    const CustomerLedgerHead* head() const { return head_.get(); }
    std::vector<customer_ledger::MonthGroup> groups(double balance) const;

private:
    void readOlder(int limit);

    const Reader reader_;
    const int pageRows_;
    std::shared_ptr<const CustomerLedgerHead> head_;
    std::vector<FinancialTransactionEntity> rows_;
    bool hasOlder_ = false;
};

}  // namespace korvala
