/*
 * Runs a customer statement sheet: PDF or Excel export, or a balance summary over WhatsApp.
 * options() derives what the choices show from running_, the phone number and the exporter.
 * exportFile() and sendSummary() are coroutines that refuse to start while running_ is set, hold
 * it through RunningAction until they end, and report through an Outcome, where a std::exception
 * becomes the notice. sendSummary() builds its event with summaryEvent(), which keeps one id in
 * eventId_ so that repeated attempts carry the same one.
 */
#include "presentation/controllers/statement_export_sheet.h"

#include <cmath>
#include <utility>

#include "config/number_formatting.h"
#include "domain/services/customer_statement_exporter.h"
#include "domain/utils/safe_money.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {

namespace {

QString fileActionLabel(StatementExportSheet::Action action) {
    return action == StatementExportSheet::Action::pdf ? QStringLiteral("PDF") : QStringLiteral("Excel");
}

// Clears the running action however the action ends.
class RunningAction {
public:
    // Created only after the isBusy() check: made earlier, a refused call would overwrite the
    // action in progress and reset it to none on return. It holds a reference to the sheet's
    // field, so the sheet must outlive it.
    RunningAction(StatementExportSheet::Action& running, StatementExportSheet::Action action) : running_(running) {
        running_ = action;
    }
    // As a local of the coroutine it is destroyed before the awaiting caller resumes, so the sheet
    // is no longer held busy by this action when its outcome arrives.
    ~RunningAction() { running_ = StatementExportSheet::Action::none; }
    RunningAction(const RunningAction&) = delete;
    RunningAction& operator=(const RunningAction&) = delete;

private:
    StatementExportSheet::Action& running_;
};

}  // namespace

// Customer and transactions are kept as const members, so the balance, phone and count stay the
// same for the sheet's whole life.
StatementExportSheet::StatementExportSheet(CustomerEntity customer, std::vector<FinancialTransactionEntity> transactions,
                                           StatementExportServices services)
    : customer_(std::move(customer)), transactions_(std::move(transactions)), services_(std::move(services)) {}

QString StatementExportSheet::formatBalanceText(double balance, const QString& currency) {
    const Tone tone = toneOf(balance);
    if (tone == Tone::muted) return QStringLiteral("Bakiye: ") + currency + QStringLiteral("0,00 (Bakiyesiz)");
    // The word before the amount carries the sign, so the number is formatted from the absolute
    // value: -12.5 gives "Borç: " and an amount made from 12.5. Going through cents settles the
    // value on whole kuruş before formatting.
    const QString amount = NumberFormatting::toTurkishFixed(SafeMoney::fromCents(SafeMoney::toCents(std::fabs(balance))), 2);
    return (tone == Tone::positive ? QStringLiteral("Alacak: ") : QStringLiteral("Borç: ")) + currency + amount;
}

StatementExportSheet::Tone StatementExportSheet::toneOf(double balance) {
    // Half a kuruş either way is no balance, not a kuruş owed.
    if (balance >= 0.01) return Tone::positive;
    // Anything strictly between -0.01 and 0.01 is muted: -0.01 is a debt, -0.009 is not. NaN fails
    // both comparisons and is muted too.
    if (balance <= -0.01) return Tone::negative;
    return Tone::muted;
}

QString StatementExportSheet::countLine() const {
    return QString::number(transactions_.size()) + QStringLiteral(" hareket — ") + formatBalanceText(customer_.balance);
}

std::vector<StatementExportSheet::Option> StatementExportSheet::options() const {
    // One running action disables all three options, while only its own option shows as loading.
    const bool isIdle = !isBusy();
    Option whatsApp;
    whatsApp.action = Action::whatsAppSummary;
    whatsApp.title = QStringLiteral("WhatsApp ile Bakiye Özeti Gönder");
    whatsApp.subtitle = hasPhone() ? QStringLiteral("Müşteriye güncel cari bakiye özetini WhatsApp üzerinden ilet")
                                   : QStringLiteral("Telefon numarası kayıtlı değil");
    whatsApp.isEnabled = hasPhone() && isIdle;
    whatsApp.isLoading = running_ == Action::whatsAppSummary;

    const bool canExport = services_.exporter != nullptr;
    Option pdf;
    pdf.action = Action::pdf;
    pdf.title = QStringLiteral("PDF Cari Hesap Ekstresi");
    pdf.subtitle = QStringLiteral("A4 formatında tam ekstre — kaydet veya paylaş");
    pdf.isEnabled = canExport && isIdle;
    pdf.isLoading = running_ == Action::pdf;
    // The tooltip is set only when the exporter is absent; an option disabled because the sheet is
    // busy gets none.
    if (!canExport) pdf.tooltip = unavailable;

    Option excel;
    excel.action = Action::excel;
    excel.title = QStringLiteral("Excel Cari Hesap Ekstresi");
    excel.subtitle = QStringLiteral("Muhasebe programı uyumlu .xlsx formatı");
    excel.isEnabled = canExport && isIdle;
    excel.isLoading = running_ == Action::excel;
    if (!canExport) excel.tooltip = unavailable;
    return {whatsApp, pdf, excel};
}

