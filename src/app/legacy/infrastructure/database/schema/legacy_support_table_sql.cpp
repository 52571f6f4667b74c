/*
 * Holds the SQLite CREATE text for settings, accounts, audit trails, synchronisation, messages,
 * printing and telemetry as constants for a caller to execute. None of these tables declares a
 * foreign key, so log and queue rows can outlive the sale, user or entity whose id they carry.
 * Tables with an AUTOINCREMENT id number their own rows, while those with a TEXT id expect the
 * writer to supply it. The one index here needs its table to exist first.
 */
#include "infrastructure/database/schema/legacy_table_sql.h"

namespace korvala::legacy_sql {

// An insert must give the business name, phone, address and `created_at`; the other NOT NULL
// columns have defaults. Nothing limits the table to one row, so a reader has to choose which row
// it means. `vat_categories` starts as an empty JSON list, so a parser gets valid text on a new
// row. The default receipt printer id is the same text as the default `device_id` in print_queue;
// changing only one of them would separate new jobs from the default printer.
const char* const kCreateSettings = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  business_name TEXT NOT NULL,
  business_phone TEXT NOT NULL,
  business_address TEXT NOT NULL,
  business_tax_id TEXT,
  business_logo TEXT,
  currency TEXT NOT NULL DEFAULT '₺',
  owner_name TEXT NOT NULL DEFAULT '',
  business_email TEXT,
  business_city TEXT NOT NULL DEFAULT '',
  business_district TEXT NOT NULL DEFAULT '',
  business_type TEXT NOT NULL DEFAULT '',
  printer_name TEXT,
  printer_ip TEXT,
  printer_port INTEGER NOT NULL DEFAULT 9100,
  paper_width INTEGER NOT NULL DEFAULT 80,
  print_receipt INTEGER NOT NULL DEFAULT 1,
  print_qr_code INTEGER NOT NULL DEFAULT 1,
  print_product_details INTEGER NOT NULL DEFAULT 1,
  print_barcode INTEGER NOT NULL DEFAULT 1,
  print_copies INTEGER NOT NULL DEFAULT 1,
  print_logo INTEGER NOT NULL DEFAULT 1,
  print_customer_balance INTEGER NOT NULL DEFAULT 1,
  receipt_font TEXT NOT NULL DEFAULT 'a',
  receipt_text_size TEXT NOT NULL DEFAULT 'normal',
  receipt_item_layout TEXT NOT NULL DEFAULT 'auto',
  receipt_footer_text TEXT NOT NULL DEFAULT 'Bizi tercih ettiğiniz için teşekkür ederiz!',
  receipt_feed_lines INTEGER NOT NULL DEFAULT 2,
  auto_cut_receipt INTEGER NOT NULL DEFAULT 1,
  open_cash_drawer INTEGER NOT NULL DEFAULT 1,
  vat_categories TEXT NOT NULL DEFAULT '[]',
  sms_enabled INTEGER NOT NULL DEFAULT 0,
  sms_provider TEXT,
  sms_api_key TEXT,
  sms_template TEXT,
  qr_enabled INTEGER NOT NULL DEFAULT 1,
  qr_format TEXT NOT NULL DEFAULT 'type|id|timestamp|customerId|amount|hash',
  debug_mode INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT,
  sound_notification_enabled INTEGER NOT NULL DEFAULT 0,
  sms_auto_debt_reminder_enabled INTEGER NOT NULL DEFAULT 0,
  sms_auto_debt_reminder_days INTEGER NOT NULL DEFAULT 15,
  sms_auto_debt_reminder_min_amount REAL NOT NULL DEFAULT 100.0,
  auto_debt_reminder_channel TEXT NOT NULL DEFAULT 'both',
  auto_debt_reminder_repeat_days INTEGER NOT NULL DEFAULT 7,
  auto_debt_reminder_last_run TEXT,
  auto_debt_reminder_start_minute INTEGER NOT NULL DEFAULT 600,
  auto_debt_reminder_end_minute INTEGER NOT NULL DEFAULT 1200,
  label_printer_enabled INTEGER NOT NULL DEFAULT 0,
  label_printer_name TEXT,
  label_printer_ip TEXT,
  label_printer_port INTEGER NOT NULL DEFAULT 9100,
  label_printer_copies INTEGER NOT NULL DEFAULT 1,
  label_printer_language TEXT NOT NULL DEFAULT 'tspl',
  label_width_mm INTEGER NOT NULL DEFAULT 50,
  label_height_mm INTEGER NOT NULL DEFAULT 30,
  label_gap_mm INTEGER NOT NULL DEFAULT 2,
  label_auto_detect_gap INTEGER NOT NULL DEFAULT 0,
  label_dpi INTEGER NOT NULL DEFAULT 203,
  admin_pin_code TEXT,
  sms_sim_subscription_id INTEGER,
  sms_sim_slot_index INTEGER,
  sms_monthly_limit INTEGER,
  sms_sent_this_month INTEGER NOT NULL DEFAULT 0,
  sms_limit_reset_month INTEGER,
  label_show_brand INTEGER NOT NULL DEFAULT 1,
  label_show_business_name INTEGER NOT NULL DEFAULT 1,
  label_show_barcode INTEGER NOT NULL DEFAULT 1,
  label_show_price INTEGER NOT NULL DEFAULT 1,
  label_show_vat INTEGER NOT NULL DEFAULT 1,
  label_font_size TEXT NOT NULL DEFAULT 'Orta',
  label_order_show_business_name INTEGER NOT NULL DEFAULT 1,
  label_order_show_customer_name INTEGER NOT NULL DEFAULT 1,
  label_order_show_order_no INTEGER NOT NULL DEFAULT 1,
  label_order_show_date INTEGER NOT NULL DEFAULT 1,
  label_order_show_total_amount INTEGER NOT NULL DEFAULT 1,
  label_order_show_items_count INTEGER NOT NULL DEFAULT 1,
  label_order_font_size TEXT NOT NULL DEFAULT 'Orta',
  active_receipt_printer_id TEXT NOT NULL DEFAULT 'receipt-printer-primary',
  active_label_printer_id TEXT NOT NULL DEFAULT 'label-printer-primary'
))sql";

