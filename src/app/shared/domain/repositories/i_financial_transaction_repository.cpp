/*
 * Pages a customer's ledger in memory and cuts stretches of it at a change of time. The stretch
 * reader calls the virtual getCustomerPage, perhaps several times, so it relies on pages that
 * continue one another in one fixed order.
 */
#include "domain/repositories/i_financial_transaction_repository.h"

#include <algorithm>

#include "domain/utils/ledger_open_debt.h"

namespace korvala {

std::vector<FinancialTransactionEntity> IFinancialTransactionRepository::getCustomerPage(const QString& customerId,
                                                                                         int offset, int limit) {
    std::vector<FinancialTransactionEntity> rows = getByCustomerId(customerId);
    // Each page sorts afresh; stability keeps ties in place, so pages of an unchanged ledger
    // neither repeat nor skip rows.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    // An offset past the end gives an empty page; a negative one counts as 0.
    const auto from = std::min<std::size_t>(std::size_t(std::max(offset, 0)), rows.size());
    const auto to = std::min<std::size_t>(from + std::size_t(std::max(limit, 0)), rows.size());
    return {std::make_move_iterator(rows.begin() + std::ptrdiff_t(from)), std::make_move_iterator(rows.begin() + std::ptrdiff_t(to))};
}

MoneyCents IFinancialTransactionRepository::getCustomerUnsettledDebt(const QString& customerId) {
    return ledger_open_debt::unsettledOf(getByCustomerId(customerId));
}

CustomerLedgerStretch readCustomerLedgerStretch(IFinancialTransactionRepository& repository, const QString& customerId,
                                                int offset, int limit) {
    const std::size_t wanted = std::size_t(std::max(limit, 1));
    // One row beyond what is asked shows whether the cut parts one moment's rows.
    std::vector<FinancialTransactionEntity> rows = repository.getCustomerPage(customerId, offset, int(wanted) + 1);
    if (rows.size() <= wanted) return {std::move(rows), false};
    const Timestamp moment = rows[wanted - 1].createdAt;
    // With limit 2 and times 9, 8, 8, 7, the first read gives 9, 8, 8; the next brings 7, which
    // ends the stretch at three rows with older ones left.
    for (std::size_t next = wanted;; ++next) {
        if (next == rows.size()) {
            std::vector<FinancialTransactionEntity> more = repository.getCustomerPage(customerId, offset + int(next), int(wanted));
            // The ledger ended within this moment, so nothing older remains.
            if (more.empty()) return {std::move(rows), false};
            rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        if (rows[next].createdAt != moment) {
            rows.resize(next);
            return {std::move(rows), true};
        }
    }
}

}  // namespace korvala
