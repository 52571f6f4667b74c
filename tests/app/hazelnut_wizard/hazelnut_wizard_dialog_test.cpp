/*
 * Drives the hazelnut wizard as a real modal dialog over a shown parent window, using button
 * clicks and key presses and then checking the chrome, the wizard state and the shop file. A
 * typical test sizes the window, starts the wizard as a coroutine task, acts on the visible view,
 * closes the dialog and runs the task to its result. Closing or cancelling yields an empty
 * optional, while finishing yields a value. The dialog has to be closed before its task is
 * awaited, because the task ends with the dialog. Each test runs once per storage backend.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "hazelnut_wizard_fixture.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/quick_warehouse_dialog.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;

// Looks among the top-level widgets because a dialog is a window of its own even when it has a
// parent. Hidden dialogs are passed over, so one that was closed but not yet deleted is not found.
// Returns null when nothing visible has the name.
QDialog* shownDialog(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return qobject_cast<QDialog*>(top);
    }
    return nullptr;
}

class HazelnutWizardDialogTest : public HazelnutWizardWindowTest {
protected:
    // The base must run first, since it builds the container and the file that the rows go into.
    // The warehouse comes before the escrow because the escrow helper writes "w1" as the warehouse
    // id of its rows. The negative balance makes this a producer who owes the shop 1,250.50 lira.
    void SetUp() override {
        HazelnutWizardWindowTest::SetUp();
        warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
        producer_ = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"), -1250.5);
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), 640.5, 52, 1);
    }
    // Hides the base fixture's open(), which builds a bare state without any widgets. Here the
    // same name shows the dialog and returns its pending task.
    QCoro::Task<std::optional<bool>> open(HazelnutWizardOpening opening) { return openWizard(std::move(opening)); }
    static QString rightLabel(HazelnutWizardChrome& chrome) { return chrome.rightButton()->accessibleName(); }
    // The guard's question answered with "Kal" (stay) or "Çık" (leave).
    void answer(bool isLeaving) {
        // The ASSERT macros return from the enclosing function without a value, so this helper has
        // to stay void.
        QDialog* question = view()->guard()->question();
        ASSERT_NE(question, nullptr);
        auto* footer = question->findChild<PosDialogFooter*>();
        (isLeaving ? footer->confirmButton() : footer->cancelButton())->click();
        // Lets the question close and, when leaving, the wizard behind it too, before the caller
        // looks at either.
        settle();
    }

    // The entity as stored in SetUp, balance included, ready to be passed to an opening.
    CustomerEntity producer_;
};

TEST_P(HazelnutWizardDialogTest, FromNineHundredPixelsACentredDialogNarrowerTheWholeWindow) {
    struct Case {
        QSize window;
        QSize shown;
        bool isFullWindow;
    };
    // Below 900 px of width the dialog takes the window's exact size. From there the expected
    // sizes leave 64 px of width and 48 px of height free, capped at 900 × 800: 900 × 700 gives
    // 836 × 652, 1024 × 600 reaches the width cap at 900 × 552, and 1280 × 900 reaches both caps.
    for (const Case& c : std::vector<Case>{{{599, 500}, {599, 500}, true},
                                          {{899, 700}, {899, 700}, true},
                                          {{900, 700}, {836, 652}, false},
                                          {{1024, 600}, {900, 552}, false},
                                          {{1280, 900}, {900, 800}, false}}) {
        SCOPED_TRACE(c.window.width());
        window(c.window);
        QCoro::Task<std::optional<bool>> wizard = open(forProducer(producer_));
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(dialog()->size(), c.shown);
        EXPECT_EQ(dialog()->property("isFullWindow").toBool(), c.isFullWindow);
        EXPECT_TRUE(dialog()->isModal());
        // A press outside the dialog lands on the window behind it and closes nothing.
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(2, 2));
        settle();
        EXPECT_TRUE(dialog()->isVisible());
        // The badge's frame has its own breakpoint at 600 px, so among these cases just the 599 px
        // window goes without it, although 899 px is still a full-window dialog.
        EXPECT_EQ(view()->chrome()->badge()->property("isFramed").toBool(), c.window.width() >= 600);
        chrome().closeButton()->click();
        // Nothing was typed, so the close button ends the wizard without a question and the task
        // gives no value.
        EXPECT_EQ(runTask(std::move(wizard), 5000), std::nullopt);
    }
}

TEST_P(HazelnutWizardDialogTest, EscapeAsksOnlyWhenAGrossWeightWasTyped) {
    window({1280, 720});
    QCoro::Task<std::optional<bool>> clean = open(forProducer(producer_));
    // Sack count and yield do not count as typed work, so Escape closes at once. If they did, the
    // guard's question would hold the dialog open and the task below would not finish.
    view()->state().edit([](HazelnutWizardDialogState& s) {
        s.sackCountText = QStringLiteral("12");
        s.rendimentText = QStringLiteral("55");
    });
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(runTask(std::move(clean), 5000), std::nullopt);

    QCoro::Task<std::optional<bool>> typed = open(forProducer(producer_));
    // A gross weight does count, so the same key now brings up the question instead of closing.
    view()->state().edit([](HazelnutWizardDialogState& s) { s.grossWeightText = QStringLiteral("1.250"); });
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    answer(false);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    // Staying must keep the typed text exactly as it was, not only keep the dialog on screen.
    EXPECT_EQ(view()->state().state().grossWeightText, "1.250");
    // The close button asks the same question.
    chrome().closeButton()->click();
    settle();
    answer(true);
    EXPECT_EQ(runTask(std::move(typed), 5000), std::nullopt);
}

TEST_P(HazelnutWizardDialogTest, TheBarsFollowTheStepsAndOnlyDoneStepsCanBeChosen) {
    // 200'000 kuruş is an open advance of 2,000 lira. It is recorded before the wizard opens so
    // that the producer's context load finds it and the offset step joins the list.
    advance(QStringLiteral("c1"), 200'000);
    window({1280, 720});
    QCoro::Task<std::optional<bool>> wizard = open(forProducer(producer_));
    HazelnutWizardState& state = view()->state();
    // The step count depends on the loaded advances, so both loads are awaited first. The round
    // limit keeps a load that does not end from hanging the test; the assertion that follows then
    // reports it.
    for (int round = 0; round < 50 && (state.state().warehouses.empty() || state.state().isCustomerLoading); ++round) settle();
    ASSERT_EQ(chrome().stepItems().size(), 3u) << "weighing, advance offset, confirm";
    EXPECT_EQ(chrome().leftButton()->text(), "Vazgeç");
    EXPECT_FALSE(chrome().rightButton()->isEnabled());

    state.edit([](HazelnutWizardDialogState& s) { s.grossWeightText = QStringLiteral("1.250,5"); });
    // The label carries the net weight. It equals the typed gross here, which shows that an
    // untouched sack count takes off no tare.
    EXPECT_EQ(rightLabel(chrome()), "Avans Düşümüne Geç (1.250,5 kg)");
    EXPECT_TRUE(chrome().rightButton()->isEnabled());
    // Enter on the page is Next.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(state.state().currentStepKind(), WizardStepKind::advanceOffset);
    EXPECT_EQ(chrome().leftButton()->text(), "←  Geri");
    EXPECT_FALSE(chrome().rightButton()->isEnabled()) << "a free advance waits for the day's price";
    state.edit([](HazelnutWizardDialogState& s) { s.marketPriceText = QStringLiteral("130"); });
    EXPECT_EQ(rightLabel(chrome()), "Son Kontrole Geç (1.250,5 kg)");
    chrome().rightButton()->click();
    ASSERT_TRUE(chrome().isFinalShown());
    EXPECT_EQ(rightLabel(chrome()), "Emaneti Onayla ve Kaydet");
    settle();
    // The row is wider than its room beside the producer's badge: the current step stays in view.
    QToolButton* current = chrome().stepItems()[2];
    // The item's parent is the row and the row's parent is the visible room around it. Mapping the
    // item into the room's coordinates shows whether it is fully inside, which its position in the
    // row alone would not tell.
    QWidget* room = current->parentWidget()->parentWidget();
    EXPECT_TRUE(room->rect().contains(QRect(current->mapTo(room, QPoint(0, 0)), current->size())))
        << "\"Son Kontrol\" is cut";

    const std::vector<QToolButton*>& items = chrome().stepItems();
    EXPECT_EQ(items[0]->accessibleName(), "Tartı & Depo");
    // The current step takes no focus and its click changes nothing, unlike a done step, which can
    // be reached by keyboard.
    EXPECT_EQ(items[2]->focusPolicy(), Qt::NoFocus);
    items[2]->click();
    EXPECT_EQ(state.state().stepIndex, 2);
    // Going back makes index 2 a later step again even though it was already visited, so the click
    // below must leave the wizard at index 1.
    state.goPrev();
    chrome().stepItems()[2]->click();
    EXPECT_EQ(state.state().stepIndex, 1) << "a later step";
    // Space on a done item, as the keyboard reaches it.
    QToolButton* done = chrome().stepItems()[0];
    EXPECT_EQ(done->focusPolicy(), Qt::StrongFocus);
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Space);
    EXPECT_EQ(state.state().stepIndex, 0);
    // Jumping back to a done step keeps what was typed there.
    EXPECT_EQ(state.state().grossWeightText, "1.250,5");

    // While the wizard is storing, neither closing nor going back is offered, so the dialog cannot
    // leave in the middle of the write.
    state.setSubmitting(true);
    EXPECT_FALSE(chrome().closeButton()->isEnabled());
    EXPECT_FALSE(chrome().leftButton()->isEnabled());
    state.setSubmitting(false);
    // Finishing passes its value through to the awaiting caller. It raises no question, although a
    // gross weight is typed.
    view()->finish(true);
    EXPECT_EQ(runTask(std::move(wizard), 5000), std::optional<bool>(true));
}

TEST_P(HazelnutWizardDialogTest, EachOpenerOpensItsOperation) {
    window({1280, 720});
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(QWidget*, ProviderContainer&)> opener;
        Mode mode;
        bool allowModeSwitch;
        bool hasTarget;
        const char* firstStep;
    };
    const CustomerEntity c1 = producer_;
    // SetUp already stored an escrow with id "e1", so this second one gets id "e2" despite the
    // variable's name.
    const CustomerHazelnutEscrowEntity e1 = escrow(QStringLiteral("e2"), QStringLiteral("c1"), 120.5, 50, 3);
    // Both intake operations let the user switch mode, while cuts and advances are fixed. A target
    // escrow is set just for the cut of one escrow; the pool cut has the same mode and first step
    // but no target. The lambdas copy the entities they pass on.
    const std::vector<Case> cases{
        {"escrow", [c1](QWidget* w, ProviderContainer& c) { return showAddEscrowDialog(w, c, c1); }, Mode::intakeEscrow, true,
         false, "Tartı & Depo"},
        {"direct", [c1](QWidget* w, ProviderContainer& c) { return showDirectPurchaseDialog(w, c, c1); }, Mode::intakeDirect,
         true, false, "Tartı & Depo"},
        {"one escrow", [c1, e1](QWidget* w, ProviderContainer& c) { return showPriceCutDialog(w, c, c1, e1); }, Mode::priceCut,
         false, true, "Miktar & Fiyat"},
        {"pool", [c1](QWidget* w, ProviderContainer& c) { return showBulkPriceCutDialog(w, c, c1); }, Mode::priceCut, false,
         false, "Miktar & Fiyat"},
        {"advance", [c1](QWidget* w, ProviderContainer& c) { return showAddAdvanceDialog(w, c, c1); }, Mode::advance, false,
         false, "Avans & Tutar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<> task = c.opener(window_.get(), container());
        settle();
        ASSERT_NE(view(), nullptr);
        const HazelnutWizardDialogState& s = view()->state().state();
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.allowModeSwitch, c.allowModeSwitch);
        EXPECT_EQ(s.targetEscrow.has_value(), c.hasTarget);
        EXPECT_EQ(chrome().stepItems().front()->accessibleName(), c.firstStep);
        // On the first step the left button cancels, and as nothing was typed the opener's task
        // can finish straight away.
        chrome().leftButton()->click();
        runTask(std::move(task), 5000);
        settle();
    }
}

TEST_P(HazelnutWizardDialogTest, AQuickWarehouseIsAddedBehindTheStockRight) {
    struct Case {
        UserRole role;
        bool isAllowed;
    };
    for (const Case& c : std::vector<Case>{{UserRole::owner, true}, {UserRole::cashier, false}}) {
        SCOPED_TRACE(c.isAllowed ? "owner" : "cashier");
        // The old window and any dialog waiting for deletion must go before signIn replaces the
        // container, because those widgets were opened on the old one.
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        signIn(c.role);
        window({1280, 720});
        QCoro::Task<std::optional<bool>> wizard = open(forProducer(producer_));
        settle();
        QDialog* quick = openQuickWarehouseDialog(*view());
        settle();
        // Read anew in each round, since the owner's round leaves one more warehouse than SetUp
        // made.
        const std::int64_t before = shopFile().queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses")).value_or(-1);
        if (!c.isAllowed) {
            // A role without the right gets a null pointer and a separate dialog that names the
            // refused action.
            EXPECT_EQ(quick, nullptr);
            QDialog* denied = shownDialog(QStringLiteral("accessDeniedDialog"));
            ASSERT_NE(denied, nullptr);
            EXPECT_EQ(denied->windowTitle(), "Yetki Hatası");
            EXPECT_TRUE(denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text().contains("Yeni Depo Oluşturma"));
            denied->reject();
        } else {
            ASSERT_NE(quick, nullptr);
            EXPECT_EQ(quick->windowTitle(), "Hızlı Depo / Silo Ekle");
            auto* name = quick->findChild<QLineEdit*>(QStringLiteral("quickWarehouseName"));
            EXPECT_EQ(quick->focusWidget(), name);
            EXPECT_EQ(name->placeholderText(), "Örn: Depo 2, Silo B");
            auto* footer = quick->findChild<PosDialogFooter*>();
            // The first click is made with an empty name, and the dialog has to stay open for the
            // second try.
            footer->confirmButton()->click();
            settle();
            EXPECT_TRUE(quick->isVisible()) << "a blank name adds nothing";
            QTest::keyClicks(name, QStringLiteral("Silo Ç"));
            footer->confirmButton()->click();
            settle();
            EXPECT_EQ(shopFile().queryInt64(QStringLiteral("SELECT COUNT(*) FROM warehouses")).value_or(-1), before + 1);
            const HazelnutWizardDialogState& s = view()->state().state();
            // The added warehouse is also selected in the wizard behind, so the user need not look
            // for it in the list.
            ASSERT_TRUE(s.selectedWarehouse());
            EXPECT_EQ(s.selectedWarehouse()->name, "Silo Ç");
        }
        chrome().closeButton()->click();
        EXPECT_EQ(runTask(std::move(wizard), 5000), std::nullopt);
        settle();
    }
}

// Pictures for the eye, in light and dark: dialog at 1280 × 720 and 1024 × 600, the whole
// window at 899 px, in each mode.
TEST_P(HazelnutWizardDialogTest, PicturesOfEveryModeAtTheThreeSizes) {
    if (isCore()) GTEST_SKIP() << "the screens look the same on either file";
    advance(QStringLiteral("c1"), 200'000);
    // The environment variable redirects the pictures; without it they go to a folder under the
    // build path.
    const QString folder = qEnvironmentVariable("KORVALA_PICTURES_DIR", buildPath(QStringLiteral("screens")));
    QDir().mkpath(folder);
    struct Mode_ {
        Mode mode;
        const char* name;
    };
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(899, 700)}) {
        for (const Mode_ m : {Mode_{Mode::intakeEscrow, "escrow"}, Mode_{Mode::intakeDirect, "direct"},
                              Mode_{Mode::priceCut, "cut"}, Mode_{Mode::advance, "advance"}}) {
            window(size);
            HazelnutWizardOpening opening = forProducer(producer_, m.mode);
            QCoro::Task<std::optional<bool>> wizard = open(opening);
            for (int round = 0; round < 50 && view()->state().state().isCustomerLoading; ++round) settle();
            // Index 1 is the offset step for the escrow intake, because an advance is open, and
            // the payment step for a direct purchase or a cut. The typed texts also make the
            // wizard dirty, which is why closing it below has to answer the question.
            view()->state().edit([](HazelnutWizardDialogState& s) {
                s.grossWeightText = QStringLiteral("1.250,5");
                s.basePriceText = QStringLiteral("130");
                s.stepIndex = 1;
            });
            settle();
            EXPECT_TRUE(clippedLabels(*dialog()).isEmpty()) << clippedLabels(*dialog()).join(", ").toStdString();
            const QString name = QStringLiteral("hazelnut_wizard_%1_%2").arg(QLatin1String(m.name)).arg(size.width());
            // Grabbing the window leaves out the dialog, which is a window of its own. The picture
            // is therefore put together by hand: the window, a translucent black layer, then the
            // dialog at its offset from the window's top left corner.
            QPixmap picture = window_->grab();
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
            painter.drawPixmap(dialog()->geometry().topLeft() - window_->geometry().topLeft(), dialog()->grab());
            // Painting has to end before the pixmap is saved.
            painter.end();
            EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
            chrome().closeButton()->click();
            settle();
            answer(true);
            runTask(std::move(wizard), 5000);
        }
    }
}

// The six tests above run on both backends, apart from the pictures, which skip the core one.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutWizardDialogTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
