/*
 * Holds SQLite CREATE TABLE text for customers, products, sales, refunds, orders and cash records
 * as constants; nothing runs here, so the statements take effect when a caller executes them. Line
 * tables point at their header row and at products, while sales, orders and financial transactions
 * may point at a customer. Several money columns are kept twice, as a REAL and as a `_minor`
 * integer, and the schema derives neither from the other. SQLite applies the REFERENCES clauses
 * only on a connection with foreign-key enforcement on, whereas CHECK, UNIQUE and NOT NULL hold
 * regardless of that setting.
 */
#include "infrastructure/database/schema/legacy_table_sql.h"

namespace korvala::legacy_sql {

// An insert that names `balance` but not `balance_minor` stores 0 in the latter, so both belong in
// one statement. The two credit limit columns may be null, which stays distinct from a limit of 0.
// Rows start with `is_synced` 1, so a writer that has something to send must set 0 itself.
const char* const kCreateCustomers = R"sql(
CREATE TABLE IF NOT EXISTS customers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  normalized_name TEXT,
  email TEXT,
  normalized_email TEXT,
  phone TEXT,
  address TEXT,
  tax_number TEXT,
  tax_office TEXT,
  balance REAL NOT NULL DEFAULT 0,
  balance_minor INTEGER NOT NULL DEFAULT 0,
  credit_limit REAL,
  credit_limit_minor INTEGER,
  status TEXT NOT NULL DEFAULT 'active',
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  deleted_by TEXT,
  is_synced INTEGER NOT NULL DEFAULT 1
))sql";

// `customer_id` may be null, but a value given there has to exist in customers when enforcement is
// on. `reference_id` has no REFERENCES clause, so SQLite accepts an id from anywhere, and `type`
// is free text that the table does not check.
const char* const kCreateFinancialTransactions = R"sql(
CREATE TABLE IF NOT EXISTS financial_transactions (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  customer_id TEXT REFERENCES customers(id),
  amount REAL NOT NULL,
  amount_minor INTEGER NOT NULL DEFAULT 0,
  paid_amount REAL NOT NULL DEFAULT 0,
  paid_amount_minor INTEGER NOT NULL DEFAULT 0,
  debt_amount REAL NOT NULL DEFAULT 0,
  debt_amount_minor INTEGER NOT NULL DEFAULT 0,
  reference_id TEXT,
  description TEXT,
  metadata TEXT,
  payment_method TEXT,
  created_at TEXT NOT NULL,
  logical_clock INTEGER NOT NULL DEFAULT 0,
  device_id TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  deleted_by TEXT,
  is_synced INTEGER NOT NULL DEFAULT 1
))sql";

// The TEXT id keeps leading zeros, so '1234567' and '01234567' are two different products; the
// catalogue merge depends on that. UNIQUE on `sku` lets many rows hold null, but two rows with an
// empty string would collide, so a product without a code needs null.
const char* const kCreateProducts = R"sql(
CREATE TABLE IF NOT EXISTS products (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT,
  price REAL NOT NULL,
  price_minor INTEGER NOT NULL DEFAULT 0,
  purchase_price REAL NOT NULL DEFAULT 0,
  purchase_price_minor INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL,
  min_stock INTEGER NOT NULL DEFAULT 5,
  brand TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT 'adet',
  shelf_code TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT 'Genel',
  sku TEXT UNIQUE,
  vat INTEGER,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  image_url TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  deleted_by TEXT,
  is_synced INTEGER NOT NULL DEFAULT 1,
  sale_type TEXT NOT NULL DEFAULT 'piece',
  minimum_weight_grams INTEGER NOT NULL DEFAULT 20,
  origin TEXT NOT NULL DEFAULT 'TÜRKİYE',
  track_stock INTEGER NOT NULL DEFAULT 1
))sql";

// A repeated non-null `idempotency_key` is rejected, which stops the same sale from being inserted
// twice; null keys do not collide. Unlike customers and products, a sale starts with `is_synced`
// 0.
const char* const kCreateSales = R"sql(
CREATE TABLE IF NOT EXISTS sales (
  id TEXT PRIMARY KEY,
  customer_id TEXT REFERENCES customers(id),
  receipt_no TEXT,
  total_amount REAL NOT NULL,
  total_amount_minor INTEGER NOT NULL DEFAULT 0,
  paid_amount REAL NOT NULL DEFAULT 0,
  paid_amount_minor INTEGER NOT NULL DEFAULT 0,
  payment_method TEXT,
  status TEXT NOT NULL DEFAULT 'completed',
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  idempotency_key TEXT UNIQUE,
  is_synced INTEGER NOT NULL DEFAULT 0,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  deleted_by TEXT,
  created_by TEXT,
  refunded_amount REAL NOT NULL DEFAULT 0,
  refunded_amount_minor INTEGER NOT NULL DEFAULT 0,
  fsm_state TEXT NOT NULL DEFAULT 'completed',
  discount_amount REAL NOT NULL DEFAULT 0.0,
  discount_amount_minor INTEGER NOT NULL DEFAULT 0
))sql";

