#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "presentation/widgets/app_notification_host.h"

class QObject;

namespace korvala {

class HazelnutController;
class WhatsAppSender;

// Where the producer's documents go. Any getter may give none; the wiring reads the container at
// each call.
struct EscrowDocumentPorts {
    std::function<std::shared_ptr<HazelnutController>()> controller;
    std::function<std::shared_ptr<WhatsAppSender>()> whatsApp;
    // The shop's name the held settings give; empty: the default one. May throw.
    std::function<QString()> businessName;
    // The e-producer-receipt dialog, awaited until it closes; none while the shop has none.
    std::function<QCoro::Task<>(CustomerEntity producer, HazelnutPriceCutEntity cut)> gibMustahsilDialog;
    std::function<void(AppNotice)> notify;
    // Debug lines; default qDebug.
    std::function<void(const QString&)> log;
    // The screen the awaits end with; none: unguarded.
    QObject* anchor = nullptr;
};

// The documents of the producer's escrow cards and history lines, printed and sent again. A
// history line's documents are rebuilt from the line, never from the stored rows; nothing is
// written. Failures end as red notices and never throw, except the cancelled await of a screen
// that is gone. Main thread.
class EscrowDocumentActions {
public:
    static inline const QString kEscrowEventKey = QStringLiteral("hazelnut_escrow_created");
    static inline const QString kCutEventKey = QStringLiteral("hazelnut_price_cut");

    EscrowDocumentActions(CustomerEntity customer, EscrowDocumentPorts ports);

    // An escrow card's actions; `openKg` is the producer's open kg of the tab's last build.
    QCoro::Task<> printEscrowReceipt(CustomerHazelnutEscrowEntity escrow, double openKg);
    QCoro::Task<> printEscrowLabels(CustomerHazelnutEscrowEntity escrow);
    QCoro::Task<> sendEscrowText(CustomerHazelnutEscrowEntity escrow, double openKg);
    // The producer's purchases as a workbook the controller opens.
    void exportProducerWorkbook();

    // A history line's documents.
    QCoro::Task<> printLine(CustomerEscrowMovementEntity line);
    QCoro::Task<> printLineLabels(CustomerEscrowMovementEntity line);
    QCoro::Task<> sendLineText(CustomerEscrowMovementEntity line);
    void openLinePdf(const CustomerEscrowMovementEntity& line);
    bool hasGibDialog() const { return static_cast<bool>(ports_.gibMustahsilDialog); }
    QCoro::Task<> openLineGibDialog(CustomerEscrowMovementEntity line);

    const CustomerEntity& customer() const { return customer_; }

private:
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task);
    std::shared_ptr<HazelnutController> controller() const;
    QString businessName() const;
    QCoro::Task<> send(QString eventKey, QString text);
    void notify(const QString& text, const QColor& color) const;
    void log(const QString& line) const;

    const CustomerEntity customer_;
    const EscrowDocumentPorts ports_;
};

}  // namespace korvala
