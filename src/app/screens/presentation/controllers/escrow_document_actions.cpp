/*
 * Prints, exports and sends a producer's hazelnut documents, either from an escrow card or rebuilt
 * from a history line. Each action fetches its controller or sender through the ports when it
 * runs, starts the job, and turns the outcome into a notice or a log line. The awaited actions
 * share one pattern: the failure is caught and kept, a cancellation is thrown on, and only then is
 * the user told. The object must outlive a running action, because the code after the await still
 * reads its ports.
 */
#include "presentation/controllers/escrow_document_actions.h"

#include <QDebug>
#include <chrono>

#include "config/theme/pos_color_palette.h"
#include "domain/services/whatsapp_sender.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/customer_escrow_movement_view.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_receipt_service.h"

namespace korvala {

namespace {

// Time limit for print and send jobs; it applies only when an anchor is set, as guard passes the
// task through otherwise.
constexpr std::chrono::milliseconds kTaskLimit{30000};

QString failureText(const std::exception_ptr& failure) { return ErrorBoundary::errorText(failure); }

}  // namespace

EscrowDocumentActions::EscrowDocumentActions(CustomerEntity customer, EscrowDocumentPorts ports)
    : customer_(std::move(customer)), ports_(std::move(ports)) {}

// Ties a task to the anchor's life and to the time limit. It is not a coroutine itself: it takes
// the task over and hands back either the same one or the guarded one, so the caller must await
// the result.
template <typename T>
QCoro::Task<T> EscrowDocumentActions::guard(QCoro::Task<T> task) {
    if (!ports_.anchor) return task;
    return GuardedTaskRunner::guarded(ports_.anchor, std::move(task), kTaskLimit);
}

// Throws instead of returning null, so callers can use the result directly. They call it inside
// their try blocks, which turns a missing controller into the same red notice as a failed job.
std::shared_ptr<HazelnutController> EscrowDocumentActions::controller() const {
    std::shared_ptr<HazelnutController> found = ports_.controller ? ports_.controller() : nullptr;
    if (!found) throw StateError(QStringLiteral("Fındık işlemleri hazır değil."));
    return found;
}

// The name is a detail of the document, so a failing getter does not stop the send: a throw, a
// missing port and a blank name all end in the default name.
QString EscrowDocumentActions::businessName() const {
    QString name;
    try {
        name = ports_.businessName ? ports_.businessName() : QString();
    } catch (...) {
        name.clear();
    }
    return name.trimmed().isEmpty() ? HazelnutReceiptService::kDefaultBusiness : name;
}

void EscrowDocumentActions::notify(const QString& text, const QColor& color) const {
    if (!ports_.notify) return;
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    ports_.notify(std::move(notice));
}

void EscrowDocumentActions::log(const QString& line) const {
    if (ports_.log) {
        ports_.log(line);
    } else {
        qDebug().noquote() << line;
    }
}

QCoro::Task<> EscrowDocumentActions::printEscrowReceipt(CustomerHazelnutEscrowEntity escrow, double openKg) {
    std::exception_ptr failure;
    try {
        // controller() and the start of the job are both inside the try, so a failure before the
        // first await is reported like one during printing.
        QCoro::Task<PrintJobRecord> job = guard(controller()->printEscrow(customer_, std::move(escrow), openKg));
        co_await std::move(job);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancellation leaves before notify, so nothing here reads the ports of a screen that may be
    // gone. The same test stands ahead of the notices in the other awaited actions.
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) {
        notify(QStringLiteral("Yazdırma hatası: ") + failureText(failure), PosFixedColors::dangerRed);
    } else {
        notify(QStringLiteral("Emanet makbuzu yazıcıya gönderildi."), PosFixedColors::brandGreen);
    }
}

QCoro::Task<> EscrowDocumentActions::printEscrowLabels(CustomerHazelnutEscrowEntity escrow) {
    // Read before the escrow is moved into the print call, since the success notice needs the
    // count afterwards.
    const int sacks = escrow.sackCount;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<PrintJobRecord>> jobs = guard(controller()->printSackLabels(customer_, std::move(escrow)));
        co_await std::move(jobs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) {
        notify(QStringLiteral("Etiket yazdırma hatası: ") + failureText(failure), PosFixedColors::dangerRed);
    } else {
        notify(QStringLiteral("%1 adet çuval etiketi yazıcıya gönderildi.").arg(sacks), PosFixedColors::brandGreen);
    }
}

// Shared end of both text actions. The strings are taken by value, because a coroutine keeps its
// parameters in its own frame while a reference could dangle across the await.
QCoro::Task<> EscrowDocumentActions::send(QString eventKey, QString text) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<WhatsAppSender> sender = ports_.whatsApp ? ports_.whatsApp() : nullptr;
        // Caught just below, so a missing sender ends as a log line and not as a notice.
        if (!sender) throw StateError(QStringLiteral("WhatsApp gönderimi hazır değil."));
        QCoro::Task<> sending = guard(sender->sendWhatsApp(std::move(eventKey), std::move(text), customer_.phone.trimmed()));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    // The sender tells the user itself; what reaches here is for the log only.
    if (failure) log(QStringLiteral("[EscrowMovement] WhatsApp hatası: ") + failureText(failure));
}

