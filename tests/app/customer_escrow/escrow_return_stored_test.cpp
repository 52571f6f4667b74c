#include <gtest/gtest.h>

#include "customer_escrow_fixture.h"
#include "presentation/controllers/escrow_return_form.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "providers/hazelnut_providers.h"

namespace korvala::testing {
namespace {

const QString kReturnGreen = QStringLiteral("#086b48");
const QString kReturnOrange = QStringLiteral("#ef6c00");
const QString kReturnRed = QStringLiteral("#dc2626");

// The return's submission over a real shop file, with the dialog's close and notices in one log.
class EscrowReturnStoredTest : public CustomerEscrowTest {
protected:
    void SetUp() override {
        CustomerEscrowTest::SetUp();
        grower_ = producer(QStringLiteral("c1"), QStringLiteral("Recep Özdemir"));
        lot_ = escrow(QStringLiteral("e1"), QStringLiteral("c1"), 640, 52);
        escrow(QStringLiteral("e2"), QStringLiteral("c1"), 100, 50, 3);
        stock(QStringLiteral("w1"), 740);
    }

    EscrowReturnPorts returnPorts(std::shared_ptr<HazelnutController> controller = nullptr) {
        ProviderContainer* c = &container();
        EscrowReturnPorts ports;
        ports.controller = [c, controller] { return controller ? controller : c->read(hazelnutControllerProvider); };
        ports.whatsApp = [c] { return c->read(whatsAppSenderProvider); };
        ports.notify = [this](AppNotice notice) {
            log_ << QStringLiteral("notice ") + notice.backgroundColor.value_or(QColor()).name() + QStringLiteral(" ") + notice.text;
        };
        ports.isShown = [this] { return isShown_; };
        ports.close = [this] {
            log_ << QStringLiteral("close");
            isShown_ = false;
        };
        ports.changed = [this] { ++changes_; };
        ports.log = [this](const QString& line) { debug_ << line; };
        return ports;
    }
    void submit(EscrowReturnForm& form, EscrowReturnPorts ports) {
        isShown_ = true;
        EscrowReturnSubmission submission(form, std::move(ports));
        runTask(submission.submit(), 60000);
    }
    int returnRows() { return rows(QStringLiteral("warehouse_hazelnut_movements"), QStringLiteral("movement_type = 'RETURN_OUT'")); }
    double remainingOf(const QString& id) {
        const auto row = shopFile().queryOne(QStringLiteral("SELECT remaining_kg FROM customer_hazelnut_escrow WHERE id = ?"), {id});
        return row ? row->textOr(QStringLiteral("remaining_kg")).toDouble() : -1;
    }

    CustomerEntity grower_;
    CustomerHazelnutEscrowEntity lot_;
    int changes_ = 0;
};

// "1.250" is a kilo and a quarter: it leaves the escrow and the warehouse, the record prints with
// the producer's new total, the text goes out, and the dialog closes on green.
TEST_P(EscrowReturnStoredTest, AReturnIsStoredPrintedAndSentThenTheDialogCloses) {
    EscrowReturnForm form(grower_, lot_, 100);
    form.setKgText(QStringLiteral("1.250"));
    form.setReason(QStringLiteral(" çuval yırtık "));
    form.setWhatsAppOn(true);
    submit(form, returnPorts());

    EXPECT_EQ(log_, (QStringList{QStringLiteral("close"),
                                 QStringLiteral("notice ") + kReturnGreen +
                                     QStringLiteral(" 1,25 kg emanet fındık iadesi tamamlandı ve depo stoğundan düşüldü.")}));
    EXPECT_EQ(returnRows(), 1);
    EXPECT_NEAR(remainingOf(QStringLiteral("e1")), 638.75, 1e-9);
    EXPECT_TRUE(outputs_.receipts.waitForBytes(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs_.cloud.whatsappEvents().empty(); }, 60'000));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("hazelnut_escrow_created 0532 111 22 33")});
    EXPECT_TRUE(lastTextBody().contains(QStringLiteral("çuval yırtık"))) << lastTextBody().toStdString();
    // The text carries the total over both escrows, read again after the return.
    EXPECT_TRUE(lastTextBody().contains(QStringLiteral("738,75"))) << lastTextBody().toStdString();
}

// Whatever the controller refuses keeps the dialog and its input, busy off, with "Hata: …"; a
// kg the form refuses calls nothing.
TEST_P(EscrowReturnStoredTest, ARefusedReturnKeepsTheDialogOpenAndStoresNothing) {
    stock(QStringLiteral("w1"), 10);
    EscrowReturnForm form(grower_, lot_, 100);
    form.setKgText(QStringLiteral("600"));
    submit(form, returnPorts());
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].startsWith(QStringLiteral("notice ") + kReturnRed + QStringLiteral(" Hata: "))) << log_[0].toStdString();
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(form.kgText(), QStringLiteral("600"));
    EXPECT_TRUE(isShown_);
    EXPECT_EQ(returnRows(), 0);
    EXPECT_DOUBLE_EQ(remainingOf(QStringLiteral("e1")), 640);

