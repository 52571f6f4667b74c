/*
 * Runs one collection as a coroutine: store it, read the settings, queue the receipt, refresh the
 * views, play the sound. The store step decides the result and its exceptions pass through to the
 * caller. The later steps catch theirs, log them and, for the receipt, report the reason in the
 * outcome.
 */
#include "presentation/controllers/collection_submission.h"

#include <QDebug>
#include <utility>

#include "domain/utils/safe_money.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {

CollectionSubmission::CollectionSubmission(CollectionSubmissionServices services) : services_(std::move(services)) {}

CustomerEntity CollectionSubmission::paidCopy(const CustomerEntity& shown, MoneyCents amount) {
    CustomerEntity copy;
    copy.id = shown.id;
    copy.name = shown.name;
    copy.email = shown.email;
    copy.phone = shown.phone;
    copy.createdAt = shown.createdAt;
    // Added in kuruş to avoid drift in the doubles: -120.50 plus 50.00 gives -7050 kuruş, stored
    // as -70.50. Fields not copied above keep their defaults.
    copy.balance = (MoneyCents(SafeMoney::toCents(shown.balance)) + amount).toLira();
    return copy;
}

QCoro::Task<CollectionOutcome> CollectionSubmission::run(CollectionRequest request,
                                                         std::shared_ptr<CashierQuestion> question) {
    CollectionOutcome outcome;
    // Its failure is the caller's: nothing was stored then.
    outcome.isRecorded =
        co_await services_.submit(request.customerId, request.method, request.note, request.amount, std::move(question));
    if (!outcome.isRecorded) co_return outcome;

    // The row is stored: from here on nothing fails the collection.
    std::optional<Settings> settings;
    // If this fails, settings stays empty: the receipt reports an error and the sound is skipped,
    // but the collection still counts.
    try {
        settings = services_.settings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "Ayarlar yüklenemedi: " + userMessageOf(error);
    }
    // queueReceipt turns its failures into the returned text, so no try is needed here.
    if (request.printReceipt) outcome.receiptError = co_await queueReceipt(request, settings);
    // An exception leaving here would look to the caller like a collection that was never stored,
    // and might lead to a second one.
    try {
        services_.refresh(request.customerId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CollectionSubmission] refreshing after the collection failed:" << userMessageOf(error);
    }
    // The sound is optional, and calling an empty std::function would throw.
    if (settings && settings->soundNotificationEnabled && services_.playSuccess) services_.playSuccess();
    co_return outcome;
}

QCoro::Task<std::optional<QString>> CollectionSubmission::queueReceipt(CollectionRequest request,
                                                                       std::optional<Settings> settings) {
    // A returned text is the reason for failure; an empty optional means the receipt was queued.
    if (!settings) co_return QStringLiteral("Ayarlar yüklenemedi.");
    std::optional<CustomerEntity> customer;
    try {
        customer = services_.listedCustomer(request.customerId);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CollectionSubmission] the collection list could not be read:" << userMessageOf(error);
    }
    if (!customer) customer = paidCopy(request.shown, request.amount);
    QString failure;
    try {
        // The task is created inside the try, so an exception thrown by the call itself is caught
        // like one thrown while waiting.
        QCoro::Task<> queued =
            services_.queueReceipt(*customer, request.method, request.note, *settings, request.amount);
        co_await GuardedTaskRunner::guarded(this, std::move(queued), services_.receiptLimit);
        co_return std::nullopt;
    } catch (const std::exception& error) {
        failure = errorCodeOf(error) == AppErrorCode::timeout ? QStringLiteral("Yazıcı kuyruğu yanıt vermedi.")
                                                              : userMessageOf(error);
    }
    qDebug().noquote() << "Fiş yazdırma kuyruğa alınırken hata: " + failure;
    co_return failure;
}

}  // namespace korvala