QCoro::Task<StatementExportSheet::Outcome> StatementExportSheet::exportFile(Action action) {
    Outcome outcome;
    if (isBusy() || !services_.exporter || (action != Action::pdf && action != Action::excel)) co_return outcome;
    const RunningAction running(running_, action);
    // Held for the whole export: the slot may be refilled meanwhile.
    const std::shared_ptr<CustomerStatementExporter> exporter = services_.exporter;
    try {
        // Both an unset settings function and one that returns nothing lead to the "₺" default.
        const std::optional<Settings> settings = services_.settings ? services_.settings() : std::nullopt;
        const QString currency = settings ? settings->currency : QStringLiteral("₺");
        QCoro::Task<QString> writing = action == Action::pdf
                                           ? exporter->exportCustomerStatementPdf(customer_, transactions_, currency)
                                           : exporter->exportCustomerStatementExcel(customer_, transactions_, currency);
        const QString path = co_await std::move(writing);
        QCoro::Task<> sharing = exporter->shareFile(path, QStringLiteral("Cari Hesap Ekstresi — ") + customer_.name);
        co_await std::move(sharing);
        // Reached only after both writing and sharing have finished. A failure in either leaves
        // closes false and gives the same notice, for example "Excel oluşturulamadı: " and the
        // reason.
        outcome.closes = true;
    } catch (const std::exception& error) {
        outcome.notice = fileActionLabel(action) + QStringLiteral(" oluşturulamadı: ") + userMessageOf(error);
    }
    co_return outcome;
}

QString StatementExportSheet::summaryMessage(const QString& currency, const QString& businessName) const {
    // Only the count comes from the transactions; the balance is the customer's own figure and is
    // not summed from them.
    return QStringLiteral("Sayın ") + customer_.name + QStringLiteral(", güncel hesap özetiniz (") +
           QString::number(transactions_.size()) + QStringLiteral(" işlem) — ") +
           formatBalanceText(customer_.balance, currency) + QStringLiteral(". Bilgilerinize sunarız. — ") + businessName;
}

Json StatementExportSheet::summaryEvent(const QString& currency, const QString& businessName) {
    const Timestamp now = services_.clock->now();
    // For customer "42" first asked at 1700000000000 ms the id is "wa_stmt_42_1700000000000". A
    // later call keeps that id although created_at is taken afresh, so the two times may differ.
    if (!eventId_) {
        eventId_ = QStringLiteral("wa_stmt_") + customer_.id + QLatin1Char('_') + QString::number(now.epochMilliseconds());
    }
    Json event = Json::object();
    event["client_event_id"] = toStd(*eventId_);
    event["event_key"] = "balance_reminder";
    event["recipient"] = toStd(customer_.phone.trimmed());
    // The order is positional: customer name, balance text, business name. The fallback body
    // repeats these values and adds the transaction count.
    event["parameters"] = Json::array(
        {toStd(customer_.name), toStd(formatBalanceText(customer_.balance, currency)), toStd(businessName)});
    event["fallback_body"] = toStd(summaryMessage(currency, businessName));
    event["created_at"] = toStd(now.toLocalIso());
    return event;
}

QCoro::Task<StatementExportSheet::Outcome> StatementExportSheet::sendSummary(Confirm confirm) {
    Outcome outcome;
    if (isBusy() || !hasPhone()) co_return outcome;
    // Set before the question is asked, so the sheet counts as busy while the confirmation is open
    // and a second press is refused.
    const RunningAction running(running_, Action::whatsAppSummary);
    try {
        const std::optional<Settings> settings = services_.settings ? services_.settings() : std::nullopt;
        const QString currency = settings ? settings->currency : QStringLiteral("₺");
        const QString businessName =
            settings && !settings->businessName.isEmpty() ? settings->businessName : QStringLiteral("İşletme");
        SummaryQuestion question;
        question.title = QStringLiteral("WhatsApp Bakiye Özeti");
        question.body = QStringLiteral("Sayın ") + customer_.name +
                        QStringLiteral(" için güncel cari bakiye özeti arka planda WhatsApp üzerinden iletilecektir.");
        question.recipient = QStringLiteral("Alıcı: ") + customer_.phone;
        question.balanceText = formatBalanceText(customer_.balance, currency);
        question.tone = toneOf(customer_.balance);
        const bool isConfirmed = co_await confirm(std::move(question));
        // Declining returns the empty outcome: the sheet stays open without a notice, and no event
        // id has been made by this call.
        if (!isConfirmed) co_return outcome;
        const Json event = summaryEvent(currency, businessName);
        // False leads to the queue, whereas an exception skips it and ends in the failure notice.
        // The id survives in eventId_, so pressing again sends under the same one.
        const bool isSent = co_await services_.sendDirectly(event);
        if (!isSent) {
            co_await services_.enqueue(event);
            // Flushing starts only once the enqueue has completed, so the queue already holds this
            // event.
            services_.startFlush();
        }
        outcome.closes = true;
        outcome.notice = isSent ? sentText : queuedText;
    } catch (const std::exception& error) {
        outcome.notice = sendFailurePrefix + userMessageOf(error);
    }
    co_return outcome;
}

}  // namespace korvala
