#pragma once

#include <optional>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "platform/timestamp.h"

namespace korvala::testing {

// Records for the wizard's pure rules, without a file behind them.
inline CustomerEntity producerOwing(double balance) {
    CustomerEntity c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Şükrü Öztürk");
    c.balance = balance;
    return c;
}

// `day` orders the escrows: the pool is cut oldest first.
inline CustomerHazelnutEscrowEntity escrowOf(const QString& id, double kg, double rendiment, int day,
                                             std::optional<QString> receipt = std::nullopt) {
    CustomerHazelnutEscrowEntity e;
    e.id = id;
    e.remainingKg = kg;
    e.rendiment = rendiment;
    e.receiptNo = std::move(receipt);
    e.createdAt = Timestamp::fromLocal(2025, 9, day, 9, 0, 0);
    return e;
}

inline HazelnutAdvanceSummary freeAdvance(double lira) {
    HazelnutAdvanceSummary a;
    a.id = QStringLiteral("adv-1");
    a.type = HazelnutAdvanceType::freeTl;
    a.remainingAmount = lira;
    return a;
}

}  // namespace korvala::testing