// Several columns mirror ones in settings under other names, such as `name` beside
// `business_name`, but no constraint links the tables, so a change to one does not reach the
// other. `owner_name` must be supplied here, while settings defaults it to an empty string.
const char* const kCreateBusinessProfile = R"sql(
CREATE TABLE IF NOT EXISTS business_profile (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  owner_name TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL,
  email TEXT,
  tax_number TEXT,
  city TEXT NOT NULL DEFAULT '',
  district TEXT NOT NULL DEFAULT '',
  currency TEXT NOT NULL DEFAULT '₺',
  tax_included INTEGER NOT NULL DEFAULT 1,
  logo_path TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT
))sql";

// `email` is required and unique under SQLite's default case-sensitive comparison, so addresses
// differing only in case count as two. `username` has no such constraint. `failed_pin_attempts`
// starts at 0 and `locked_until` at null, so a new account begins with no lock recorded.
const char* const kCreateUsers = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  last_login TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  username TEXT,
  pin_hash TEXT,
  business_code TEXT,
  device_token_version INTEGER DEFAULT 1,
  failed_pin_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  permissions TEXT
))sql";

// The user's name is stored beside the id, so an entry stays readable after the user is renamed or
// removed.
const char* const kCreateAuditLogs = R"sql(
CREATE TABLE IF NOT EXISTS audit_logs (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  action TEXT NOT NULL,
  details TEXT NOT NULL,
  created_at TEXT NOT NULL
))sql";

// `record_hash` is mandatory while `previous_hash` may be null, which leaves room for a row with
// no predecessor. The hashes are plain text to SQLite: it neither computes nor compares them, so
// that work falls to the writer and reader.
const char* const kCreateAuditEvents = R"sql(
CREATE TABLE IF NOT EXISTS audit_events (
  id TEXT PRIMARY KEY,
  event_type TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT,
  user_id TEXT,
  user_name TEXT,
  old_value TEXT,
  new_value TEXT,
  timestamp TEXT NOT NULL,
  device_id TEXT,
  notes TEXT,
  previous_hash TEXT,
  record_hash TEXT NOT NULL
))sql";

// UNIQUE on `mutation_id` rejects queueing the same mutation twice. AUTOINCREMENT never reuses an
// id, so rows with generated ids sort in insertion order even after earlier ones are deleted.
// `state` has no default and must be given; the catalogue merge looks for the exact text
// 'PENDING', so a different spelling would escape its clean-up.
const char* const kCreateSyncOutboxV4 = R"sql(
CREATE TABLE IF NOT EXISTS sync_outbox_v4 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mutation_id TEXT NOT NULL UNIQUE,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload TEXT NOT NULL,
  base_revision INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))sql";