    log_.clear();
    form.setKgText(QStringLiteral("640,002"));
    EscrowReturnSubmission refused(form, returnPorts());
    runTask(refused.submit(), 5000);
    EXPECT_EQ(refused.kgError(), QStringLiteral("Kalan emanetten (640 kg) fazla olamaz."));
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_EQ(returnRows(), 0);
}

// After the stored return neither a dead receipt printer nor a failing read of the escrows may
// invite a second return: the dialog closes on orange naming what went wrong, one return row.
TEST_P(EscrowReturnStoredTest, FailuresAfterTheStoredReturnOnlyWarnAndTheDialogCloses) {
    struct Case {
        const char* name;
        bool isPrinterGone;
        bool isReadBroken;
        QString warning;
    };
    for (const Case& c : std::vector<Case>{{"printer gone", true, false, QStringLiteral("Makbuz: ")},
                                           {"escrows unreadable", false, true, QStringLiteral("Emanet listesi okunamadı: ")}}) {
        SCOPED_TRACE(c.name);
        log_.clear();
        const int before = returnRows();
        if (c.isPrinterGone) breakPrintQueue();
        std::shared_ptr<HazelnutController> controller;
        if (c.isReadBroken) {
            // The escrows go unreadable once the return has refreshed the screens.
            HazelnutControllerParts parts = hazelnutControllerParts(container(), container().read(hazelnutRepositoryProvider));
            auto refresh = parts.refresh;
            auto isBroken = std::make_shared<bool>(false);
            parts.refresh = [this, refresh, isBroken](const HazelnutRefresh& what) {
                if (refresh) refresh(what);
                if (*isBroken) return;
                *isBroken = true;
                shopFile().execute(QStringLiteral("ALTER TABLE customer_hazelnut_escrow RENAME TO customer_hazelnut_escrow_away"));
            };
            controller = std::make_shared<HazelnutController>(std::move(parts));
        }
        EscrowReturnForm form(grower_, lot_, 100);
        form.setKgText(QStringLiteral("40"));
        submit(form, returnPorts(controller));
        if (c.isReadBroken) {
            shopFile().execute(QStringLiteral("ALTER TABLE customer_hazelnut_escrow_away RENAME TO customer_hazelnut_escrow"));
        }
        ASSERT_EQ(log_.size(), 2) << log_.join(u'\n').toStdString();
        EXPECT_EQ(log_[0], QStringLiteral("close"));
        EXPECT_TRUE(log_[1].startsWith(QStringLiteral("notice ") + kReturnOrange +
                                       QStringLiteral(" 40 kg emanet iadesi tamamlandı ancak yazdırma uyarısı: ") + c.warning))
            << log_[1].toStdString();
        EXPECT_EQ(returnRows(), before + 1);
        if (c.isPrinterGone) mendPrintQueue();
    }
    EXPECT_NEAR(remainingOf(QStringLiteral("e1")), 560, 1e-9);
}

// A return of everything left closes the escrow at 0 kg: the tab shows it closed, counts only
// the other one, and the warehouse check no longer sees it open.
TEST_P(EscrowReturnStoredTest, AFullReturnClosesTheEscrowForTheTabAndTheWarehouse) {
    EscrowReturnForm form(grower_, lot_, 100);
    submit(form, returnPorts());
    EXPECT_EQ(remainingOf(QStringLiteral("e1")), 0.0);
    CustomerEscrowTabNotifier notifier(container(), grower_);
    const CustomerEscrowTabState& state = notifier.state();
    ASSERT_EQ(state.closedCards.size(), 1u);
    EXPECT_EQ(state.closedCards.front().badge, QStringLiteral("KAPANDI"));
    EXPECT_EQ(state.statistics.openCount, 1);
    EXPECT_DOUBLE_EQ(state.statistics.openKg, 100);
    EXPECT_EQ(rows(QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("warehouse_id = 'w1' AND remaining_kg > 0")), 1);
    // The history gained the return line, newest first.
    ASSERT_FALSE(state.months.empty());
    EXPECT_EQ(state.months.front().lines.front().kind, escrow_history::MovementKind::giveBack);
}

// The tab follows the controller's writes: a return drops the producer's lists and the notifier
// hears it.
TEST_P(EscrowReturnStoredTest, TheTabIsToldOfAReturnThroughItsWatchedLists) {
    CustomerEscrowTabNotifier notifier(container(), grower_);
    int heard = 0;
    notifier.setOnChanged([&] { ++heard; });
    EXPECT_EQ(notifier.state().statistics.openCount, 2);
    EscrowReturnForm form(grower_, lot_, 100);
    form.setKgText(QStringLiteral("40"));
    submit(form, returnPorts());
    EXPECT_GT(heard, 0);
    notifier.refresh();
    EXPECT_DOUBLE_EQ(notifier.state().statistics.openKg, 700);
    EXPECT_EQ(notifier.state().movementCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, EscrowReturnStoredTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
