#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/gib_invoice_record.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

struct ProductEntity;

// One invoice line with the kuruş it stands for. The gross is what the customer paid for the
// line (after the sale's discount share); the net is that gross without VAT, rounded once, and
// the VAT is the rest, so the lines always add up to the sale.
struct GibInvoiceLine {
    GibInvoiceItem item;
    MoneyCents gross;
    MoneyCents net;
    MoneyCents vat;

    bool operator==(const GibInvoiceLine&) const = default;
};

struct GibInvoiceLines {
    std::vector<GibInvoiceLine> lines;
    MoneyCents totalWithoutVat;
    MoneyCents totalVat;
    MoneyCents totalAmount;

    std::vector<GibInvoiceItem> items() const;
    bool operator==(const GibInvoiceLines&) const = default;
};

// The sale's item rows as invoice lines: quantities stored in grams against a price per
// kilogram become kilograms, the charged line total sets the price, the sale's discount is
// spread over the lines by their amounts (to the kuruş, never below zero) and VAT is taken out
// of each line at its own rate, else at `defaultVatRate`. Pure.
// The product a row names fills what the row itself leaves out (its unit, sale type and VAT
// rate): the legacy engine's rows keep none of them, and a weighed line must not become pieces.
// A row's "refunded_quantity" is taken out (its amount and the sale discount in proportion): the
// invoice is for what the customer kept, and a sale brought back whole has no lines.
using GibProductLookup = std::function<std::optional<ProductEntity>(const QString& productId)>;
GibInvoiceLines gibInvoiceLinesOf(const SaleEntity& sale, double defaultVatRate, const GibProductLookup& productOf = {});

// "kg", "gram", "paket" ... to the portal's unit code; anything else is pieces ("C62").
QString gibUnitCodeOf(const QString& unitText);
// The unit code as the dialog shows it: "kg", "gr", "lt", "paket", "adet".
QString gibUnitWordOf(const QString& unitCode);
// 1,5 or 3: a near-whole quantity without decimals, else at most three, with a comma.
QString gibQuantityText(double quantity);
// As every screen writes an amount: ₺1.234,50.
QString gibAmountText(MoneyCents amount);

// The buyer kind an identifier stands for: the consumer placeholder, ten digits a company,
// anything else a person.
GibRecipientType gibRecipientTypeOf(const QString& identifier);

}  // namespace korvala
