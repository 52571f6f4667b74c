/*
 * Keeps the ledger rows read so far as one list, the head's newest page followed by older
 * stretches, and groups them by month with the head's unsettled sum.
 */
#include "presentation/controllers/customer_ledger_pages.h"

namespace korvala {

void CustomerLedgerPages::setHead(std::shared_ptr<const CustomerLedgerHead> head) {
    const int shown = head_ ? int(rows_.size()) : 0;
    // Read before head_ is replaced, as both values describe the old list.
    const bool wasWhole = head_ && !hasOlder_;
    head_ = std::move(head);
    rows_.clear();
    hasOlder_ = false;
    if (!head_) return;
    rows_ = head_->newest.rows;
    hasOlder_ = head_->newest.hasOlder;
    // With 120 rows shown and a new page of 50, the missing 70 are read in one call.
    if (hasOlder_ && shown > int(rows_.size())) readOlder(shown - int(rows_.size()));
    // A ledger read to its start stays whole: new rows pushed its oldest past the old depth.
    while (wasWhole && hasOlder_) readOlder(pageRows_);
}

bool CustomerLedgerPages::loadOlder() {
    if (!hasOlder_) return false;
    readOlder(pageRows_);
    return true;
}

void CustomerLedgerPages::readOlder(int limit) {
    CustomerLedgerStretch older = reader_ ? reader_(int(rows_.size()), limit) : CustomerLedgerStretch{};
    hasOlder_ = older.hasOlder;
    rows_.insert(rows_.end(), std::make_move_iterator(older.rows.begin()), std::make_move_iterator(older.rows.end()));
}

std::vector<customer_ledger::MonthGroup> CustomerLedgerPages::groups(double balance) const {
    if (!head_) return {};
    return customer_ledger::groupByMonth(rows_, balance, head_->unsettled);
}

}  // namespace korvala
