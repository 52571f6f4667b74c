#pragma once

#include <QFrame>

#include "domain/repositories/gib_invoice_record.h"

class QPushButton;

namespace korvala {

class ProviderContainer;

// The sale's e-Arşiv document on its details page: status, ETTN, its thermal receipt and PDF
// (for users who may print sales) and the way to the invoices page.
class SaleInvoiceCard final : public QFrame {
    Q_OBJECT
public:
    SaleInvoiceCard(ProviderContainer& container, GibInvoiceRecord record, QWidget* parent);

    QPushButton* thermalButton() const { return thermal_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* invoicesButton() const { return invoices_; }

private:
    void printThermal();
    void openPdf();

    ProviderContainer& container_;
    const GibInvoiceRecord record_;
    QPushButton* thermal_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* invoices_ = nullptr;
};

}  // namespace korvala
