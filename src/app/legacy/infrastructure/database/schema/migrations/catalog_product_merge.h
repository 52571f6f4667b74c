#pragma once

namespace korvala {

class Clock;
class SqliteConnection;

// Joins ready-catalogue products that exist twice, as a seven-digit id and the same digits
// behind a zero: the canonical row takes the newer fields, the alias is soft-deleted, and
// sale, order and refund lines move to the canonical id. A second run finds no pair.
void mergeLegacyReadyCatalogProducts(SqliteConnection& db, const Clock& clock);

}  // namespace korvala
