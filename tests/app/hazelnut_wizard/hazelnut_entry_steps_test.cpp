/*
 * Drives the whole wizard window with keys and clicks, then checks both the state behind it and
 * the texts drawn from that state. A test puts its escrows or advance on file first, opens the
 * window, starts openWizard(), whose task stays pending while the test goes on, and waits for the
 * loads before it judges a step. step() finds the body now on show and now() reads the state, so
 * an input can be followed from a field into the state and back out to labels, chips and buttons.
 * The same expectations run against both list backends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "hazelnut_wizard_fixture.h"
#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/hazelnut/hazelnut_settlement_preview_card.h"
#include "presentation/widgets/hazelnut/mustahsil_deduction_selector.h"
#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

using Mode = HazelnutWizardMode;
using Kind = WizardStepKind;

// The steps as the shop walks them: producers, a warehouse and escrows on a real file, the
// wizard over a window, driven by keys.
class HazelnutEntryStepsTest : public HazelnutWizardWindowTest {
protected:
    void SetUp() override {
        // The base fixture is set up before anything is put on file, since the helpers below
        // belong to it.
        HazelnutWizardWindowTest::SetUp();
        warehouse(QStringLiteral("w1"), QStringLiteral("Ana Depo"));
        // A negative balance is a debt: -1250.5 later reads as 1.250,50 owed, which is what brings
        // up the debt offset choice on the payment step. The entity is kept because most tests
        // open the wizard for this producer.
        gulsum_ = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"), -1250.5);
        // The second producer gives the picker a row that a search for "Gülsüm" must filter out,
        // and a second row to wait for in the unfiltered list.
        producer(QStringLiteral("c2"), QStringLiteral("Ömer Çelik"));
    }

    // Goes through the open view, so it must be called while a wizard is open.
    HazelnutWizardState& wizard() const { return view()->state(); }
    const HazelnutWizardDialogState& now() const { return wizard().state(); }
    // Gives null when the body on show is of another type, which is why callers assert on it. The
    // pointer is good for the present step alone: once the wizard moves on, the old body is
    // deleted by the event loop, so ask again after a change of step.
    template <class Step>
    Step* step() const {
        return dynamic_cast<Step*>(view()->stepBody());
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key) {
        // An ASSERT in a helper leaves the helper, not the test that called it. With no focus the
        // key is not sent, the failure is recorded and the caller carries on.
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), Qt::Key(key));
        settle();
    }
    // Types into the focused field, then Enter.
    static void typeAndEnter(const QString& text) {
        typeText(focused(), text);
        press(Qt::Key_Return);
    }
    // Tab until `isWanted` holds for the focused widget; at most 40 presses.
    template <class Wanted>
    static bool tabTo(Wanted isWanted) {
        // The check comes before the key, so a widget that already has the focus costs no Tab. The
        // bound keeps a wanted widget missing from the tab order from looping for ever.
        for (int round = 0; round < 40; ++round) {
            if (focused() && isWanted(focused())) return true;
            QTest::keyClick(focused(), Qt::Key_Tab);
            settle();
        }
        return false;
    }
    static bool isCard(QWidget* widget, const QString& title) {
        // The cast gives null for a widget of another class, so tabTo() can offer whatever it
        // passes on the way.
        auto* card = qobject_cast<HazelnutChoiceCard*>(widget);
        return card && card->text() == title;
    }

    CustomerEntity gulsum_;
};

TEST_P(HazelnutEntryStepsTest, AnEscrowIntakeByKeyboardFromTheProducerToTheLastCheck) {
    window({1280, 720});
    // An empty opening names no producer, so the wizard starts on the customer step; openings made
    // by forProducer() start further on.
    QCoro::Task<std::optional<bool>> task = openWizard({});
    waitForLoads();
    ASSERT_EQ(now().currentStepKind(), Kind::customer);
    auto* customers = step<HazelnutCustomerStep>();
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(focused(), customers->picker()->searchField());
    typeText(focused(), QStringLiteral("Gülsüm"));
    // The search runs after its pause.
    EXPECT_TRUE(QTest::qWaitFor([&] { return customers->picker()->listView()->model()->rowCount() == 1; }, 60'000));
    settle();
    // The list is reached by Tab rather than by setFocus(), which proves that the tab order leads
    // from the search field to it.
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == customers->picker()->listView(); }));
    ASSERT_EQ(customers->picker()->listView()->model()->rowCount(), 1);
    // The first Enter chooses the row and starts loading the producer's context. Moving on takes a
    // second Enter, so a choice can still be changed before the step is left.
    press(Qt::Key_Return);
    waitForLoads();
    ASSERT_TRUE(now().customer);
    EXPECT_EQ(now().customer->name, "Gülsüm Karaağaçlı");
    EXPECT_EQ(now().currentStepKind(), Kind::customer) << "a producer chosen in the list keeps the step";
    // Enter on the chosen row is Next.
    press(Qt::Key_Return);
    ASSERT_EQ(now().currentStepKind(), Kind::weighing);

    auto* weighing = step<HazelnutWeighingStep>();
    ASSERT_NE(weighing, nullptr);
    EXPECT_EQ(focused(), weighing->grossField()->lineEdit());
    typeAndEnter(QStringLiteral("1.250,5"));
    EXPECT_EQ(focused(), weighing->rendimentField()->lineEdit());
    EXPECT_EQ(weighing->rendimentField()->lineEdit()->selectedText(), "50") << "typing replaces the yield";
    typeAndEnter(QStringLiteral("52"));
    EXPECT_EQ(focused(), weighing->sackField()->lineEdit());
    // The letter is dropped on entry, so "1x0" becomes 10 sacks.
    typeAndEnter(QStringLiteral("1x0"));
    EXPECT_EQ(focused(), weighing->tareField()->lineEdit());
    EXPECT_EQ(weighing->tareField()->lineEdit()->selectedText(), "1");
    // The live sum follows each keystroke before Next.
    typeText(focused(), QStringLiteral("1,5"));
    EXPECT_EQ(weighing->netRow()->valueText(), "1.235,5 kg");
    press(Qt::Key_Return);

    EXPECT_EQ(now().currentStepKind(), Kind::confirm);
    EXPECT_EQ(now().grossWeightText, "1.250,5");
    EXPECT_EQ(now().rendimentText, "52");
    EXPECT_EQ(now().sackCountText, "10") << "only digits reach the sack count";
    EXPECT_DOUBLE_EQ(now().calculatedNetKg(), 1235.5);
    // Nothing here picks a warehouse: w1 is the one on file and is selected by itself.
    EXPECT_EQ(now().selectedWarehouse()->id, "w1");
    chrome().closeButton()->click();
    settle();
}

TEST_P(HazelnutEntryStepsTest, ADirectPurchaseIsWeighedPricedAndSettledOnThePaymentStep) {
    window({1280, 720});
    // With the producer and the mode given, the customer step is passed over and the first field
    // to take keys is the gross weight.
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(gulsum_, Mode::intakeDirect));
    waitForLoads();
    ASSERT_EQ(now().currentStepKind(), Kind::weighing);
    typeAndEnter(QStringLiteral("1010"));
    typeAndEnter(QStringLiteral("50"));
    typeAndEnter(QStringLiteral("10"));
    // The last Enter accepts the tare of 1 kg as it stands, so the net is 1010 - 10 x 1 = 1000 kg,
    // a round figure for the sums below.
    press(Qt::Key_Return);
    ASSERT_EQ(now().currentStepKind(), Kind::payment);

    auto* payment = step<HazelnutPaymentStep>();
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->headline()->text(), "1.000 kg • 50,0 Randıman");
    EXPECT_EQ(payment->source()->text(), "Peşin / Doğrudan Alım (Ana Depo)");
    // isVisibleTo() tells whether the widget would show if its ancestor did, so it reports the
    // step's own hiding and not the state of the window around it.
    EXPECT_FALSE(payment->preview()->isVisibleTo(payment)) << "no preview before a price";
    EXPECT_FALSE(chrome().rightButton()->isEnabled());
    // The message names the classes of the focused widget and its parent, to show where the focus
    // went if it is not in the price field.
    ASSERT_EQ(focused(), payment->priceField()->lineEdit()) << focused()->metaObject()->className() << " " << focused()->parentWidget()->metaObject()->className();
    typeText(focused(), QStringLiteral("1.300"));
    EXPECT_DOUBLE_EQ(now().basePrice50(), 1300) << "a price reads its point as thousands";
    EXPECT_EQ(payment->unitPriceLine()->text(), "50,0R Birim Fiyat: 1.300,00 ₺/kg");
    ASSERT_EQ(payment->optionCards().size(), 3u) << "the producer owes";
    // The debt offset is preselected because the balance is negative; no key has touched the
    // choice yet.
    EXPECT_EQ(now().settlementType, "OFFSET_DEBT");
    EXPECT_TRUE(payment->optionCards()[0]->isSelected());
    EXPECT_TRUE(payment->preview()->isVisibleTo(payment));

    ASSERT_TRUE(tabTo([](QWidget* w) { return isCard(w, QStringLiteral("Tamamını Nakit Öde")); }));
    press(Qt::Key_Space);
    EXPECT_EQ(now().settlementType, "CASH_PAID");
    EXPECT_TRUE(payment->optionCards()[1]->isSelected());
    const std::vector<HazelnutFigureRowWidget*>& rows = payment->preview()->rows()->rows();
    ASSERT_EQ(rows.size(), 2u);
    // 1000 kg at 1300 and a yield of 50 come to 1,300,000. Paid wholly in cash, none of it goes
    // against the debt, so the balance chip still shows the 1250.5 owed.
    EXPECT_EQ(rows[1]->valueText(), NumberFormatting::toTurkishCurrency(1'300'000));
    EXPECT_EQ(payment->preview()->balanceChip()->text(), NumberFormatting::toTurkishCurrency(1250.5) + " Borçlu");

    // Withholding chosen in the deductions: the payable follows, the rate stays in the state.
    payment->deductions()->header()->click();
    payment->selector()->withholdingChips()[2]->click();
    settle();
    EXPECT_DOUBLE_EQ(now().withholdingRate, 2);
    EXPECT_EQ(payment->deductions()->trailing(), "Stopaj %2 • Borsa %0,0");
    // 2 percent of 1,300,000 is 26,000, which leaves 1,274,000 payable.
    EXPECT_EQ(payment->payable()->text(), NumberFormatting::toTurkishCurrency(1'274'000));

    // Back to the weights and on again keeps price, rate and choice.
    payment->editButton()->click();
    settle();
    ASSERT_EQ(now().currentStepKind(), Kind::weighing);
    chrome().rightButton()->click();
    settle();
    ASSERT_EQ(now().currentStepKind(), Kind::payment);
    // The step is asked for again because the wizard went back to the weights in between: the
    // pointer held in payment belongs to the body that was left then.
    EXPECT_EQ(step<HazelnutPaymentStep>()->priceField()->lineEdit()->text(), "1.300");
    EXPECT_EQ(now().settlementType, "CASH_PAID");
    chrome().rightButton()->click();
    settle();
    EXPECT_EQ(now().currentStepKind(), Kind::confirm);
    chrome().closeButton()->click();
    settle();
}

TEST_P(HazelnutEntryStepsTest, APoolCutTakesAllOrHalfAndShowsItsShareOfEachEscrow) {
    // The two yields lie on either side of 50, so each escrow gets a unit price of its own and a
    // total worked out from one price for the pool would not match.
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 300, 52, 1);
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), 200, 48, 2);
    window({1280, 720});
    HazelnutWizardOpening opening = forProducer(gulsum_, Mode::priceCut);
    // Without the right to switch modes the step has no mode bar at all, hence the null below
    // rather than a hidden widget.
    opening.allowModeSwitch = false;
    QCoro::Task<std::optional<bool>> task = openWizard(opening);
    waitForLoads();
    auto* cut = step<HazelnutPriceCutStep>();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->modeBar(), nullptr);
    // The cut starts with the whole pool, 300 + 200 = 500 kg, so the price is the value still
    // missing and takes the focus.
    EXPECT_EQ(cut->cutField()->lineEdit()->text(), "500");
    ASSERT_EQ(cut->scopeChips().size(), 3u);
    EXPECT_EQ(cut->scopeChips()[0]->text(), "Tüm Emanetler (500 kg)");
    EXPECT_EQ(focused(), cut->priceField()->lineEdit());
    EXPECT_EQ(cut->resultRow()->valueText(), "Fiyat Girin");

    cut->halfButton()->setFocus();
    press(Qt::Key_Space);
    // Half of the 500 kg pool is 250 kg. The first escrow holds 300 kg and covers that alone, so
    // there is no split to show until the cut reaches the second one.
    EXPECT_EQ(now().cutKgText, "250");
    EXPECT_FALSE(cut->breakdown()->isVisibleTo(cut)) << "250 kg come from the oldest escrow alone";
    cut->allButton()->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(now().cutKgText, "500");
    cut->priceField()->lineEdit()->setFocus();
    typeText(focused(), QStringLiteral("130,5"));
    EXPECT_EQ(cut->resultRow()->labelText(), "Toplam Kesim Tutarı:");
    // The price is for a yield of 50 and scales with the yield: 130.5 x 52 / 50 = 135.72 and 130.5
    // x 48 / 50 = 125.28. That gives 40,716 + 25,056 = 65,772 for the pool.
    EXPECT_EQ(cut->resultRow()->valueText(), NumberFormatting::toTurkishCurrency(300 * 135.72 + 200 * 125.28));
    ASSERT_TRUE(cut->breakdown()->isVisibleTo(cut));
    EXPECT_EQ(cut->breakdown()->header()->accessibleName(), "Parti Dağılımını Gör (2 Parti)");
    EXPECT_FALSE(cut->breakdown()->isExpanded());
    cut->breakdown()->header()->setFocus();
    press(Qt::Key_Space);
    EXPECT_TRUE(cut->breakdown()->isExpanded());
    EXPECT_EQ(cut->breakdownRows()->rows()[0]->labelText(), "• EM-e1 (300 kg • 52,0R)");

    // A kilogram beyond the pool keeps Next shut, by the button and by Enter.
    cut->cutField()->lineEdit()->setFocus();
    settle();
    // The comma is the decimal mark, so this asks for 0.002 kg more than the pool holds; even so
    // small an excess has to be refused.
    typeText(focused(), QStringLiteral("500,002"));
    EXPECT_FALSE(chrome().rightButton()->isEnabled());
    press(Qt::Key_Return);
    EXPECT_EQ(now().currentStepKind(), Kind::cutAmountPrice);
    // Taking the whole pool again puts a valid 500 kg back, and the price typed earlier is still
    // there, so Enter can now lead on.
    cut->allButton()->click();
    settle();
    cut->priceField()->lineEdit()->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(now().currentStepKind(), Kind::payment);
    auto* payment = step<HazelnutPaymentStep>();
    EXPECT_EQ(payment->source()->text(), "Toplu Emanet Kesimi (2 Parti)");
    // The price field and the deductions exist on the payment step in this mode too, but hidden,
    // so they can be asked about without a null check.
    EXPECT_FALSE(payment->priceField()->isVisibleTo(payment)) << "a cut was priced on its own step";
    EXPECT_FALSE(payment->deductions()->isVisibleTo(payment));
    chrome().closeButton()->click();
    settle();
}

// Next checks the fields it can and shows the refusal under the field; the live sum keeps the
// fallback or the clamped yield meanwhile.
TEST_P(HazelnutEntryStepsTest, NextShowsTheRefusalsUnderTheFields) {
    window({1280, 720});
    // The shown yield and the refusal follow different limits: 95 is drawn as 90, the clamp of the
    // live sum, while Next accepts 30 to 80. An empty field counts as 50 in the live sum, yet Next
    // still demands a value.
    struct Case {
        QString yield;
        QString shown;
        QString refusal;
    };
    // Letters never reach the field: "abc" leaves it empty.
    for (const Case& c : std::vector<Case>{{"abc", "50,0 R", "Randıman zorunludur."},
                                          {"95", "90,0 R", "Geçerli randıman (30-80) giriniz."},
                                          {"", "50,0 R", "Randıman zorunludur."}}) {
        SCOPED_TRACE(c.yield.toStdString());
        QCoro::Task<std::optional<bool>> task = openWizard(forProducer(gulsum_));
        waitForLoads();
        auto* weighing = step<HazelnutWeighingStep>();
        typeAndEnter(QStringLiteral("1000"));
        // The field starts with a yield in it, so it is emptied by hand first. Otherwise the case
        // that types nothing would leave the old value standing and never meet the refusal.
        weighing->rendimentField()->lineEdit()->selectAll();
        QTest::keyClick(focused(), Qt::Key_Delete);
        typeText(focused(), c.yield);
        EXPECT_EQ(weighing->summaryRows()->rows()[2]->valueText(), c.shown);
        chrome().rightButton()->click();
        settle();
        EXPECT_EQ(now().currentStepKind(), Kind::weighing);
        EXPECT_TRUE(weighing->rendimentField()->errorLabel()->isVisibleTo(weighing));
        EXPECT_EQ(weighing->rendimentField()->errorLabel()->text(), c.refusal);
        // The gross of 1000 is valid, so the refusal must stand under the yield alone.
        EXPECT_FALSE(weighing->grossField()->errorLabel()->isVisibleTo(weighing));
        // Each round closes its own wizard and runs its task to the end, so the next round opens
        // on a fresh state and step() cannot find the body of the round before.
        view()->finish(std::nullopt);
        runTask(std::move(task), 5000);
    }
    // Letters in the gross weigh nothing: Next stays shut and the card neutral.
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(gulsum_));
    waitForLoads();
    typeText(focused(), QStringLiteral("abc"));
    auto* weighing = step<HazelnutWeighingStep>();
    EXPECT_EQ(weighing->grossField()->lineEdit()->text(), QString());
    EXPECT_EQ(weighing->summaryRows()->rows()[0]->valueText(), "0 kg");
    EXPECT_FALSE(weighing->summaryCard()->property("isActive").toBool());
    EXPECT_FALSE(chrome().rightButton()->isEnabled());
    // The kilos and the yield take digits and a decimal mark only, as every amount field does.
    struct Typed {
        HazelnutStepField* field;
        const char* typed;
        const char* kept;
    };
    for (const Typed& t : {Typed{weighing->grossField(), "1a0b00", "1000"}, Typed{weighing->grossField(), "-130", "130"},
                           Typed{weighing->rendimentField(), "5x2,5", "52,5"}, Typed{weighing->tareField(), "-1.5kg", "1.5"}}) {
        SCOPED_TRACE(t.typed);
        // The field is cleared each time because the gross is used twice: "-130" must be judged by
        // itself and not after the 1000 left from the case before.
        t.field->lineEdit()->clear();
        typeText(t.field->lineEdit(), QString::fromUtf8(t.typed));
        EXPECT_EQ(t.field->lineEdit()->text(), QString::fromUtf8(t.kept));
    }
    view()->finish(std::nullopt);
    runTask(std::move(task), 5000);
}

TEST_P(HazelnutEntryStepsTest, EverythingWaitsWhileTheProducersContextLoads) {
    advance(QStringLiteral("c1"), 150'000);
    // The hold has to be in place before the wizard opens, since opening it is what starts the
    // load of the producer's context.
    gate_->hold(QStringLiteral("c1"));
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(gulsum_));
    // waitForLoads() is not used while the gate is held. The loop waits for the warehouses
    // instead, so what is still loading afterwards is the producer's context, and its limit of 50
    // rounds keeps a failed load from hanging the test.
    for (int round = 0; round < 50 && now().warehouses.empty(); ++round) settle();
    ASSERT_TRUE(now().isCustomerLoading);
    auto* weighing = step<HazelnutWeighingStep>();
    EXPECT_FALSE(weighing->columns()->isEnabled());
    EXPECT_FALSE(weighing->modeBar()->isEnabled());
    // With a gross weight in the state, the pending load is what keeps Next shut. The same 900
    // lets Next open after the release without another key.
    wizard().edit([](HazelnutWizardDialogState& s) { s.grossWeightText = QStringLiteral("900"); });
    EXPECT_FALSE(chrome().rightButton()->isEnabled());
    EXPECT_FALSE(weighing->advanceNotice()->isVisibleTo(weighing));
    gate_->release(QStringLiteral("c1"));
    waitForLoads();
    EXPECT_TRUE(weighing->columns()->isEnabled());
    EXPECT_TRUE(chrome().rightButton()->isEnabled());
    EXPECT_EQ(focused(), weighing->grossField()->lineEdit());
    EXPECT_TRUE(weighing->advanceNotice()->isVisibleTo(weighing));
    EXPECT_EQ(weighing->advanceHint()->text(), "Sonraki adımda bu fındıktan avans düşümü seçilebilir.");
    // The mode bar's direct chip, by Space: the notice speaks of the payment step.
    HazelnutModeChip* direct = weighing->modeBar()->chips()[1];
    direct->setFocus();
    press(Qt::Key_Space);
    ASSERT_EQ(now().mode, Mode::intakeDirect);
    // The hint and the field are read from the step found anew, so these checks hold whether or
    // not the change of mode replaced the body. The 900 must survive the change.
    EXPECT_EQ(step<HazelnutWeighingStep>()->advanceHint()->text(), "Ödeme adımında \"Borcu Kapat\" seçilirse otomatik düşülür.");
    EXPECT_EQ(step<HazelnutWeighingStep>()->grossField()->lineEdit()->text(), "900");
    chrome().closeButton()->click();
    settle();
}

// A step left for the next one lives on until Qt deletes it, and a closed wizard until its
// dialog goes: neither follows the state any more.
TEST_P(HazelnutEntryStepsTest, AStepLeftBehindAndAClosedWizardDrawNothingMore) {
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard(forProducer(gulsum_));
    waitForLoads();
    wizard().edit([](HazelnutWizardDialogState& s) { s.grossWeightText = QStringLiteral("900"); });
    // A QPointer turns null when its object is deleted, so the test can tell a step still waiting
    // for deletion from one that is gone.
    const QPointer<HazelnutWeighingStep> left = step<HazelnutWeighingStep>();
    ASSERT_NE(left, nullptr);
    // No settle() may follow this click: it would let the pending deletion run, and there would be
    // no step left to test against the next edit.
    chrome().rightButton()->click();
    ASSERT_EQ(now().currentStepKind(), Kind::confirm);
    ASSERT_NE(left, nullptr) << "deleted later, by the event loop";
    wizard().edit([](HazelnutWizardDialogState& s) { s.grossWeightText = QStringLiteral("1.000"); });
    EXPECT_EQ(left->grossField()->lineEdit()->text(), "900");

    // The view, the button and its label are taken before finish(), so the edit after it reaches
    // the closed wizard's own state and the label can be compared with what it was while open.
    HazelnutWizardView* const closing = view();
    QPushButton* const finalButton = chrome().rightButton();
    const QString finalLabel = finalButton->text();
    closing->finish(true);
    closing->state().edit([](HazelnutWizardDialogState& s) { s.isSubmitting = true; });
    EXPECT_EQ(finalButton->text(), finalLabel);
    // The value handed to finish() is what the awaiting caller gets from the task.
    EXPECT_EQ(runTask(std::move(task), 5000), std::optional<bool>(true));
}

TEST_P(HazelnutEntryStepsTest, RemovingTheProducerDropsTheirEscrowsAndChoosingAgainReloads) {
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 300, 52, 1);
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard({});
    waitForLoads();
    auto* customers = step<HazelnutCustomerStep>();
    QListView* list = customers->picker()->listView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() >= 2; }, 60'000));
    settle();
    ASSERT_GE(list->model()->rowCount(), 2);
    const QModelIndex first = list->model()->index(0, 0);
    // The click goes to the viewport because an item view takes its mouse events there, and
    // visualRect() is in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    waitForLoads();
    ASSERT_TRUE(now().customer);
    const QString chosen = now().customer->id;
    // The order of the list is not assumed. If the first row is c1 its one escrow must be loaded;
    // if it is c2 there is none.
    EXPECT_EQ(now().customerEscrows.size(), chosen == "c1" ? 1u : 0u);
    // One value from each side: the kilograms to cut come from the producer's escrows and must go
    // with them, while the gross weight must stay.
    wizard().edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("700");
        s.cutKgText = QStringLiteral("10");
    });
    QPushButton* remove = nullptr;
    for (QPushButton* button : customers->picker()->findChildren<QPushButton*>()) {
        if (button->text().contains("Kaldır")) remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    settle();
    EXPECT_FALSE(now().customer);
    EXPECT_TRUE(now().customerEscrows.empty());
    EXPECT_TRUE(now().cutKgText.isEmpty());
    EXPECT_EQ(now().grossWeightText, "700") << "the weights are not the producer's";
    EXPECT_FALSE(chrome().rightButton()->isEnabled());
    chrome().closeButton()->click();
    settle();
}

TEST_P(HazelnutEntryStepsTest, AProducerMadeInThePickersFormMovesTheWizardOn) {
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard({});
    waitForLoads();
    CustomerPickerWidget* picker = step<HazelnutCustomerStep>()->picker();
    picker->newCustomerButton()->click();
    settle();
    ASSERT_TRUE(picker->isAddFormShown());
    picker->nameField()->setFocus();
    typeText(picker->nameField(), QStringLiteral("Çağrı Yıldırım"));
    picker->saveButton()->click();
    // Saving is followed by a move to the next step without a press of Next. The loop gives it up
    // to 100 rounds, and the assertion below reports a wizard that never moved.
    for (int round = 0; round < 100 && now().currentStepKind() == Kind::customer; ++round) settle();
    ASSERT_EQ(now().currentStepKind(), Kind::weighing);
    ASSERT_TRUE(now().customer);
    EXPECT_EQ(now().customer->name.toUpper(), "ÇAĞRI YILDIRIM") << "the form may keep the name as typed or in capitals";
    waitForLoads();
    EXPECT_FALSE(now().isCustomerLoading);
    chrome().closeButton()->click();
    settle();
}

// The widths at which the parts rearrange, each a pixel below and at its breakpoint.
TEST_P(HazelnutEntryStepsTest, EachPartRearrangesAtItsBreakpoint) {
    escrow(QStringLiteral("e1"), QStringLiteral("c1"), 300, 52, 1);
    escrow(QStringLiteral("e2"), QStringLiteral("c1"), 200, 48, 2);
    window({1280, 720});
    QCoro::Task<std::optional<bool>> task = openWizard({});
    waitForLoads();
    // The producer is put into the state directly, without the picker, so the context load that a
    // choice would start has to be run by hand on the next line.
    wizard().edit([&](HazelnutWizardDialogState& s) { s.customer = gulsum_; });
    runTask(wizard().loadCustomerContext(gulsum_), 5000);
    chrome().rightButton()->click();
    settle();
    auto* weighing = step<HazelnutWeighingStep>();
    ASSERT_NE(weighing, nullptr);
    ASSERT_EQ(weighing->modeBar()->chips().size(), 4u);
    // The part itself is resized, not the window, so the breakpoint is measured on its own width.
    // The result is read at once, as a later layout pass could set the width back.
    const auto columnsAt = [](HazelnutResponsiveGrid* grid, int width) {
        grid->resize(width, grid->height());
        return grid->columns();
    };
    const auto sideBySideAt = [](HazelnutSideBySide* split, int width) {
        split->resize(width, split->height());
        return split->isSideBySide();
    };
    EXPECT_EQ(columnsAt(weighing->inputs(), 459), 1);
    EXPECT_EQ(columnsAt(weighing->inputs(), 460), 2);
    EXPECT_EQ(columnsAt(weighing->modeBar()->grid(), 559), 2);
    EXPECT_EQ(columnsAt(weighing->modeBar()->grid(), 560), 4);
    EXPECT_FALSE(sideBySideAt(weighing->columns(), 719));
    EXPECT_TRUE(sideBySideAt(weighing->columns(), 720));

    wizard().switchMode(Mode::priceCut);
    settle();
    auto* cut = step<HazelnutPriceCutStep>();
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(sideBySideAt(cut->columns(), 719));
    EXPECT_TRUE(sideBySideAt(cut->columns(), 720));
    // The price is needed for Next to lead from the cut to the payment step.
    wizard().edit([](HazelnutWizardDialogState& s) { s.basePriceText = QStringLiteral("130"); });
    chrome().rightButton()->click();
    settle();
    auto* payment = step<HazelnutPaymentStep>();
    ASSERT_NE(payment, nullptr);
    EXPECT_FALSE(sideBySideAt(payment->columns(), 719));
    EXPECT_TRUE(sideBySideAt(payment->columns(), 720));
    // Stacked, the summary card heads the column; side by side it heads the right one.
    EXPECT_EQ(payment->columns()->side()->indexOf(payment->headline()->parentWidget()), 0);
    // 700 lies below the breakpoint of 720, so the columns stack and the card has to move from the
    // side column to the top of the main one.
    payment->columns()->resize(700, payment->columns()->height());
    EXPECT_EQ(payment->columns()->main()->indexOf(payment->headline()->parentWidget()), 0);
    chrome().closeButton()->click();
    settle();
}

// Runs the whole suite twice, once with each backend, under names made by listBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutEntryStepsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
