/*
 * Builds the CREATE INDEX statement for an index looked up by name in two constant tables, one for
 * plain and one for unique indexes. It only returns SQL text; running it is left to the caller.
 * The table an entry sits in decides whether the statement says UNIQUE, so moving an entry changes
 * the constraint and not just the speed.
 */
#include "infrastructure/database/schema/legacy_table_sql.h"

#include <cstring>

#include "platform/errors.h"

namespace korvala::legacy_sql {
namespace {

// Both strings go into the SQL as they stand, without quoting, so they must be valid SQL
// fragments.
struct IndexDefinition {
    const char* name;
    const char* body;  // everything after "ON "
};

// Indexes of the trading, settings, sync and log tables (the auxiliary tables keep theirs
// beside their own statements).
constexpr IndexDefinition kIndexes[] = {
    {"idx_customers_status", "customers (status)"},
    {"idx_customers_name", "customers (name)"},
    {"idx_customers_active_lookup", "customers (is_deleted, is_active)"},
    {"idx_ft_logical", "financial_transactions (logical_clock, device_id)"},
    {"idx_financial_transactions_customer", "financial_transactions (customer_id)"},
    {"idx_ft_created", "financial_transactions (created_at)"},
    {"idx_ft_reference", "financial_transactions (reference_id)"},
    {"idx_products_category", "products (category)"},
    {"idx_products_name", "products (name)"},
    {"idx_products_active_lookup", "products (is_deleted, is_active, category)"},
    {"idx_sales_customer", "sales (customer_id)"},
    {"idx_sales_status", "sales (status)"},
    {"idx_sales_created", "sales (created_at)"},
    {"idx_sales_synced", "sales (is_synced)"},
    {"idx_sale_items_sale", "sale_items (sale_id)"},
    {"idx_sale_items_product", "sale_items (product_id)"},
    {"idx_refund_items_sale_item", "refund_items (sale_item_id)"},
    {"idx_orders_customer", "orders (customer_id)"},
    {"idx_orders_status", "orders (status)"},
    {"idx_orders_created", "orders (created_at)"},
    {"idx_orders_active_lookup", "orders (is_deleted, status, created_at)"},
    {"idx_order_items_order", "order_items (order_id)"},
    {"idx_order_items_product", "order_items (product_id)"},
    {"idx_order_items_composite", "order_items (order_id, product_id)"},
    {"idx_cash_expenses_date", "cash_expenses (created_at, is_deleted)"},
    {"idx_audit_logs_created", "audit_logs (created_at)"},
    {"idx_audit_logs_action", "audit_logs (action)"},
    {"idx_audit_events_timestamp", "audit_events (timestamp)"},
    {"idx_audit_events_type", "audit_events (event_type)"},
    {"idx_sync_outbox_v4_state", "sync_outbox_v4 (state, id)"},
    {"idx_sync_outbox_v4_entity", "sync_outbox_v4 (entity_type, entity_id, state)"},
    {"idx_failed_push_resolved", "failed_push_log (resolved)"},
    {"idx_failed_push_next_retry", "failed_push_log (next_retry_at)"},
    {"idx_sync_state_session", "sync_state_log (session_id)"},
    {"idx_sync_state_occurred", "sync_state_log (occurred_at)"},
    {"idx_sms_logs_status", "sms_logs (status)"},
    {"idx_sms_logs_created", "sms_logs (created_at)"},
    {"idx_print_queue_status", "print_queue (status)"},
    {"idx_print_queue_created", "print_queue (created_at)"},
};

// Unique indexes declared besides the columns' own UNIQUE, and the partial one on users.
constexpr IndexDefinition kUniqueIndexes[] = {
    {"idx_sales_idempotency", "sales (idempotency_key)"},
    {"idx_orders_order_number", "orders (order_number)"},
    {"idx_users_username", "users (business_code, username) WHERE username IS NOT NULL"},
};

}  // namespace

// Searches the plain indexes first, then the unique ones, so a name present in both would yield
// the plain form. IF NOT EXISTS looks at the name alone: a file that already has an index of that
// name keeps its old definition when a body here is edited, so a changed definition needs a new
// name or a drop first.
QString indexSql(const char* name) {
    for (const auto& index : kIndexes) {
        // The match is exact and case-sensitive, and name must not be null.
        if (std::strcmp(index.name, name) == 0) {
            // For idx_sale_items_sale this gives "CREATE INDEX IF NOT EXISTS idx_sale_items_sale
            // ON sale_items (sale_id)".
            return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                .arg(QLatin1String(index.name), QLatin1String(index.body));
        }
    }
    for (const auto& index : kUniqueIndexes) {
        if (std::strcmp(index.name, name) == 0) {
            // Creating a unique index fails if the table already holds duplicate keys. SQLite
            // treats NULLs as distinct, so several sales may have a NULL idempotency_key. The
            // WHERE in the idx_users_username body is carried along and leaves users without a
            // username out of the index.
            return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2")
                .arg(QLatin1String(index.name), QLatin1String(index.body));
        }
    }
    // An unknown name throws instead of returning empty SQL, so a misspelt name shows up at the
    // call with the name in the error text.
    throw StateError(QStringLiteral("unknown_index:%1").arg(QLatin1String(name)));
}

}  // namespace korvala::legacy_sql
