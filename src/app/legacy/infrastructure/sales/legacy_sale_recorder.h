#pragma once

#include <memory>

#include "domain/services/sale_recorder.h"

namespace korvala {

class DbGateway;
class SalesService;

// The counter's sales on the legacy file, through its sales service; `db` is the gateway the
// service writes through.
class LegacySaleRecorder final : public SaleRecorder {
public:
    LegacySaleRecorder(std::shared_ptr<SalesService> sales, std::shared_ptr<DbGateway> db)
        : sales_(std::move(sales)), db_(std::move(db)) {}

    RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) override;
    void returnItems(const SaleReturn& request, const SaleActor& actor) override;
    void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) override;
    bool takesLaterPaymentsOnTheSale() const override { return true; }
    std::vector<PendingSaleReceipt> pendingReceipts() override;
    void settleReceipt(const QString& saleId) override;

private:
    const std::shared_ptr<SalesService> sales_;
    const std::shared_ptr<DbGateway> db_;
};

}  // namespace korvala
