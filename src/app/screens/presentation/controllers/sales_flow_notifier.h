#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/idempotency_key_generator.h"
#include "presentation/controllers/sales_flow_state.h"

namespace korvala {

class AuditLogger;
class CartPersistenceService;

// The counter cart and its phase. Every phase change goes through the transition table; the
// state is published at once, and the audit rows and the save of the cart (both synchronous
// writes with an fsync) wait for an idle moment (kIdleSaveDelay without a change, never more
// than kLongestSaveDelay after the first unsaved one): rows in order, then one save of the
// final state, so a burst of scans costs one write. They are written at once when a payment
// starts, when the cart is cleared (a recorded sale's cart must not come back), and when the
// notifier or the application ends. A kill loses at most the changes since the last write.
// Errors of the table and the maintenance lock are thrown to the caller with the cart
// unchanged. Main thread only.
class SalesFlowNotifier : public StateNotifier<SalesFlowState> {
public:
    static constexpr int kIdleSaveDelayMs = 750;
    static constexpr int kLongestSaveDelayMs = 3000;

    // Collaborators are shared with their providers and kept alive here.
    SalesFlowNotifier(std::shared_ptr<CartPersistenceService> persistence, std::shared_ptr<AuditLogger> audit,
                      IdempotencyKeyGenerator keys);
    ~SalesFlowNotifier() override;

    void addToCart(const ProductEntity& product);
    void addMeasuredToCart(const ProductEntity& product, std::int64_t netGrams);
    void updateQuantity(const ProductEntity& product, std::int64_t quantity);
    void removeFromCart(const ProductEntity& product);
    void deleteFromCart(const ProductEntity& product);
    void selectCustomer(const std::optional<CustomerEntity>& customer);
    void setPaymentMethod(const QString& method);
    void setPaidAmount(MoneyCents amount);
    void setMixedPayment(MoneyCents card, MoneyCents cashTendered, MoneyCents debt);
    // Held to 0 .. the subtotal.
    void setDiscount(MoneyCents discount);
    void setSubmitting(bool isSubmitting);
    void failPayment();
    void clearCart();
    // The card attempt under the current key was closed as not charged: the payment goes on
    // under a fresh key, saved at once.
    void renewIdempotencyKey();

    // Once, right after creation: the saved cart, or nothing.
    void restoreSession();
    // The signed-in user or company changed: the cart of the last one goes, without a trace.
    void clearForSessionChange();

    // Runs the waiting audit rows and save now (the payment path and the end of the program
    // must not leave the key only in memory).
    void flushPendingWrites();
    bool hasPendingWrites() const { return !pendingAudit_.empty() || pendingStore_ != PendingStore::none; }

    void dispose() override;

protected:
    // The one way the phase changes; the operations above are its only callers.
    void dispatch(SalesFlowEvent event);

private:
    struct AuditRow {
        QString action;
        QString before;
        QString after;
        Json metadata;
    };
    enum class PendingStore { none, save, clear };

    void addLine(const ProductEntity& product, std::int64_t added);
    void removeLine(const ProductEntity& product, bool isOneStep);
    void applyRecomputed(CartLines<std::int64_t> quantities, CartLines<ProductEntity> products);
    void persistState();
    void clearSaved();
    void schedule();

    const std::shared_ptr<CartPersistenceService> persistence_;
    const std::shared_ptr<AuditLogger> audit_;
    const IdempotencyKeyGenerator keys_;
    // Posted calls die with it, so a flush never runs after the notifier is gone.
    const std::unique_ptr<QObject> context_;
    // A child of context_: it dies with it.
    QTimer* const idleWrite_;
    QElapsedTimer unsavedSince_;
    std::vector<AuditRow> pendingAudit_;
    PendingStore pendingStore_ = PendingStore::none;
};

}  // namespace korvala
