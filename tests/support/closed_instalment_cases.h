#pragma once
// Rows the due figures must leave out whatever case their status is written in, one plan of
// one overdue instalment each, for both engines' repositories.

namespace korvala::testing {

struct ClosedInstalmentCase {
    const char* what;
    const char* customer;
    const char* change;  // ? is the plan's id, or the customer's for a customer row
    bool isDue;
    bool changesCustomer = false;
};

// "c2" is a second customer the fixture adds.
inline constexpr ClosedInstalmentCase kClosedInstalmentCases[] = {
    {"open", "c1", nullptr, true},
    {"pending in capitals", "c1", "UPDATE customer_installments SET status = 'PENDING' WHERE plan_id = ?", true},
    {"paid in capitals", "c1", "UPDATE customer_installments SET status = 'PAID' WHERE plan_id = ?", false},
    {"cancelled instalment", "c1", "UPDATE customer_installments SET status = 'Cancelled' WHERE plan_id = ?", false},
    {"deleted instalment", "c1", "UPDATE customer_installments SET is_deleted = 1 WHERE plan_id = ?", false},
    {"cancelled plan in capitals", "c1", "UPDATE customer_installment_plans SET status = 'CANCELLED' WHERE id = ?", false},
    {"deleted plan", "c1", "UPDATE customer_installment_plans SET is_deleted = 1 WHERE id = ?", false},
    {"deleted customer", "c2", "UPDATE customers SET is_deleted = 1 WHERE id = ?", false, true},
};

}  // namespace korvala::testing
