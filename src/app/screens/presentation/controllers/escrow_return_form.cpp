/*
 * Takes back escrowed hazelnuts: EscrowReturnForm holds and checks what is typed, and
 * EscrowReturnSubmission carries the return out. submit runs in a fixed order: check, mark busy,
 * store the return, work out the new total, print, send, close, notify. Storing is the turning
 * point: a failure before it reopens the form for another try, while one after it only adds a
 * warning or a log line. The submission refers to the form without owning it, so the form must
 * outlive it.
 */
#include "presentation/controllers/escrow_return_form.h"

#include <QDebug>
#include <QStringList>
#include <chrono>

#include "domain/services/hazelnut_calculator.h"
#include "domain/services/whatsapp_sender.h"
#include "domain/utils/turkish_number_parser.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/customer_escrow_movement_view.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_receipt_service.h"

namespace korvala {

namespace {

constexpr std::chrono::milliseconds kReturnTaskLimit{30000};
const QString kTag = QStringLiteral("[ReturnEscrowDialog]");

QString returnFailureText(const std::exception_ptr& failure) { return ErrorBoundary::errorText(failure); }

}  // namespace

// The kg text is built from the member, because the parameter has already been moved from. Members
// are initialised in declaration order, so escrow_ has to be declared before initialKgText_, and
// that before kgText_.
EscrowReturnForm::EscrowReturnForm(CustomerEntity customer, CustomerHazelnutEscrowEntity escrow, double otherEscrowsKg)
    : customer_(std::move(customer)),
      escrow_(std::move(escrow)),
      otherEscrowsKg_(otherEscrowsKg),
      initialKgText_(HazelnutCalculator::formatEditableKg(escrow_.remainingKg)),
      kgText_(initialKgText_) {}

QString EscrowReturnForm::infoLine() const {
    // A missing and an empty receipt number both show as a dash.
    const QString receipt = escrow_.receiptNo && !escrow_.receiptNo->isEmpty() ? *escrow_.receiptNo : QStringLiteral("-");
    return QStringLiteral("Fiş No: ") + receipt + QStringLiteral(" • Kalan: ") + escrow_history::kgText(escrow_.remainingKg) +
           QStringLiteral(" kg (") + escrow_history::rendimentText(escrow_.rendiment) + QStringLiteral(" R)");
}

bool EscrowReturnForm::isDirty() const {
    // While busy the form counts as clean, whatever was typed. The quantity is compared as text,
    // not as a number, so rewriting the same amount in another form also counts as a change.
    return !isBusy_ && (!reason_.trimmed().isEmpty() || kgText_.trimmed() != initialKgText_.trimmed());
}

// Gives either a quantity or an error text, never both. The checks run from empty to unreadable or
// not positive to too much, so the user sees the first one that applies.
EscrowReturnForm::Reading EscrowReturnForm::readKg() const {
    if (kgText_.trimmed().isEmpty()) return {std::nullopt, QStringLiteral("Miktar giriniz.")};
    const std::optional<double> kg = parseTurkishDouble(kgText_);
    if (!kg || *kg <= 0) return {std::nullopt, QStringLiteral("Geçerli miktar giriniz.")};
    // The allowance lets through a quantity slightly above the remainder, such as one rounded up
    // for display. The value is passed on as typed and not cut down to the remainder.
    if (*kg > escrow_.remainingKg + kAllowanceKg) {
        return {std::nullopt, QStringLiteral("Kalan emanetten (") + escrow_history::kgText(escrow_.remainingKg) +
                                  QStringLiteral(" kg) fazla olamaz.")};
    }
    return {kg, {}};
}

// Blanks alone count as no reason.
std::optional<QString> EscrowReturnForm::reasonOrNone() const {
    const QString trimmed = reason_.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

EscrowReturnSubmission::EscrowReturnSubmission(EscrowReturnForm& form, EscrowReturnPorts ports)
    : form_(form), ports_(std::move(ports)) {}

template <typename T>
QCoro::Task<T> EscrowReturnSubmission::guard(QCoro::Task<T> task) {
    if (!ports_.anchor) return task;
    return GuardedTaskRunner::guarded(ports_.anchor, std::move(task), kReturnTaskLimit);
}

void EscrowReturnSubmission::notify(const QString& text, const QColor& color) const {
    if (!ports_.notify) return;
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    ports_.notify(std::move(notice));
}

void EscrowReturnSubmission::changed() const {
    if (ports_.changed) ports_.changed();
}

// Without the port the form is taken as shown, so later steps are not skipped.
bool EscrowReturnSubmission::isShown() const { return !ports_.isShown || ports_.isShown(); }

void EscrowReturnSubmission::log(const QString& line) const {
    if (ports_.log) {
        ports_.log(line);
    } else {
        qDebug().noquote() << line;
    }
}

QCoro::Task<> EscrowReturnSubmission::submit() {
    // A second press while the first return is running ends here, before it can read the form or
    // store anything.
    if (form_.isBusy()) co_return;
    const EscrowReturnForm::Reading reading = form_.readKg();
    // Set on success too: the empty error of a good reading clears the message of an earlier
    // failed one.
    kgError_ = reading.error;
    if (!reading.kg) {
        changed();
        co_return;
    }
    // The checked values are copied before the first await, so the slip and the final notice show
    // the kg that was stored.
    const double kg = *reading.kg;
    const std::optional<QString> reason = form_.reasonOrNone();
    const CustomerEntity customer = form_.customer();
    const CustomerHazelnutEscrowEntity escrow = form_.escrow();
    form_.setBusy(true);
    changed();

    std::shared_ptr<HazelnutController> controller;
    CustomerHazelnutEscrowEntity returned;
    try {
        controller = ports_.controller ? ports_.controller() : nullptr;
        if (!controller) throw StateError(QStringLiteral("Fındık işlemleri hazır değil."));
        // No await lies between reading the form and this call, so the quantity stored is the one
        // that was checked.
        returned = controller->returnEscrowBatch(customer.id, escrow.id, reason, escrow.warehouseId, kg);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (isShown()) {
            // This is the only place where submit releases the busy state, because only here is
            // nothing stored and a retry is right. If the form is no longer shown, the failure
            // brings no notice either.
            form_.setBusy(false);
            changed();
            notify(QStringLiteral("Hata: ") + returnFailureText(failure), kFailureRed);
        }
        co_return;
    }

    // Stored: from here on nothing may invite the same nuts out a second time.
    QStringList warnings;
    // Fallback total from what the form knew: 200 kg in other escrows and 30 kg left in this one
    // give 230.
    double total = form_.otherEscrowsKg() + returned.remainingKg;
    try {
        // The sum over the fresh list includes this escrow, so it has to start from zero and not
        // from the fallback.
        total = 0.0;
        for (const CustomerHazelnutEscrowEntity& each : controller->getCustomerEscrows(customer.id)) total += each.remainingKg;
    } catch (...) {
        // Set again because the try had already put the total to zero; without this the slip and
        // message would show 0 kg or a partial sum. The return is stored, so a failed read only
        // adds a warning.
        total = form_.otherEscrowsKg() + returned.remainingKg;
        warnings << QStringLiteral("Emanet listesi okunamadı: ") + returnFailureText(std::current_exception());
    }
    if (form_.isReceiptOn()) {
        std::exception_ptr failure;
        try {
            // The total is printed as the open balance and kg as the returned quantity.
            QCoro::Task<PrintJobRecord> job = guard(controller->printEscrow(customer, returned, total, kg));
            co_await std::move(job);
        } catch (...) {
            failure = std::current_exception();
        }
        // A cancelled print ends the whole action: no message, no closing and no final notice. The
        // return stays stored.
        if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
        if (failure) warnings << QStringLiteral("Makbuz: ") + returnFailureText(failure);
    }
    // Asked again after the print, since the form may have closed during that await. sendText logs
    // its own failures, so a failed message adds nothing to the warnings.
    if (form_.isWhatsAppOn() && isShown()) co_await sendText(returned, reason, kg, total);
    if (isShown() && ports_.close) ports_.close();
    const QString kgShown = escrow_history::kgText(kg);
    // Told even when the form has gone, because the stock has changed either way. Warnings are
    // joined into one notice, so a failed list read and a failed slip appear together.
    if (warnings.isEmpty()) {
        notify(kgShown + QStringLiteral(" kg emanet fındık iadesi tamamlandı ve depo stoğundan düşüldü."), kSuccessGreen);
    } else {
        notify(kgShown + QStringLiteral(" kg emanet iadesi tamamlandı ancak yazdırma uyarısı: ") + warnings.join(QStringLiteral(" | ")),
               kWarningOrange);
    }
}

QCoro::Task<> EscrowReturnSubmission::sendText(CustomerHazelnutEscrowEntity returned, std::optional<QString> reason, double kg,
                                               double total) {
    std::exception_ptr failure;
    try {
        // The controller is fetched again and used only for the shop's name. If it or the sender
        // is missing, the throw is caught below and the message is skipped with a log line.
        std::shared_ptr<HazelnutController> controller = ports_.controller ? ports_.controller() : nullptr;
        std::shared_ptr<WhatsAppSender> sender = ports_.whatsApp ? ports_.whatsApp() : nullptr;
        if (!controller || !sender) throw StateError(QStringLiteral("WhatsApp gönderimi hazır değil."));
        QString business = controller->resolvePrinterSettings().businessName;
        // A blank shop name would leave the message without a sender, so the default name stands
        // in.
        if (business.trimmed().isEmpty()) business = HazelnutReceiptService::kDefaultBusiness;
        const QString text =
            HazelnutReceiptService::formatReturnWhatsAppMessage(business, form_.customer(), returned, reason, kg, total);
        if (isShown()) {
            QCoro::Task<> sending =
                guard(sender->sendWhatsApp(QStringLiteral("hazelnut_escrow_created"), text, form_.customer().phone.trimmed()));
            co_await std::move(sending);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a cancellation travels up through submit; other failures stop at the log, so the form
    // still closes and the return is still confirmed.
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) log(kTag + QStringLiteral(" WhatsApp hatası: ") + returnFailureText(failure));
}

}  // namespace korvala
