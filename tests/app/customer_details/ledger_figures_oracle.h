/*
 * Builds one line of text from a customer's ledger figures, so that a test can compare two ways of
 * reading them with a single string equality. One function formats the figures through the
 * repository interfaces, another picks the engine's repositories for an open connection, and the
 * last runs that same reading on a stripped copy of the database. The text from the live
 * connection and the text from the copy should match; where they differ, the labels show which
 * figure is off.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <memory>
#include <string>

#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "domain/events/event_publisher.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/models/money_cents.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "platform/sqlite.h"

namespace korvala::testing {

// What the customer's account shows from the whole ledger: the balance, the two cards, the
// open debt and the record's debt dates, so two reads compare whole.
inline std::string ledgerFiguresOf(ICustomerRepository& customers, IFinancialTransactionRepository& ledger, const QString& id) {
    const std::optional<CustomerEntity> record = customers.findById(id);
    const auto dated = [](const std::optional<Timestamp>& when) { return when ? when->toLocalIso() : QStringLiteral("none"); };
    // Amounts go in as whole kuruş, so a balance of -12.5 lira reads -1250 and noise in a double's
    // last digits cannot make equal figures differ. A missing customer gives "no record", while a
    // customer without debt dates gives "none".
    return QStringLiteral("%1 balance=%2 debt=%3 paid=%4 unsettled=%5 oldest=%6 latest=%7")
        .arg(id)
        .arg(MoneyCents::fromLira(customers.getBalance(id)).value())
        .arg(MoneyCents::fromLira(customers.getTotalDebt(id)).value())
        .arg(MoneyCents::fromLira(customers.getTotalPaid(id)).value())
        .arg(ledger.getCustomerUnsettledDebt(id).value())
        .arg(record ? dated(record->oldestDebtDate) : QStringLiteral("no record"), record ? dated(record->latestDebtDate) : QString())
        .toStdString();
}

// The same figures read by the engine's own repositories over `connection`.
inline std::string ledgerFiguresOn(const std::shared_ptr<SqliteConnection>& connection, bool isCore, const QString& id) {
    if (isCore) {
        CoreNextRepositoryContext context;
        context.connection = connection;
        CoreNextCustomerRepository customers(context);
        CoreNextFinancialTransactionRepository ledger(context);
        return ledgerFiguresOf(customers, ledger, id);
    }
    // Declaration order matters: the gateway refers to the publisher and both repositories to the
    // gateway, so they must be destroyed in reverse.
    EventPublisher events;
    DbGatewayImpl gateway(*connection, events);
    SqliteCustomerRepository customers(gateway);
    SqliteFinancialTransactionRepository ledger(gateway, QStringLiteral("oracle"));
    return ledgerFiguresOf(customers, ledger, id);
}

// The same figures summed from every ledger row: a copy of the file at `copyPath` without its
// stored figures, read there.
inline std::string ledgerFiguresSummedInFull(SqliteConnection& shop, const QString& copyPath, bool isCore, const QString& id) {
    // VACUUM INTO refuses a target file that already has content, so a copy left by an interrupted
    // run has to go first.
    QFile::remove(copyPath);
    shop.execute(QStringLiteral("VACUUM INTO ?"), {copyPath});
    auto copy = std::make_shared<SqliteConnection>(copyPath);
    // Only the copy loses these tables; `shop` keeps its own.
    for (const char* table : {"customer_ledger_figures", "customer_ledger_groups", "customer_ledger_days", "customer_ledger_figures_dirty"}) {
        copy->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    // Dropping a table removes only the triggers attached to it, so those on other tables are
    // dropped by name: "figures_bi" becomes customer_ledger_figures_bi.
    for (const char* trigger : {"figures_bi", "figures_ai", "figures_au", "figures_ad", "days_ai", "days_au", "days_ad"}) {
        copy->exec(QStringLiteral("DROP TRIGGER IF EXISTS customer_ledger_%1").arg(QLatin1String(trigger)));
    }
    const std::string figures = ledgerFiguresOn(copy, isCore, id);
    // The repositories that shared the connection are gone by now; closing it releases the file,
    // which Windows would otherwise refuse to delete.
    copy->close();
    QFile::remove(copyPath);
    return figures;
}

}  // namespace korvala::testing
