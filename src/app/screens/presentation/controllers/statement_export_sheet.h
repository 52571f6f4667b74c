#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class CustomerStatementExporter;

// What the statement export sheet is handed by the wiring.
struct StatementExportServices {
    // None until statements can be written: the two file options are then disabled.
    std::shared_ptr<CustomerStatementExporter> exporter;
    // The WhatsApp outbox: true when the cloud took the event (or had it), false when it could
    // not be reached; throws on a refusal.
    std::function<QCoro::Task<bool>(Json event)> sendDirectly;
    std::function<QCoro::Task<>(Json event)> enqueue;
    // Starts sending the queue without waiting for it.
    std::function<void()> startFlush;
    // The shop's settings, read once per action; none when absent.
    std::function<std::optional<Settings>()> settings;
    const Clock* clock = &SystemClock::instance();
};

// The statement export sheet without widgets: its three options, one action at a time, and the
// WhatsApp balance summary under one event id for the whole opening, so a press after an
// uncertain failure cannot send it twice. Main thread; keep it alive (shared) until an action
// has finished.
class StatementExportSheet {
public:
    enum class Action { none, whatsAppSummary, pdf, excel };
    enum class Tone { positive, negative, muted };
    struct Option {
        Action action = Action::none;
        QString title;
        QString subtitle;
        bool isEnabled = false;
        bool isLoading = false;
        // Why a disabled option cannot be used, when that is not plain from its subtitle.
        std::optional<QString> tooltip;
    };
    // What the WhatsApp confirmation shows.
    struct SummaryQuestion {
        QString title;
        QString body;
        QString recipient;
        QString balanceText;
        Tone tone = Tone::muted;
    };
    using Confirm = std::function<QCoro::Task<bool>(SummaryQuestion question)>;
    struct Outcome {
        // True: the action ended well and the sheet closes.
        bool closes = false;
        // Green when `closes`, red otherwise; none when nothing is said (a declined question).
        std::optional<QString> notice;
    };

    static inline const QString unavailable = QStringLiteral("Bu özellik henüz kullanılamıyor.");
    static inline const QString sentText = QStringLiteral("Cari bakiye özeti WhatsApp üzerinden gönderildi.");
    static inline const QString queuedText = QStringLiteral("Cari bakiye özeti WhatsApp kuyruğuna eklendi.");
    static inline const QString sendFailurePrefix = QStringLiteral("WhatsApp bildirimi gönderilemedi: ");

    StatementExportSheet(CustomerEntity customer, std::vector<FinancialTransactionEntity> transactions,
                         StatementExportServices services);

    // "Bakiye: ₺0.00 (Bakiyesiz)", "Alacak: ₺12.50", "Borç: TL1250.50": two decimals, a dot.
    static QString formatBalanceText(double balance, const QString& currency = QStringLiteral("₺"));
    static Tone toneOf(double balance);

    const CustomerEntity& customer() const { return customer_; }
    // "<n> hareket — <balance with ₺>".
    QString countLine() const;
    std::vector<Option> options() const;
    bool isBusy() const { return running_ != Action::none; }
    Action running() const { return running_; }

    // The PDF or the workbook, written then shared. Refused (nothing happens) while busy or
    // without an exporter.
    QCoro::Task<Outcome> exportFile(Action action);
    // Asks `confirm`, then sends the summary or queues it when the cloud is not reached.
    QCoro::Task<Outcome> sendSummary(Confirm confirm);

    // The event as the outbox takes it; its id is made once per opening.
    Json summaryEvent(const QString& currency, const QString& businessName);
    QString summaryMessage(const QString& currency, const QString& businessName) const;

private:
    bool hasPhone() const { return !customer_.phone.trimmed().isEmpty(); }

    const CustomerEntity customer_;
    const std::vector<FinancialTransactionEntity> transactions_;
    const StatementExportServices services_;
    Action running_ = Action::none;
    std::optional<QString> eventId_;
};

}  // namespace korvala
