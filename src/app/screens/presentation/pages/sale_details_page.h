/*
 * Declares the page widget for a single sale. The id is const, so another sale needs another page,
 * and the card builders get the sale as an argument because the page has no field for it.
 */
#pragma once

#include <QString>
#include <QWidget>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/state/state_notifier.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class ProviderContainer;

// One recorded sale, read-only, with its follow-up actions: reprint, later payment, return.
// Built with the sale id only; everything shown is read through providers and follows them.
class SaleDetailsPage final : public QWidget {
    Q_OBJECT
public:
    // Copies of the page cannot be made, as with any QWidget; a parent, if given, deletes it.
    SaleDetailsPage(ProviderContainer& container, QString saleId, QWidget* parent = nullptr);
    ~SaleDetailsPage() override;

    // Null until the button has been created, because print_ starts out null.
    QToolButton* printAction() const { return print_; }

private:
    void render();
    QWidget* buildSummaryCard(const SaleEntity& sale, const QString& customerName);
    QWidget* buildItemsCard(const SaleEntity& sale);
    QWidget* buildPaymentSummaryCard(const SaleEntity& sale);
    QWidget* buildActionBar(const SaleEntity& sale, const std::optional<CustomerEntity>& customer);
    std::optional<CustomerEntity> customerRecord(const SaleEntity& sale);
    void reprint(const SaleEntity& sale, const std::optional<CustomerEntity>& customer);
    void watchCustomer(const QString& customerId);

    // Held by reference, so the container must outlive the page.
    ProviderContainer& container_;
    const QString saleId_;
    QLabel* title_ = nullptr;
    QToolButton* print_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QString watchedCustomerId_;
    ListenerSubscription saleSubscription_;
    ListenerSubscription lookupSubscription_;
    ListenerSubscription invoiceSubscription_;
    ListenerSubscription customerSubscription_;
    bool isRenderQueued_ = false;
};

}  // namespace korvala
