/*
 * Tests the calculators page from the outside: first its route, then its widgets under keyboard
 * input. The route tests run a real router from a provider container, with plain labels for the
 * neighbouring pages and a user whose role the test sets. The page tests open the page directly on
 * a preferences file, send keys to its fields and chips, and compare the widgets with the
 * notifier's state. Focus and visibility depend on a shown, active window, so open() sees to that
 * before a test goes on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/frame/frame_fixture.h"
#include "config/router.h"
#include "domain/services/mixture_preset_store.h"
#include "platform/shared_preferences.h"
#include "presentation/pages/calculators_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/widgets/calculators/calculator_number_field.h"
#include "presentation/widgets/calculators/calculator_tab_frame.h"
#include "presentation/widgets/calculators/mixture_calculator_tab.h"
#include "presentation/widgets/calculators/mixture_ingredient_row.h"
#include "presentation/widgets/calculators/mixture_save_preset_dialog.h"
#include "presentation/widgets/calculators/mixture_summary_card.h"
#include "presentation/widgets/calculators/mobile_live_result_bar.h"
#include "presentation/widgets/calculators/rendiment_calculator_tab.h"
#include "presentation/widgets/calculators/rendiment_summary_card.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/app_pages.h"
#include "providers/shared_preferences_providers.h"
#include "support/temp_dir.h"
#include "support/typed_text.h"

namespace korvala {
namespace {

// Selects a field by keyboard and types over it, as at the counter.
void typeInto(QWidget* field, const QString& text) {
    // The field's window must be active for the focus to arrive. The old text is selected and
    // deleted explicitly, so the helper does not rely on a field selecting its text when it gets
    // the focus.
    field->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    testing::typeText(field, text);
}

// Holds a container, its router and the handle that sets the signed-in user. No user is set in
// SetUp(), so a test starts signed out unless it calls signIn() or sets a state itself.
class CalculatorsRouteTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            testing::signedInUserFromTestState(),
            sharedPreferencesProvider.overrideWithValue(
                std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")))),
        });
        users_ = container_->read(testing::frameTestUserProvider.notifier);
        router_ = container_->read(routerProvider);
        for (const char* pattern : {"/login", "/reports"}) {
            router_->registerPage(QString::fromLatin1(pattern), [](const RouteState& state) { return new QLabel(state.location); });
        }
        registerCalculatorsPage(*router_, *container_);
    }
    void TearDown() override {
        router_.reset();
        container_.reset();
        // Pages handed to deleteLater() are destroyed only when their deferred delete events are
        // delivered. No event loop runs here, so the events are sent by hand before the next test
        // starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when another page is current, which is why the tests assert on it before use.
    CalculatorsPage* page() const { return qobject_cast<CalculatorsPage*>(router_->currentPage()); }
    void signIn() { users_->setState(testing::frameUser(UserRole::staff)); }

    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<StateController<std::optional<AuthUser>>> users_;
    std::shared_ptr<Router> router_;
};

// The value is compared with its case: "randiman" opens the second tab, while "Randiman" and
// unknown values fall back to the first.
TEST_F(CalculatorsRouteTest, TheQueryChoosesTheTabOnlyWhenExact) {
    signIn();
    const struct {
        const char* location;
        int tab;
    } cases[] = {
        {"/calculators", 0},
        {"/calculators?tab=randiman", 1},
        {"/calculators?tab=Randiman", 0},
        {"/calculators?tab=karisim", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        router_->go(QString::fromLatin1(c.location));
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->currentTab(), c.tab);
        // In a Qt tab label a single ampersand marks a shortcut letter, so the visible "&" is
        // written twice.
        EXPECT_EQ(page()->tabBar()->tabText(0), QStringLiteral("\u25D4  Karışım && Reçete"));
    }
}

// push() keeps the reports underneath, so back returns there. go() leaves nothing to return to, so
// back leads to the home location, even though the reports were visited earlier.
TEST_F(CalculatorsRouteTest, BackReturnsToThePreviousPageOrHome) {
    users_->setState(testing::frameUser(UserRole::owner));  // the reports need a right staff lacks
    router_->go(QStringLiteral("/reports"));
    router_->push(QStringLiteral("/calculators"));
    ASSERT_NE(page(), nullptr);
    page()->backButton()->click();
    EXPECT_EQ(router_->location(), QStringLiteral("/reports"));

    router_->go(QStringLiteral("/calculators"));
    ASSERT_NE(page(), nullptr);
    QTest::keyClick(page(), Qt::Key_Escape);  // Esc is the back button
    EXPECT_EQ(router_->location(), QStringLiteral("/"));
}

TEST_F(CalculatorsRouteTest, TheApplicationsPagesServeTheRoute) {
    // The guard function redirects nowhere, since the test asks only whether the application's
    // registration provides a factory for the route.
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(*container_, router);
    EXPECT_NE(router.pageFactory(QStringLiteral("/calculators")), nullptr);
}

TEST_F(CalculatorsRouteTest, SignedOutUsersAreLedToLogin) {
    router_->go(QStringLiteral("/calculators"));
    EXPECT_EQ(router_->location(), QStringLiteral("/login"));
}

// A page on its own preferences file, shown and active.
class CalculatorsPageTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    }
    std::unique_ptr<CalculatorsPage> open(int tab, QSize size = {1280, 720}) {
        auto page = std::make_unique<CalculatorsPage>(std::make_shared<MixturePresetStore>(preferences_), nullptr, tab);
        page->resize(size);
        page->show();
        // Without an active window QApplication::focusWidget() stays empty, and the focus tests
        // would have nothing to follow.
        QApplication::setActiveWindow(page.get());
        QCoreApplication::processEvents();
        return page;
    }
    std::shared_ptr<SharedPreferences> preferences_;
};

TEST_F(CalculatorsPageTest, RendimentTabByKeyboardAlone) {
    const auto page = open(1);
    RendimentCalculatorTab* tab = page->rendimentTab();
    CalculatorNumberField* sample = tab->field(RendimentField::sample);
    // Tab walks the fields in reading order.
    sample->setFocus(Qt::TabFocusReason);
    // The focus change is handled first. Coming by Tab selects the whole text, so the typing below
    // replaces "250" without deleting it.
    QCoreApplication::processEvents();
    EXPECT_EQ(sample->selectedText(), QStringLiteral("250"));
    testing::typeText(sample, QStringLiteral("1.000"));  // the thousands point
    EXPECT_EQ(tab->notifier().state().sample, QStringLiteral("1.000"));
    EXPECT_DOUBLE_EQ(tab->notifier().state().result.sampleGrams, 1000);
    // The chip matches by value: the field says "1.000" and the chip "1000 g".
    EXPECT_TRUE(tab->chip(QStringLiteral("1000 g"))->isSelected());
    EXPECT_FALSE(tab->chip(QStringLiteral("250 g"))->isSelected());
    // The key goes straight to the chip, so the focus does not have to be moved there first.
    QTest::keyClick(tab->chip(QStringLiteral("250 g")), Qt::Key_Space);
    EXPECT_EQ(sample->text(), QStringLiteral("250"));

    // Space on a chip.
    CalculatorChoiceChip* sound = tab->chip(QStringLiteral("Sağlam İçten"));
    sound->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sound, Qt::Key_Space);
    EXPECT_EQ(tab->notifier().state().inputMode, RendimentInputMode::separateSoundKernel);
    // The field now means sound kernel: 135 g less 10 g wrinkled and 5 g rotten.
    EXPECT_EQ(tab->field(RendimentField::kernel)->text(), QStringLiteral("120"));
    EXPECT_EQ(tab->field(RendimentField::kernel)->label(), QStringLiteral("Sağlam İç"));

    typeInto(tab->field(RendimentField::moisture), QStringLiteral("8,5"));
    EXPECT_FALSE(tab->moistureBanner()->isHidden());
    EXPECT_EQ(tab->moistureBanner()->text(), QStringLiteral("Yüksek Nem (+%2,5 fazla · -1,25 randıman)"));
    // 8,5 lies close to the 8 % chip but does not select it; only an equal value does.
    EXPECT_FALSE(tab->chip(QStringLiteral("%8"))->isSelected());
    QTest::keyClick(tab->chip(QStringLiteral("%8")), Qt::Key_Space);
    EXPECT_EQ(tab->field(RendimentField::moisture)->text(), QStringLiteral("8"));
    EXPECT_TRUE(tab->chip(QStringLiteral("%8"))->isSelected());

    // The price card opens by Space on its toggle, and its fields read the thousands point.
    EXPECT_TRUE(tab->field(RendimentField::basePrice50)->isHidden() || !tab->field(RendimentField::basePrice50)->isVisible());
    tab->priceToggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->priceToggle(), Qt::Key_Space);
    // isVisible() also takes the parents into account, so it turns true only once the card around
    // the field is open.
    EXPECT_TRUE(tab->field(RendimentField::basePrice50)->isVisible());
    typeInto(tab->field(RendimentField::basePrice50), QStringLiteral("100"));
    typeInto(tab->field(RendimentField::deliveryKg), QStringLiteral("1.250"));
    // Net 49 after 2 points of moisture: 98 lira a kg, 1250 kg of which 25 are water.
    const QStringList lines = tab->summaryCard()->shownLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Efektif Alım Fiyatı||₺98,00/kg"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Nem Düşülmüş Net Ağırlık||1.225 kg")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Fazla Nem Kaybı||-25 kg")));
    // The amount is 98 × 1250 = 122500, on the full delivered weight. The price of 98 already
    // carries the moisture deduction, so using the 1225 kg would take the moisture off twice.
    EXPECT_TRUE(lines.contains(QStringLiteral("Tahmini Teslimat Tutarı||₺122.500,00")));

    // The copied text is the service's text of what is shown.
    QTest::keyClick(tab->summaryCard()->copyButton(), Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), RendimentCalculatorService::buildShareSummary(tab->notifier().state().result));

    QTest::keyClick(tab->summaryCard()->clearButton(), Qt::Key_Space);
    EXPECT_EQ(tab->field(RendimentField::sample)->text(), QStringLiteral("250"));
    EXPECT_EQ(tab->summaryCard()->gradePill()->text(), QStringLiteral("Düşük Verim"));
    // After clearing, the wrinkled, rotten, waste and price lines are gone. Sound kernel, shell
    // and the counted kernel are listed even at zero.
    EXPECT_EQ(tab->summaryCard()->shownLines(),
              (QStringList{QStringLiteral("Sağlam İç|%0|0 g"), QStringLiteral("Kabuk|%100|250 g"),
                           QStringLiteral("Randımana Esas İç||0 g")}));
}

// The label is noted before Tab is pressed, so the starting chip counts as the first stop. Twelve
// steps must give twelve labels: a focus stop of another kind would use up a step without adding
// one and so fail the comparison.
TEST_F(CalculatorsPageTest, TabWalksTheRendimentInputsInReadingOrder) {
    const auto page = open(1);
    RendimentCalculatorTab* tab = page->rendimentTab();
    tab->chip(QStringLiteral("250 g"))->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (int i = 0; i < 12; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (auto* chip = qobject_cast<CalculatorChoiceChip*>(focused)) walked << chip->text();
        if (auto* field = qobject_cast<CalculatorNumberField*>(focused)) walked << field->label();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (QStringList{QStringLiteral("250 g"), QStringLiteral("500 g"), QStringLiteral("1000 g"), QStringLiteral("Numune"),
                                   QStringLiteral("Toplam İçten"), QStringLiteral("Sağlam İçten"), QStringLiteral("Toplam İç"),
                                   QStringLiteral("Buruşuk"), QStringLiteral("Çürük"), QStringLiteral("Fire"),
                                   QStringLiteral("%50 TMO"), QStringLiteral("%0")}));
}

TEST_F(CalculatorsPageTest, RendimentSummaryOfTheOpeningSample) {
    const auto page = open(1);
    RendimentSummaryCard* card = page->rendimentTab()->summaryCard();
    EXPECT_EQ(card->netValue()->text(), QStringLiteral("50"));
    EXPECT_EQ(card->grossText()->text(), QStringLiteral("Ham: 50"));
    EXPECT_EQ(card->gradePill()->text(), QStringLiteral("Yüksek Verim"));
    EXPECT_TRUE(card->errorBanner()->isHidden());
    // The figures add up: sound is 135 − 10 − 5 = 120 g, shell is 250 − 135 − 2 = 113 g, and the
    // counted kernel is 120 + 10 × 0,5 = 125 g. The wrinkled line shows that contribution of 5 g
    // where the others show a percentage.
    EXPECT_EQ(card->shownLines(), (QStringList{QStringLiteral("Sağlam İç|%48|120 g"), QStringLiteral("Buruşuk|Katkı: 5 g|10 g"),
                                               QStringLiteral("Çürük (Normal)|%2|5 g"), QStringLiteral("Fire|%0,8|2 g"),
                                               QStringLiteral("Kabuk|%45,2|113 g"), QStringLiteral("Randımana Esas İç||125 g")}));
    // 10 g wrinkled and 130 g rotten make 140 g, more than the 135 g of kernel they are part of.
    typeInto(page->rendimentTab()->field(RendimentField::rotten), QStringLiteral("130"));
    EXPECT_FALSE(card->errorBanner()->isHidden());
    // Only the end is compared, as the banner puts something in front of the message.
    EXPECT_TRUE(card->errorBanner()->text().endsWith(QStringLiteral("Buruşuk ve çürük toplamı, çıkan iç ağırlığından büyük olamaz.")));
}

// One long walk through the tab, in which the steps build on each other: the 60/40 recipe, the
// gram unit and the typed texts are still there in the later checks. Moving or removing a step
// changes the expected texts after it.
TEST_F(CalculatorsPageTest, MixtureTabByKeyboardAlone) {
    const auto page = open(0);
    MixtureCalculatorTab* tab = page->mixtureTab();
    ASSERT_EQ(tab->rows().size(), 2u);
    EXPECT_TRUE(tab->statusBanner()->isHidden());
    EXPECT_TRUE(tab->chip(QStringLiteral("Fındık Ezmesi (%85)"))->isSelected());
    EXPECT_TRUE(tab->chip(QStringLiteral("10 kg"))->isSelected());

    // A Turkish name and a thousands point in a ratio.
    typeInto(tab->rows()[0]->nameField(), QStringLiteral("Fındık İçi"));
    EXPECT_EQ(tab->notifier().state().rows[0].name, QStringLiteral("Fındık İçi"));
    // Renaming a row is enough to drop the preset's highlight.
    EXPECT_FALSE(tab->chip(QStringLiteral("Fındık Ezmesi (%85)"))->isSelected());
    typeInto(tab->rows()[0]->ratioField(), QStringLiteral("60"));
    typeInto(tab->rows()[1]->ratioField(), QStringLiteral("20"));
    EXPECT_FALSE(tab->statusBanner()->isHidden());
    // The first three characters stand in front of the message and are skipped.
    EXPECT_EQ(tab->statusText()->text().mid(3), QStringLiteral("Toplam %80 · %20 eksik"));
    EXPECT_EQ(tab->statusButton(1)->text(), QStringLiteral("+ %20 Yeni Satır"));
    // The first button completes the last row, 20 + 20 = 40. The total is then 100 and the banner
    // disappears. The second button would have added a row instead.
    tab->statusButton(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->statusButton(0), Qt::Key_Space);
    EXPECT_EQ(tab->rows()[1]->ratioField()->text(), QStringLiteral("40"));
    EXPECT_TRUE(tab->statusBanner()->isHidden());

    // The unit toggle converts the field; the quick chips follow the unit.
    QTest::keyClick(tab->unitButton(false), Qt::Key_Space);
    EXPECT_EQ(tab->weightField()->text(), QStringLiteral("10000"));
    EXPECT_EQ(tab->weightField()->suffix(), QStringLiteral("g"));
    EXPECT_NE(tab->chip(QStringLiteral("2500 g")), nullptr);
    typeInto(tab->weightField(), QStringLiteral("1.000"));
    // Again a match by value, with the thousands point read as 1000.
    EXPECT_TRUE(tab->chip(QStringLiteral("1000 g"))->isSelected());
    EXPECT_DOUBLE_EQ(tab->notifier().state().result.totalGrams, 1000);

    // Packs: a chip shows the field, "Kapalı" hides it and the size stays.
    EXPECT_FALSE(tab->packField()->isVisible());
    QTest::keyClick(tab->chip(QStringLiteral("350 g")), Qt::Key_Space);
    EXPECT_TRUE(tab->packField()->isVisible());
    EXPECT_EQ(tab->packField()->text(), QStringLiteral("350"));
    EXPECT_FALSE(tab->summaryCard()->packBlock()->isHidden());
    typeInto(tab->packField(), QStringLiteral("300,5"));
    // 300,5 equals none of the offered sizes, so no pack chip may stay selected.
    for (const CalculatorChoiceChip* chip : tab->packChips()) EXPECT_FALSE(chip->isSelected()) << chip->text().toStdString();
    QTest::keyClick(tab->chip(QStringLiteral("Kapalı")), Qt::Key_Space);
    EXPECT_FALSE(tab->packField()->isVisible());
    // Switching packs off hides the field without clearing it, so the typed size is there when
    // packs are switched on again.
    EXPECT_EQ(tab->notifier().state().packSize, QStringLiteral("300,5"));

    // The reference chips read the ratio as typed.
    QTest::keyClick(tab->chip(QStringLiteral("Eldeki Malzeme")), Qt::Key_Space);
    ASSERT_NE(tab->chip(QStringLiteral("Fındık İçi (%60)")), nullptr);
    EXPECT_TRUE(tab->chip(QStringLiteral("Fındık İçi (%60)"))->isSelected());
    EXPECT_EQ(tab->weightField()->label(), QStringLiteral("Eldeki Miktar"));
    // The same field now shows the reference weight, which has a unit of its own. It is still in
    // kilograms, so it reads 8,5 although the batch weight was switched to grams.
    EXPECT_EQ(tab->weightField()->text(), QStringLiteral("8,5"));

    // The cost switch shows the price fields and keeps what was typed.
    tab->costSwitch()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab->costSwitch(), Qt::Key_Space);
    EXPECT_TRUE(tab->rows()[0]->priceField()->isVisible());
    typeInto(tab->rows()[0]->priceField(), QStringLiteral("250"));
    EXPECT_FALSE(tab->summaryCard()->costBlock()->isHidden());
    QTest::keyClick(tab->costSwitch(), Qt::Key_Space);
    EXPECT_FALSE(tab->rows()[0]->priceField()->isVisible());
    EXPECT_TRUE(tab->summaryCard()->costBlock()->isHidden());
    // Prices are hidden and left out of the result but not erased.
    EXPECT_EQ(tab->notifier().state().rows[0].cost, QStringLiteral("250"));

    // The last row cannot go.
    tab->rows()[1]->removeButton()->click();
    ASSERT_EQ(tab->rows().size(), 1u);
    // The notifier refuses to remove the last row, and the disabled button shows this to the user.
    EXPECT_FALSE(tab->rows()[0]->removeButton()->isEnabled());

    QTest::keyClick(tab->summaryCard()->copyButton(), Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), MixtureCalculatorService::buildShareSummary(tab->notifier().state().result));
}

TEST_F(CalculatorsPageTest, SaveAndDeleteAPresetThroughTheDialog) {
    const auto page = open(0);
    MixtureCalculatorTab* tab = page->mixtureTab();
    QTest::keyClick(tab->savePresetButton(), Qt::Key_Space);
    // Lets the dialog open before it is looked up.
    QCoreApplication::processEvents();
    MixtureSavePresetDialog* dialog = tab->savePresetDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    testing::typeText(dialog->nameField(), QStringLiteral("   "));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);  // blank: stays open
    EXPECT_TRUE(dialog->isVisible());
    testing::typeText(dialog->nameField(), QStringLiteral("Ballı "));
    // Blanks around the typed name do not reach the stored label, as the check on "Ballı" below
    // shows.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Whether the tab forgets the dialog or merely hides it, both count as closed.
    EXPECT_FALSE(tab->savePresetDialog() && tab->savePresetDialog()->isVisible());
    // A new store on the same preferences proves that the preset was written there and is not just
    // part of the tab's state.
    const std::vector<MixturePreset> stored = MixturePresetStore(preferences_).loadCustomPresets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].label, QStringLiteral("Ballı"));
    ASSERT_NE(tab->chip(QStringLiteral("Ballı")), nullptr);
    EXPECT_TRUE(tab->chip(QStringLiteral("Ballı"))->isSelected());

    QPushButton* remove = tab->deletePresetButton(stored[0].id);
    // The button is found by the preset's id, which exists only after saving, hence the size check
    // on the stored list above.
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_TRUE(MixturePresetStore(preferences_).loadCustomPresets().empty());
    EXPECT_EQ(tab->chip(QStringLiteral("Ballı")), nullptr);
    EXPECT_EQ(tab->rows().size(), 2u);
    // The rows still read 85/15 as in the opening preset, yet no built-in chip lights up: the
    // highlight follows the chosen preset, not a comparison of the contents.
    for (const MixturePreset& preset : builtInMixturePresets()) EXPECT_FALSE(tab->chip(preset.label)->isSelected());
}

// At 899 pixels the page uses the narrow layout with the result bar. The first half checks that a
// hidden tab keeps its typed text, the second that the bar's button scrolls to the summary.
TEST_F(CalculatorsPageTest, TabsKeepTheirStateAndNarrowLayoutsPinTheResultBar) {
    const auto page = open(0, {899, 720});
    MixtureCalculatorTab* mixture = page->mixtureTab();
    typeInto(mixture->rows()[1]->ratioField(), QStringLiteral("25"));
    page->tabBar()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    page->tabBar()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(mixture->rows()[1]->ratioField()->text(), QStringLiteral("25"));
    // isVisible() is true only on the tab being shown, so this comes after the return to the first
    // tab.
    EXPECT_TRUE(mixture->frame()->resultBar()->isVisible());
    // 85 + 25 = 110: the bar shows the plain sum of the ratios.
    EXPECT_EQ(mixture->frame()->resultBar()->subtitle(), QStringLiteral("Oran Toplamı: %110"));

    // "Detaya Git" moves the summary into view; the animation is run to its end here.
    RendimentCalculatorTab* rendiment = page->rendimentTab();
    page->tabBar()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QScrollArea* scroll = rendiment->frame()->scrollArea();
    // The page must start at the top; otherwise a position above 0 below would not prove that the
    // button scrolled.
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    rendiment->frame()->resultBar()->detailsButton()->click();
    QVariantAnimation* animation = rendiment->frame()->scrollAnimation();
    // Setting the time to the full duration applies the end value at once, so the test does not
    // have to wait in real time.
    animation->setCurrentTime(animation->duration());
    QCoreApplication::processEvents();
    // Measured against the viewport, so 0 is the upper edge of what can be seen, whatever the
    // scroll position.
    const int summaryTop = rendiment->summaryCard()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // At its top, or as far as the content goes.
    EXPECT_GE(summaryTop, 0);
    // A gap of up to 16 pixels above the summary is allowed. If the content ends too soon to bring
    // it that high, the scroll bar has to be at its maximum instead.
    EXPECT_TRUE(summaryTop <= 16 || scroll->verticalScrollBar()->value() == scroll->verticalScrollBar()->maximum());
    EXPECT_LT(summaryTop, scroll->viewport()->height());

    page->resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mixture->frame()->resultBar()->isVisible());
}

}  // namespace
}  // namespace korvala
