#pragma once

#include <QString>
#include <optional>

#include "domain/repositories/gib_invoice_record.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"

namespace korvala {

// The sale's e-archive document. Until the e-archive screens fill the slot it gives none (not
// even an empty record), and the sale page then offers neither the issue button nor the card.
inline const ProviderFamily<const std::optional<GibInvoiceRecord>, QString> saleInvoiceProvider{
    QStringLiteral("saleInvoiceProvider"),
    [](Ref&, const QString&) { return std::shared_ptr<const std::optional<GibInvoiceRecord>>(); },
    [](const QString& saleId) { return saleId; }};

}  // namespace korvala