QCoro::Task<> EscrowDocumentActions::sendEscrowText(CustomerHazelnutEscrowEntity escrow, double openKg) {
    // No phone means nothing to send to; the action ends quietly, with neither notice nor log
    // line.
    if (customer_.phone.trimmed().isEmpty()) co_return;
    const QString text = HazelnutReceiptService::formatEscrowWhatsAppMessage(businessName(), customer_, escrow, openKg);
    co_await send(kEscrowEventKey, text);
}

// Runs without an await, so there is no cancellation to pass on, and every failure becomes a
// notice. The returned count is used only for the empty case: zero rows bring the amber notice,
// while success adds no notice here.
void EscrowDocumentActions::exportProducerWorkbook() {
    try {
        const int listed = controller()->exportMustahsilExcel(customer_.id, customer_.name);
        if (listed == 0) notify(QStringLiteral("Bu üretici için kesim kaydı bulunmuyor."), PosFixedColors::warningAmber);
    } catch (...) {
        notify(QStringLiteral("Excel dışa aktarma hatası: ") + failureText(std::current_exception()), PosFixedColors::dangerRed);
    }
}

QCoro::Task<> EscrowDocumentActions::printLine(CustomerEscrowMovementEntity line) {
    // The kind picks the slip now and the success text later. Kind and escrow are both worked out
    // ahead of the try, so only controller and print failures are reported as print errors.
    const escrow_history::MovementKind kind = escrow_history::kindOf(line);
    const CustomerHazelnutEscrowEntity escrow = escrow_history::rebuiltEscrowOf(line);
    std::exception_ptr failure;
    try {
        if (escrow_history::isCutKind(kind)) {
            // A cut prints its own slip with the balance the line recorded, not today's balance;
            // the two optional values at the end are left unset.
            QCoro::Task<PrintJobRecord> job = guard(controller()->printPriceCut(
                customer_, escrow, escrow_history::rebuiltCutOf(line), line.balanceAfterKg, std::nullopt, std::nullopt));
            co_await std::move(job);
        } else {
            // Only a give-back carries the returned kg, which sets it apart from an intake in the
            // same print call. A give-back of 50 kg that left 120 passes 120 and 50; an intake
            // that left 120 passes 120 and no value.
            const std::optional<double> returnKg =
                kind == escrow_history::MovementKind::giveBack ? std::optional<double>(line.kg) : std::nullopt;
            QCoro::Task<PrintJobRecord> job = guard(controller()->printEscrow(customer_, escrow, line.balanceAfterKg, returnKg));
            co_await std::move(job);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) {
        notify(QStringLiteral("Yazdırma hatası: ") + failureText(failure), PosFixedColors::dangerRed);
    } else if (escrow_history::isCutKind(kind)) {
        notify(QStringLiteral("Fiyat kesim fişi yazıcıya gönderildi."), PosFixedColors::warningAmber);
    } else if (kind == escrow_history::MovementKind::giveBack) {
        notify(QStringLiteral("Emanet iade tutanağı yazıcıya gönderildi."), PosFixedColors::brandGreen);
    } else {
        notify(QStringLiteral("Emanet teslim makbuzu yazıcıya gönderildi."), PosFixedColors::brandGreen);
    }
}

QCoro::Task<> EscrowDocumentActions::printLineLabels(CustomerEscrowMovementEntity line) {
    const CustomerHazelnutEscrowEntity escrow = escrow_history::rebuiltEscrowOf(line);
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<PrintJobRecord>> jobs = guard(controller()->printSackLabels(customer_, escrow));
        co_await std::move(jobs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    // Unlike the card's label action, the cause goes to the log and the user gets a fixed text
    // asking to check the printer.
    if (failure) {
        log(QStringLiteral("[EscrowMovement] Etiket hatası: ") + failureText(failure));
        notify(QStringLiteral("Etiket yazdırılamadı. Lütfen yazıcıyı kontrol edin."), PosFixedColors::dangerRed);
    } else {
        notify(QStringLiteral("%1 adet çuval etiketi yazıcıya gönderildi.").arg(escrow.sackCount), PosFixedColors::brandGreen);
    }
}

QCoro::Task<> EscrowDocumentActions::sendLineText(CustomerEscrowMovementEntity line) {
    if (customer_.phone.trimmed().isEmpty()) co_return;
    const escrow_history::MovementKind kind = escrow_history::kindOf(line);
    const CustomerHazelnutEscrowEntity escrow = escrow_history::rebuiltEscrowOf(line);
    const QString business = businessName();
    QString text;
    // Intake and give-back share the escrow event key; only the price-cut branch replaces it.
    QString eventKey = kEscrowEventKey;
    if (kind == escrow_history::MovementKind::intake) {
        text = HazelnutReceiptService::formatEscrowWhatsAppMessage(business, customer_, escrow, line.balanceAfterKg);
    } else if (kind == escrow_history::MovementKind::giveBack) {
        // For a give-back the rebuilt escrow's notes go in as the reason, and the kg and balance
        // are those of the line, so the text describes that moment and not the present stock.
        text = HazelnutReceiptService::formatReturnWhatsAppMessage(business, customer_, escrow, escrow.notes, line.kg,
                                                                   line.balanceAfterKg);
    } else {
        text = HazelnutReceiptService::formatPriceCutWhatsAppMessage(business, customer_, escrow,
                                                                     escrow_history::rebuiltCutOf(line), line.balanceAfterKg);
        eventKey = kCutEventKey;
    }
    co_await send(eventKey, text);
}

// Expects a price-cut line, since the line is rebuilt as a cut without its kind being looked at.
// Receipt number and warehouse name come straight from the line.
void EscrowDocumentActions::openLinePdf(const CustomerEscrowMovementEntity& line) {
    try {
        controller()->openMustahsilPdf(customer_, escrow_history::rebuiltCutOf(line), line.receiptNo, line.warehouseName);
    } catch (...) {
        notify(QStringLiteral("PDF hatası: ") + failureText(std::current_exception()), PosFixedColors::dangerRed);
    }
}

QCoro::Task<> EscrowDocumentActions::openLineGibDialog(CustomerEscrowMovementEntity line) {
    // Without the port there is no dialog to open; hasGibDialog lets the screen ask beforehand.
    if (!ports_.gibMustahsilDialog) co_return;
    std::exception_ptr failure;
    try {
        // The user fills the portal's form: no time limit, only the screen's life.
        QCoro::Task<> dialog = ports_.gibMustahsilDialog(customer_, escrow_history::rebuiltCutOf(line));
        // The guarded task replaces the plain one in the same variable, so a single await serves
        // both cases.
        if (ports_.anchor) dialog = GuardedTaskRunner::guarded(ports_.anchor, std::move(dialog));
        co_await std::move(dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    // Only failures are told; a dialog that closes normally adds no notice here.
    if (failure) notify(QStringLiteral("e-Müstahsil hatası: ") + failureText(failure), PosFixedColors::dangerRed);
}

}  // namespace korvala