// One position per `key`: moving a cursor means updating or replacing its row, since a plain
// second insert with the same key fails.
const char* const kCreateSyncCursorV4 = R"sql(
CREATE TABLE IF NOT EXISTS sync_cursor_v4 (
  key TEXT PRIMARY KEY,
  cursor INTEGER NOT NULL
))sql";

// With `mutation_id` as the key, a mutation has at most one conflict row. `resolved_at` may be
// null, so a resolved conflict can stay in the table with its time filled in.
const char* const kCreateSyncConflictsV4 = R"sql(
CREATE TABLE IF NOT EXISTS sync_conflicts_v4 (
  mutation_id TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  server_revision INTEGER NOT NULL,
  detected_at TEXT NOT NULL,
  resolved_at TEXT
))sql";

// Only the source, entity type, error and time are required. An entry lacking its mutation id,
// entity id, operation or payload can therefore still be stored, and the same mutation may appear
// more than once.
const char* const kCreateSyncQuarantineV4 = R"sql(
CREATE TABLE IF NOT EXISTS sync_quarantine_v4 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source TEXT NOT NULL,
  mutation_id TEXT,
  entity_type TEXT NOT NULL,
  entity_id TEXT,
  operation TEXT,
  payload TEXT,
  error_message TEXT NOT NULL,
  quarantined_at TEXT NOT NULL
))sql";

// Run this after the table above exists: IF NOT EXISTS covers an index that is already there, not
// a missing table. It serves lookups and sorting by `quarantined_at`.
const char* const kCreateSyncQuarantineV4Index =
    "CREATE INDEX IF NOT EXISTS idx_sync_quarantine_v4_created ON sync_quarantine_v4 (quarantined_at)";

// `attempt_count` starts at 1, so the insert itself counts as the first failed attempt. `sale_id`
// is not unique, so a sale may have several rows, and `next_retry_at` must be worked out by the
// writer.
const char* const kCreateFailedPushLog = R"sql(
CREATE TABLE IF NOT EXISTS failed_push_log (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL,
  error_message TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 1,
  last_attempt_at TEXT NOT NULL,
  next_retry_at TEXT NOT NULL,
  resolved INTEGER NOT NULL DEFAULT 0
))sql";

// Each row records one transition with both its states, so a session can be replayed by reading
// its rows in id order. The states are free text, and the table does not check that one row's
// `from_state` equals the previous row's `to_state`.
const char* const kCreateSyncStateLog = R"sql(
CREATE TABLE IF NOT EXISTS sync_state_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL,
  from_state TEXT NOT NULL,
  to_state TEXT NOT NULL,
  trigger_event TEXT NOT NULL,
  sale_id TEXT,
  device_id TEXT,
  metadata TEXT,
  occurred_at TEXT NOT NULL
))sql";

// `retry_count` starts at 0, unlike `attempt_count` in failed_push_log: after a first try and two
// retries it would read 2, where the other would read 3.
const char* const kCreateSmsLogs = R"sql(
CREATE TABLE IF NOT EXISTS sms_logs (
  id TEXT PRIMARY KEY,
  phone TEXT NOT NULL,
  event_type TEXT NOT NULL,
  message TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  created_at TEXT NOT NULL,
  sent_at TEXT,
  error_message TEXT,
  retry_count INTEGER NOT NULL DEFAULT 0
))sql";

// `receipt_json` keeps the content inside the job, so it can be printed again without reading the
// sale. `status` has no default, so every insert must choose one, while an omitted purpose and
// device send the job to the receipt defaults.
const char* const kCreatePrintQueue = R"sql(
CREATE TABLE IF NOT EXISTS print_queue (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  receipt_json TEXT NOT NULL,
  created_at TEXT NOT NULL,
  retry_count INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  purpose TEXT NOT NULL DEFAULT 'receipt',
  device_id TEXT NOT NULL DEFAULT 'receipt-printer-primary',
  last_error TEXT
))sql";

// One numeric value per row; anything further about a measurement goes into the optional
// `metadata` text.
const char* const kCreateClientTelemetryLogs = R"sql(
CREATE TABLE IF NOT EXISTS client_telemetry_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  metric_name TEXT NOT NULL,
  metric_value REAL NOT NULL,
  timestamp TEXT NOT NULL,
  metadata TEXT
))sql";

}  // namespace korvala::legacy_sql
