#pragma once

#include <QApplication>
#include <QDialog>

#include "app/hazelnut_wizard/hazelnut_submit_fixture.h"
#include "presentation/controllers/customer_escrow_tab_notifier.h"
#include "presentation/controllers/escrow_document_actions.h"
#include "providers/whatsapp_sender_provider.h"
#include "support/escpos_text.h"
#include "support/shown_notices.h"

namespace korvala::testing {

// A producer's shop on a real legacy or core file: receipts and labels to printers on
// 127.0.0.1, texts to the fake cloud, PDFs caught before a viewer opens them, and every notice
// the producer's screens give in one log.
class CustomerEscrowTest : public HazelnutSubmitTest {
protected:
    void SetUp() override {
        HazelnutSubmitTest::SetUp();
        ASSERT_TRUE(labels_.listen());
        routeLabelsToLoopback();
        takeShownNotices();
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top)) top->deleteLater();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        takeShownNotices();
        HazelnutSubmitTest::TearDown();
    }

    void routeLabelsToLoopback() {
        PrintingRepository& printing = *container().read(printingRepositoryProvider);
        const Timestamp now = SystemClock::instance().now();
        PrinterDeviceProfile device;
        device.id = QStringLiteral("etiket");
        device.name = QStringLiteral("Etiket Yazıcısı");
        device.language = PrinterLanguage::tspl;
        device.transport = PrinterTransportKind::tcp;
        device.transportConfig = Json{{"host", "127.0.0.1"}, {"port", labels_.port()}};
        device.capabilities = Json{{"labelWidthMm", 50}, {"labelHeightMm", 30}};
        device.createdAt = now;
        device.updatedAt = now;
        printing.saveDevice(device);
        printing.saveRoute({PrintDocumentKind::productLabel, device.id, QStringLiteral("product-label-default-v1"), now});
    }
    // The print queue cannot take a job: every print is refused when queued.
    void breakPrintQueue() { db().execute(QStringLiteral("ALTER TABLE print_jobs RENAME TO print_jobs_away")); }
    void mendPrintQueue() { db().execute(QStringLiteral("ALTER TABLE print_jobs_away RENAME TO print_jobs")); }
    // The warehouse holds `kg`, so escrows seeded beside it can go back out.
    void stock(const QString& warehouseId, double kg) {
        shopFile().execute(QStringLiteral("UPDATE warehouses SET current_stock_kg = ? WHERE id = ?"), {kg, warehouseId});
    }
    // The documents' ports over the container, their notices and debug lines into the log.
    EscrowDocumentPorts documentPorts() {
        ProviderContainer* c = &container();
        EscrowDocumentPorts ports;
        ports.controller = [c] { return c->read(hazelnutControllerProvider); };
        ports.whatsApp = [c] { return c->read(whatsAppSenderProvider); };
        ports.businessName = [] { return QStringLiteral("Karadeniz Fındık"); };
        if (hasGibDialog_) {
            ports.gibMustahsilDialog = [this](CustomerEntity producer, HazelnutPriceCutEntity cut) -> QCoro::Task<> {
                log_ << QStringLiteral("e-müstahsil ") + producer.name + QStringLiteral(" ") + cut.id + QStringLiteral(" ") +
                            QString::number(cut.totalAmount, 'f', 2);
                co_return;
            };
        }
        ports.notify = [this](AppNotice notice) {
            log_ << QStringLiteral("notice ") + notice.backgroundColor.value_or(QColor()).name() + QStringLiteral(" ") + notice.text;
        };
        ports.log = [this](const QString& line) { debug_ << line; };
        return ports;
    }
    // The receipt printer's text of every job so far.
    QString printedText() { return escPosText(outputs_.receipts.allReceived()); }

    FakeTcpPrinter labels_;
};

}  // namespace korvala::testing
