#pragma once

#include "domain/repositories/customer_entity.h"

namespace korvala::testing {

// A customer as the document tests hand it to the printing service.
inline CustomerEntity documentCustomer(const QString& id, const QString& name, double balance = 0.0) {
    CustomerEntity entity;
    entity.id = id;
    entity.name = name;
    entity.phone = QStringLiteral("0532 111 22 33");
    entity.balance = balance;
    return entity;
}

}  // namespace korvala::testing
