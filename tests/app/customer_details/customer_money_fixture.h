#pragma once

#include <QDate>
#include <QDateTime>
#include <memory>
#include <vector>

#include "../collections/collections_fixture.h"
#include "domain/repositories/i_installment_repository.h"
#include "presentation/controllers/manual_debt_form.h"
#include "providers/customer_money_providers.h"
#include "providers/repository_providers.h"

namespace korvala::testing {

// The collections fixture with the customer's money dialogs' services over it, their clock
// pinned to a weekday morning in Istanbul.
class CustomerMoneyTest : public CollectionsTest {
protected:
    static Timestamp morning() { return Timestamp::fromLocal(2026, 3, 16, 10, 30, 0); }

    ManualDebtServices debtServices() {
        ManualDebtServices services = manualDebtServices(container());
        services.clock = &clock_;
        return services;
    }
    InstallmentPaymentServices paymentServices() {
        InstallmentPaymentServices services = installmentPaymentServices(container());
        services.clock = &clock_;
        return services;
    }
    std::unique_ptr<ManualDebtForm> debtForm() {
        return std::make_unique<ManualDebtForm>(storedCustomer(), debtServices());
    }
    CustomerEntity storedCustomer(const QString& id = QString::fromLatin1(kCustomer)) {
        return container().read(customerRepositoryProvider)->findById(id).value();
    }
    std::vector<CustomerInstallmentPlanEntity> plans(const QString& id = QString::fromLatin1(kCustomer)) {
        return container().read(installmentRepositoryProvider)->getPlansForCustomer(id);
    }
    std::vector<CustomerInstallmentEntity> planRows(const QString& planId) {
        return container().read(installmentRepositoryProvider)->getInstallmentsForPlan(planId);
    }
    std::vector<MoneyCents> storedShares(const QString& planId) {
        std::vector<MoneyCents> shares;
        for (const CustomerInstallmentEntity& row : planRows(planId)) shares.push_back(MoneyCents::fromLira(row.amount));
        return shares;
    }

    ManualClock clock_{morning()};
};

}  // namespace korvala::testing