// Deleting a sale takes its lines along, while a product still named by a line cannot be deleted,
// both under foreign-key enforcement. `product_name` is the line's own copy, so renaming the
// product leaves it unchanged.
const char* const kCreateSaleItems = R"sql(
CREATE TABLE IF NOT EXISTS sale_items (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
  product_id TEXT NOT NULL REFERENCES products(id),
  product_name TEXT,
  quantity REAL NOT NULL,
  unit_price REAL NOT NULL,
  unit_price_minor INTEGER NOT NULL DEFAULT 0,
  subtotal REAL NOT NULL,
  subtotal_minor INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))sql";

// RESTRICT blocks deleting a sale that has a refund, even though the sale's own lines would
// cascade. An amount of 0 or below fails the CHECK, so refunds are stored as positive numbers.
const char* const kCreateRefunds = R"sql(
CREATE TABLE IF NOT EXISTS refunds (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL REFERENCES sales(id) ON DELETE RESTRICT,
  amount REAL NOT NULL CHECK (amount > 0),
  refund_method TEXT NOT NULL,
  external_reference TEXT,
  reason TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'completed',
  created_at TEXT NOT NULL
))sql";

// The UNIQUE pair allows a sale line once per refund: two units returned together are one row with
// quantity 2, not two rows. A later refund may name the same line again, and nothing here limits
// the total across refunds.
const char* const kCreateRefundItems = R"sql(
CREATE TABLE IF NOT EXISTS refund_items (
  id TEXT PRIMARY KEY,
  refund_id TEXT NOT NULL REFERENCES refunds(id) ON DELETE RESTRICT,
  sale_item_id TEXT NOT NULL REFERENCES sale_items(id) ON DELETE RESTRICT,
  product_id TEXT NOT NULL REFERENCES products(id) ON DELETE RESTRICT,
  quantity INTEGER NOT NULL CHECK (quantity > 0),
  unit_refund_amount REAL NOT NULL,
  subtotal REAL NOT NULL,
  UNIQUE (refund_id, sale_item_id)
))sql";

// A soft-deleted order keeps its row and therefore its `order_number`, so that number cannot be
// given to another order.
const char* const kCreateOrders = R"sql(
CREATE TABLE IF NOT EXISTS orders (
  id TEXT PRIMARY KEY,
  order_number TEXT NOT NULL UNIQUE,
  customer_id TEXT REFERENCES customers(id),
  status TEXT NOT NULL DEFAULT 'created',
  total_amount REAL,
  order_date TEXT,
  expected_delivery_date TEXT,
  actual_delivery_date TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  deleted_by TEXT,
  created_by TEXT,
  is_synced INTEGER NOT NULL DEFAULT 0,
  discount_amount REAL NOT NULL DEFAULT 0.0
))sql";

const char* const kCreateOrderItems = R"sql(
CREATE TABLE IF NOT EXISTS order_items (
  id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  product_id TEXT NOT NULL REFERENCES products(id),
  product_name TEXT,
  quantity REAL NOT NULL,
  unit_price REAL NOT NULL,
  created_at TEXT NOT NULL
))sql";

// Holds at most one row: a second one either repeats id 1 and breaks the primary key or uses
// another id and breaks the CHECK. Creating the table inserts nothing, so the counter row has to
// be added separately.
const char* const kCreateOrderNumberSequence = R"sql(
CREATE TABLE IF NOT EXISTS order_number_sequence (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  next_value INTEGER NOT NULL CHECK (next_value > 0)
))sql";

const char* const kCreateCashExpenses = R"sql(
CREATE TABLE IF NOT EXISTS cash_expenses (
  id TEXT PRIMARY KEY,
  amount REAL NOT NULL,
  category TEXT NOT NULL DEFAULT 'genel',
  description TEXT NOT NULL,
  created_at TEXT NOT NULL,
  is_deleted INTEGER NOT NULL DEFAULT 0
))sql";

// One row per `date` text, so a recount on the same date must update the existing row.
// `difference` is an ordinary column, not a generated one: changing `counted_cash` from 480 to 500
// leaves it as it was until the writer sets it too.
const char* const kCreateCashCounts = R"sql(
CREATE TABLE IF NOT EXISTS cash_counts (
  id TEXT PRIMARY KEY,
  date TEXT NOT NULL UNIQUE,
  opening_balance REAL NOT NULL DEFAULT 0.0,
  counted_cash REAL NOT NULL DEFAULT 0.0,
  expected_cash REAL NOT NULL DEFAULT 0.0,
  difference REAL NOT NULL DEFAULT 0.0,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql";

}  // namespace korvala::legacy_sql
