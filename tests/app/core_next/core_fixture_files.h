#pragma once

#include <QString>
#include <QStringList>

namespace korvala::testing {

// Older core files written by hand from what each schema version added, independent of the
// code under test. Each holds customer "c1" with a debit of 1000 and a payment of 400 kuruş in
// the ledger and a stale cached balance of 0, and one outbox row with entity type "SALE".
void writeCoreFixture(const QString& path, int version);
// A legacy file: user_version 66 with a financial_transactions table.
void writeLegacyFixture(const QString& path);

// The objects a core file must hold, straight from the schema's lists.
QStringList expectedCoreTables();
QStringList expectedCoreIndexesAfterOpen();  // the 46 of the list plus the ones every open adds

}  // namespace korvala::testing
