#pragma once

#include <QString>
#include <optional>

#include "domain/repositories/gib_invoice_record.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"

namespace korvala {

namespace gib_invoice_providers_detail {
std::shared_ptr<const std::optional<GibInvoiceRecord>> createSaleInvoice(Ref& ref, const QString& saleId);
}  // namespace gib_invoice_providers_detail

// The sale's e-archive document: its newest record, or an empty one for a sale without any;
// null only while no invoice store is open.
inline const ProviderFamily<const std::optional<GibInvoiceRecord>, QString> saleInvoiceProvider{
    QStringLiteral("saleInvoiceProvider"), gib_invoice_providers_detail::createSaleInvoice,
    [](const QString& saleId) { return saleId; }};

}  // namespace korvala
