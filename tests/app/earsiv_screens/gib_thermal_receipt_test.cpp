/*
 * Three invoice records go through the controller's printThermalReceipt to a fake printer on the
 * loopback interface, and the bytes it receives are turned back into text and searched for the
 * expected lines. SetUp listens first, then builds the container anew, then routes the receipts to
 * the printer's port; the last step needs both of the others. One printer serves a whole test, so
 * its connections count up from case to case.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "domain/models/auth_user.h"
#include "providers/auth_providers.h"
#include "providers/gib_invoice_controller_providers.h"
#include "providers/printing_providers.h"
#include "support/escpos_text.h"
#include "support/fake_tcp_printer.h"
#include "support/list_container_fixture.h"
#include "support/receipt_printer_route.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// An invoice's information slip from the controller to a loopback receipt printer.
class GibThermalReceiptTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        ASSERT_TRUE(printer_.listen());
        AuthUser user;
        user.id = QStringLiteral("user-1");
        user.name = QStringLiteral("Ayşe");
        user.role = UserRole::admin;
        // Dropped first, so the old container is gone before makeContainer builds the next one;
        // plain assignment would let the two overlap.
        container_.reset();
        container_ = makeContainer(
            {currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)),
             printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); })});
        // Goes through the rebuilt container; done earlier, the route would be set through a
        // repository of the container just dropped.
        routeReceiptsToLoopback(*container().read(printingRepositoryProvider), printer_.port());
    }

    // Type and status vary while the money stays fixed: 2 x 50.00 is 100 net, 20 % VAT adds 20,
    // and the total is 120.
    static GibInvoiceRecord record(const QString& type, GibInvoiceStatus status) {
        GibInvoiceRecord invoice;
        invoice.id = QStringLiteral("rec-0001-aaaa");
        invoice.gibUuid = QStringLiteral("3f2a9c1e-5b7d-4e21-9a0f-6c8d2b1e4f70");
        invoice.invoiceNumber = QStringLiteral("GIB2026000000042");
        invoice.invoiceType = type;
        invoice.status = status;
        invoice.recipient = Json{{"titleOrName", "Çınar Kuruyemiş"}, {"identifier", "11111111110"}, {"city", "Giresun"}};
        invoice.items = {Json{{"name", "Fındık İçi"}, {"quantity", 2}, {"unitPrice", 50.0}, {"vatRate", 20}, {"unit", "KGM"}}};
        invoice.totalWithoutVat = 100;
        invoice.totalVat = 20;
        invoice.totalAmount = 120;
        invoice.createdAt = Timestamp::fromLocal(2026, 12, 28, 14, 5, 0);
        invoice.signedAt = invoice.createdAt;
        return invoice;
    }

    FakeTcpPrinter printer_;
};

TEST_P(GibThermalReceiptTest, TheSlipNamesTheDocumentItsStateAndItsTotals) {
    struct Case {
        const char* name;
        QString type;
        GibInvoiceStatus status;
        QStringList lines;
    };
    const Case cases[] = {
        {"signed invoice", QStringLiteral("SATIS"), GibInvoiceStatus::signed_,
         {QStringLiteral("[ E-ARSIV FATURA BILGI FISI ]"), QStringLiteral("Durum: RESMI ONAYLI (GIB)"),
          QStringLiteral("Belge No: GIB2026000000042"), QStringLiteral("Hesaplanan KDV:"), QStringLiteral("ODENECEK TOPLAM")}},
        {"cancelled producer receipt", QStringLiteral("MUSTAHSIL"), GibInvoiceStatus::cancelled,
         {QStringLiteral("[ IPTAL e-MUSTAHSIL MAKBUZU ]"), QStringLiteral("Durum: IPTAL EDILDI"),
          QStringLiteral("Stopaj + Borsa Kesinti:"), QStringLiteral("NET ODENECEK")}},
        {"draft awaiting the code", QStringLiteral("SATIS"), GibInvoiceStatus::pendingSms,
         {QStringLiteral("[ E-ARSIV FATURA TASLAGI ]"), QStringLiteral("Durum: TASLAK - SMS ONAYI BEKLIYOR")}},
    };
    GibInvoiceController& controller = *container().read(gibInvoiceControllerProvider);
    int printed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(controller.printThermalReceipt(record(c.type, c.status)));
        ++printed;
        // The slip is complete once its connection is closed, so the wait asks for that as well as
        // for the count. With printed at 2, two connections must exist and the one at index 1 must
        // be closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printer_.connectionCount() == printed && printer_.isClosed(printed - 1); }, 60'000));
        const QString text = escPosText(printer_.received(printed - 1));
        for (const QString& line : c.lines) EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        // The slip is printed in plain letters throughout, the party's name too; the ETTN whole.
        const QString party = c.type == QLatin1String("MUSTAHSIL") ? QStringLiteral("Uretici: ") : QStringLiteral("Alici: ");
        EXPECT_TRUE(text.contains(party + QStringLiteral("Cinar Kuruyemis"))) << text.toStdString();
        // The 36 characters may be broken over two lines of the slip, so newlines are taken out of
        // a copy before the search.
        EXPECT_TRUE(QString(text).remove(u'\n').contains(QStringLiteral("3f2a9c1e-5b7d-4e21-9a0f-6c8d2b1e4f70")));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, GibThermalReceiptTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
