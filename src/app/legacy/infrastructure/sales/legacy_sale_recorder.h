#pragma once

#include <memory>

#include "domain/services/sale_recorder.h"

namespace korvala {

class SalesService;

// The counter's sales on the legacy file, through its sales service.
class LegacySaleRecorder final : public SaleRecorder {
public:
    explicit LegacySaleRecorder(std::shared_ptr<SalesService> sales) : sales_(std::move(sales)) {}

    RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) override;
    void returnItems(const SaleReturn& request, const SaleActor& actor) override;
    void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) override;
    bool takesLaterPaymentsOnTheSale() const override { return true; }

private:
    const std::shared_ptr<SalesService> sales_;
};

}  // namespace korvala
