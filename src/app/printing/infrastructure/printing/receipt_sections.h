#pragma once

#include <QString>

#include "infrastructure/printing/receipt_context.h"

namespace korvala {

// Date and time texts of a document's `date`, as printed in the meta blocks.
struct ReceiptDateTexts {
    QString date;
    QString time;
};

// The sections of a receipt that most document kinds share. Each appends to the context.
class ReceiptSections {
public:
    ReceiptSections() = delete;

    // An ISO-8601 date-time gives "19.12.26" and "14:03:22" as written, with no zone
    // conversion; other text splits at its first space.
    static ReceiptDateTexts dateTexts(const QString& date);
    // Negative balances are the customer's debt and print without a sign.
    static QString balanceText(const Json& document);

    static void generalMeta(ReceiptContext& receipt, const ReceiptDateTexts& when);
    static void hazelnutMeta(ReceiptContext& receipt, const ReceiptDateTexts& when);
    static void itemTable(ReceiptContext& receipt);
    static void installmentPlan(ReceiptContext& receipt);
    static void installmentCollection(ReceiptContext& receipt);
    static void totals(ReceiptContext& receipt);
    static void signatures(ReceiptContext& receipt);
    // The end-of-day report: its day, then each section's labelled amounts, totals in bold.
    static void dayReport(ReceiptContext& receipt, const ReceiptDateTexts& when);
};

}  // namespace korvala
