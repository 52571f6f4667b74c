/*
 * Drives the customer picker, the country sheet and the drawn icon labels with simulated clicks
 * and keys. The picker tests run once for each list backend: the fixture builds a picker whose
 * callbacks record customers in vectors, and the tests compare those records with what the
 * repository holds. Results that arrive later, such as a search write, a save or a dialog answer,
 * are awaited with qWaitFor before they are checked. Several tests also save screenshots in a
 * folder under the build directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include "app/infrastructure/database/gate_support.h"
#include "domain/repositories/i_customer_repository.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/widgets/country_code_picker.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "support/list_container_fixture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Emoji, regional-indicator flags and the Bluetooth rune: none of the bundled fonts draws them.
bool holdsUndrawableCharacter(const QString& text) {
    // Goes by whole code points. In UTF-16 an emoji is two surrogate units, both below 0x1F000, so
    // a loop over QChar would never find one.
    for (const char32_t code : text.toUcs4()) {
        // Flags are pairs of regional indicators, which start at U+1F1E6 and so fall in this
        // range. Older symbols such as ✔ (U+2714) lie below it and are let through.
        if (code >= 0x1F000 || code == 0x16D2) return true;
    }
    return false;
}

// A label that shows a drawn picture and no text in its place.
void expectPicture(const QLabel* label) {
    // A fatal failure leaves this helper but not the test that called it. It keeps the two checks
    // below from using a null label.
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->pixmap().isNull());
    EXPECT_TRUE(label->text().isEmpty());
}

// Answers the duplicate questions at once, without opening a box. Unless a test changes the
// fields, an exact match picks the existing customer and a phone conflict is cancelled.
class AnsweringDialogs : public CustomerDuplicateDialogs {
public:
    ExactMatchChoice exact = ExactMatchChoice::selectExisting;
    PhoneConflictChoice conflict = PhoneConflictChoice::cancel;
    QCoro::Task<ExactMatchChoice> askExactMatch(CustomerEntity, QString) override { co_return exact; }
    QCoro::Task<PhoneConflictChoice> askPhoneConflict(CustomerEntity, QString) override { co_return conflict; }
};

class CustomerPickerWidgetTest : public ListContainerTest {
protected:
    // The callbacks capture the fixture, so a picker must not outlive it; the tests hold each
    // picker in a local variable for that reason.
    std::unique_ptr<CustomerPickerWidget> makePicker(bool withAddCallback = false) {
        CustomerPickerWidget::Inputs inputs;
        inputs.config = &ordersCustomerPickerConfig();
        inputs.onSelected = [this](const CustomerEntity& c) { selected_.push_back(c); };
        inputs.onRemoved = [this] { ++removed_; };
        // Whether this callback is set decides where a saved customer goes: with it the customer
        // arrives in added_, without it in selected_.
        if (withAddCallback) inputs.onAdded = [this](const CustomerEntity& c) { added_.push_back(c); };
        // Left unset, the picker asks through real message boxes. The flag is read here, so it has
        // to be set before makePicker is called.
        if (!isUsingRealDialogs_) inputs.dialogs = dialogs_;
        auto picker = std::make_unique<CustomerPickerWidget>(container(), std::move(inputs));
        picker->resize(720, 560);
        picker->show();
        return picker;
    }
    void watchWrites() {
        // The closing false keeps the listener from being called for the value already there, so
        // writes_ holds only later changes. The subscription is stored in a member so that it
        // lasts beyond this call.
        subscription_ = container().read(ordersCustomerSearchQueryProvider.notifier)->addListener(
            [this](const QString& text) { writes_.push_back(text); }, false);
    }
    // Clicks save and waits until the button is enabled again, which marks the end of the attempt
    // whether the customer was stored or refused.
    void save(CustomerPickerWidget& picker) {
        QTest::mouseClick(picker.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker.saveButton()->isEnabled(); }, 60'000));
    }
    std::vector<CustomerEntity> stored() { return container().read(customerRepositoryProvider)->findAll(); }
    // The short wait lets pending layout and paint events run before the picture is taken. The
    // pictures are for looking at; no test compares them.
    void grab(QWidget& widget, const QString& name) {
        const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
        QDir().mkpath(folder);
        QTest::qWait(20);
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::vector<QString> writes_;
    ListenerSubscription subscription_;
    std::vector<CustomerEntity> selected_;
    std::vector<CustomerEntity> added_;
    int removed_ = 0;
    bool isUsingRealDialogs_ = false;
    const std::shared_ptr<AnsweringDialogs> dialogs_ = std::make_shared<AnsweringDialogs>();
};

TEST_P(CustomerPickerWidgetTest, AQuickBurstOfKeystrokesWritesOnceAndAClearWritesOnlyTheEmptyText) {
    const auto picker = makePicker();
    watchWrites();
    QTest::keyClicks(picker->searchField(), QStringLiteral("ayse"));
    // Nothing is written while the keys are still coming. The write follows a pause in typing, so
    // the four keys give one write of "ayse" and not "a", "ay" and so on.
    EXPECT_TRUE(writes_.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !writes_.empty(); }, 60'000));
    EXPECT_EQ(writes_, (std::vector<QString>{"ayse"}));

    writes_.clear();
    // The clear click comes before the typing pause is over, so " k" is still waiting to be
    // written. The clear must cancel it and write the empty text itself.
    QTest::keyClicks(picker->searchField(), QStringLiteral(" k"));
    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !writes_.empty(); }, 60'000));
    // The pause the cleared keys started is stopped: nothing of them can follow.
    EXPECT_FALSE(picker->searchTimer()->isActive());
    EXPECT_EQ(writes_, (std::vector<QString>{""}));
    EXPECT_TRUE(picker->searchField()->text().isEmpty());
}

TEST_P(CustomerPickerWidgetTest, NoHitsOfferToAddTheTypedName) {
    const auto picker = makePicker();
    QTest::keyClicks(picker->searchField(), QStringLiteral("Veli"));
    // The button text changes only after the typing pause and the new list result, so it has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->emptyAddButton()->text() == QStringLiteral("\"Veli\" Ekle"); }, 60'000));
    ASSERT_EQ(picker->emptyAddButton()->text(), (QStringLiteral("\"Veli\" Ekle")));
    EXPECT_TRUE(picker->emptyAddButton()->isVisible());
    expectPicture(picker->findChild<QLabel*>(QStringLiteral("emptyPeopleIcon")));
    picker->resize(720, 520);
    grab(*picker, QStringLiteral("customer_picker_empty_720"));
    // The searched text is carried into the name field of the form, so it need not be typed again.
    QTest::mouseClick(picker->emptyAddButton(), Qt::LeftButton);
    EXPECT_TRUE(picker->isAddFormShown());
    EXPECT_EQ(picker->nameField()->text(), QStringLiteral("Veli"));
}

TEST_P(CustomerPickerWidgetTest, TheFormStoresTurkishUpperCaseAndTheFullPhone) {
    const auto picker = makePicker();
    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->isAddFormShown());
    // setText is used for the name because keyClicks sends each character as Latin-1, which has no
    // ı or ş. The phone is typed so that it passes through the field's own input rules.
    picker->nameField()->setText(QStringLiteral(" ilkay ışık "));
    QTest::keyClicks(picker->phoneField(), QStringLiteral("0 505 987 65 43"));
    save(*picker);
    const std::vector<CustomerEntity> customers = stored();
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(customers[0].name, QStringLiteral("İLKAY IŞIK"));
    EXPECT_EQ(customers[0].phone, QStringLiteral("+905059876543"));
    // This picker has no add callback, so the new customer is reported as a selection.
    ASSERT_EQ(selected_.size(), 1u);
    EXPECT_EQ(selected_[0].id, customers[0].id);
    EXPECT_FALSE(picker->isAddFormShown());
}

TEST_P(CustomerPickerWidgetTest, BadEntriesAreRefusedWhereTheyAreTyped) {
    const auto picker = makePicker();
    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    // Letters are dropped and the field stops at 16 characters: "053-2 " takes six, which leaves
    // room for ten of the fifteen digits that follow.
    QTest::keyClicks(picker->phoneField(), QStringLiteral("05a3-2b 123456789012345"));
    EXPECT_EQ(picker->phoneField()->text(), QStringLiteral("053-2 1234567890"));
    QTest::keyClicks(picker->taxField(), QStringLiteral("12x3456789"));
    EXPECT_EQ(picker->taxField()->text(), QStringLiteral("123456789"));
    // The name is empty and the tax number has nine digits. Both errors must appear from one
    // click, and nothing may reach the repository.
    save(*picker);
    EXPECT_TRUE(picker->isAddFormShown());
    EXPECT_TRUE(picker->nameError()->isVisible());
    EXPECT_EQ(picker->nameError()->text(), QStringLiteral("Ad zorunludur"));
    EXPECT_TRUE(picker->taxError()->isVisible());
    EXPECT_TRUE(stored().empty());
    grab(*picker, QStringLiteral("customer_picker_form_errors_720"));
}

TEST_P(CustomerPickerWidgetTest, AnExistingCustomerChosenFromADialogGoesToTheAddCallback) {
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("e1"), QStringLiteral("ALİ VELİ"), QStringLiteral("+905321112233")));
    // The add callback is set and the preset answer is to select the existing customer. That
    // customer must go to the add callback, not to onSelected, and no second record may appear.
    const auto picker = makePicker(true);
    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    picker->nameField()->setText(QStringLiteral("ali veli"));
    QTest::keyClicks(picker->phoneField(), QStringLiteral("0532 111 22 33"));
    save(*picker);
    ASSERT_EQ(added_.size(), 1u);
    EXPECT_EQ(added_[0].id, QStringLiteral("e1"));
    EXPECT_TRUE(selected_.empty());
    EXPECT_EQ(stored().size(), 1u);
}

// The running app's message box opens without a nested event loop; its button decides.
TEST_P(CustomerPickerWidgetTest, TheDuplicateQuestionIsAMessageBoxThatAnswersLater) {
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("e1"), QStringLiteral("ALİ VELİ"), QStringLiteral("+905321112233")));
    // Has to be set before makePicker, which decides there whether to pass in the preset dialogs.
    isUsingRealDialogs_ = true;
    const auto picker = makePicker(true);
    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    picker->nameField()->setText(QStringLiteral("ali veli"));
    QTest::keyClicks(picker->phoneField(), QStringLiteral("0532 111 22 33"));
    // Clicked directly instead of through save(), because the attempt cannot end until the box has
    // been answered.
    QTest::mouseClick(picker->saveButton(), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The box is looked for among the picker's children, and it counts only once it is
        // visible, since a click on a hidden box would prove nothing.
        for (auto* candidate : picker->findChildren<QMessageBox*>())
            if (candidate->isVisible()) box = candidate;
        return box != nullptr;
    }, 60'000));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Müşteri Zaten Kayıtlı"));
    // While the question is open no callback may have run; the save is suspended until a button is
    // pressed.
    EXPECT_TRUE(added_.empty());
    QAbstractButton* choose = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("✔ Mevcut Müşteriyi Seç")) choose = button;
    ASSERT_TRUE(choose);
    QTest::mouseClick(choose, Qt::LeftButton);
    // The click only resumes the save, so the callback may come some event loop turns later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return added_.size() == 1u; }, 60'000));
    EXPECT_EQ(added_[0].id, QStringLiteral("e1"));
    EXPECT_EQ(stored().size(), 1u);
}

TEST_P(CustomerPickerWidgetTest, ASaveRefusedByTheMaintenanceLockKeepsTheForm) {
    if (isCore()) GTEST_SKIP() << "the lock guards the legacy gateway";
    const auto picker = makePicker();
    QTest::mouseClick(picker->newCustomerButton(), Qt::LeftButton);
    picker->nameField()->setText(QStringLiteral("Veli"));
    QTest::keyClicks(picker->phoneField(), QStringLiteral("0532 000 11 22"));
    // Set after the form is filled, so that the save is what meets the lock, and lifted again
    // before the checks because it is global and would affect later tests.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    save(*picker);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_TRUE(picker->isAddFormShown());
    EXPECT_EQ(picker->nameField()->text(), QStringLiteral("Veli"));
    // The phone keeps its typed spacing: a refused save must not replace the entries with their
    // stored form.
    EXPECT_EQ(picker->phoneField()->text(), QStringLiteral("0532 000 11 22"));
    EXPECT_TRUE(selected_.empty());
    EXPECT_TRUE(stored().empty());
}

TEST_P(CustomerPickerWidgetTest, ListAndBannerAsShown) {
    const auto repository = container().read(customerRepositoryProvider);
    // The three customers cover a debt, a long name with a foreign number, and an empty phone with
    // a zero balance.
    repository->create(customer(QStringLiteral("c1"), QStringLiteral("Şükrü Öztürk"), QStringLiteral("+905321234567"), -1250.75));
    repository->create(customer(QStringLiteral("c2"), QStringLiteral("İpek Ilgaz Çiçekçilik ve Peyzaj Limited Şirketi"),
                                QStringLiteral("+4915123456789"), 40.0));
    repository->create(customer(QStringLiteral("c3"), QStringLiteral("ığdır gıda"), QString(), 0.0));
    // Each size gets a new picker, while selected_ belongs to the fixture and keeps growing. One
    // click per size therefore gives the two entries expected at the end, and setSelected adds
    // none.
    for (const QSize size : {QSize(720, 560), QSize(420, 640)}) {
        const auto picker = makePicker();
        picker->setSelected(repository->findById(QStringLiteral("c1")));
        picker->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->listView()->isVisible(); }, 60'000));
        EXPECT_EQ(picker->listView()->model()->rowCount(), 3);
        QAbstractItemModel* model = picker->listView()->model();
        // The row is found by its text, so the test does not depend on the order of the list. İpek
        // is looked for as İPEK because the tiles show names in Turkish upper case.
        int row = 0;
        while (row < model->rowCount() && !model->index(row, 0).data().toString().startsWith(QStringLiteral("İPEK"))) ++row;
        // An item view takes mouse events on its viewport, and visualRect is given in viewport
        // coordinates, so the click has to go there and not to the view itself.
        QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {},
                          picker->listView()->visualRect(model->index(row, 0)).center());
        grab(*picker, QStringLiteral("customer_picker_list_%1").arg(size.width()));
    }
    ASSERT_EQ(selected_.size(), 2u);
    EXPECT_EQ(selected_[0].id, QStringLiteral("c2"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomerPickerWidgetTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

TEST(DrawnIconsTest, FlagsAndBluetoothArePicturesNotCharacters) {
    const CountryCode turkey = phoneCountries().front();
    CountryCodePrefixWidget prefix(turkey, nullptr);
    expectPicture(prefix.findChild<QLabel*>(QStringLiteral("countryFlag")));
    for (const QLabel* label : prefix.findChildren<QLabel*>()) EXPECT_FALSE(holdsUndrawableCharacter(label->text()));

    CountryPickerSheet sheet(turkey, nullptr);
    // Makes sure the loop below has rows to check; with an empty list it would pass without
    // testing anything.
    ASSERT_GT(sheet.list()->count(), 1);
    for (int row = 0; row < sheet.list()->count(); ++row) {
        const QListWidgetItem* item = sheet.list()->item(row);
        EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
        EXPECT_FALSE(holdsUndrawableCharacter(item->text())) << item->text().toStdString();
    }

    QWidget holder;
    QLabel* bluetooth = hardwareGlyphLabel(QStringLiteral("bluetooth"), Qt::black, 16, &holder);
    expectPicture(bluetooth);
    const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    prefix.resize(160, 40);
    prefix.grab().save(folder + QStringLiteral("/phone_prefix_flag.png"));
    bluetooth->pixmap().scaled(64, 64).save(folder + QStringLiteral("/bluetooth_icon_64.png"));
    // The picture replaces the character for bluetooth but not for every glyph: usb is still shown
    // as text.
    EXPECT_EQ(hardwareGlyphLabel(QStringLiteral("usb"), Qt::black, 16, &holder)->text(), hardwareGlyph(QStringLiteral("usb")));
}

TEST(CountrySheetTest, SearchFindsByNameCodeOrIsoTheUnicodeWay) {
    const auto names = [](const QString& text) {
        std::vector<QString> result;
        for (const CountryCode& country : matchingCountries(text)) result.push_back(country.name);
        return result;
    };
    // Almanya is found by its ISO code DE and Amerika Birleşik Devletleri by the "De" in its name,
    // so one search covers both fields and ignores case.
    const std::vector<QString> de = names(QStringLiteral("de"));
    ASSERT_GE(de.size(), 2u);
    EXPECT_EQ(de[0], QStringLiteral("Almanya"));
    EXPECT_EQ(de[1], QStringLiteral("Amerika Birleşik Devletleri"));
    // Outside Turkish casing rules İ does not match a plain i, so "isviçre" finds nothing. "sviç"
    // starts after that letter and does find İsviçre.
    EXPECT_TRUE(names(QStringLiteral("isviçre")).empty());
    EXPECT_EQ(names(QStringLiteral("sviç")), (std::vector<QString>{"İsviçre"}));
    // The dial code matches with its plus sign, and the next line shows that it also matches
    // without it.
    EXPECT_EQ(names(QStringLiteral("+49")), (std::vector<QString>{"Almanya"}));
    EXPECT_EQ(names(QStringLiteral("994")), (std::vector<QString>{"Azerbaycan"}));
    // A search of spaces counts as no search and returns the whole list of 29 countries.
    EXPECT_EQ(names(QStringLiteral("   ")).size(), 29u);

    QWidget window;
    window.resize(800, 600);
    window.show();
    CountryPickerSheet sheet(phoneCountries()[1], &window);
    sheet.show();
    // The sheet may take at most 450 of the window's 600 pixels in height and sits on its bottom
    // edge.
    EXPECT_LE(sheet.height(), 450);
    EXPECT_EQ(sheet.geometry().bottom(), window.geometry().bottom());
    QTest::keyClicks(sheet.searchField(), QStringLiteral("zz"));
    // With no match the list itself is hidden, not just left empty.
    EXPECT_FALSE(sheet.list()->isVisible());
    sheet.searchField()->clear();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("  "));
    EXPECT_EQ(sheet.list()->count(), 29);
    sheet.searchField()->clear();
    const QString folder = korvala::testing::buildDir() + QStringLiteral("/screens");
    QDir().mkpath(folder);
    sheet.grab().save(folder + QStringLiteral("/country_sheet_800x600.png"));
    // Rows count from 0, so this picks the third country of the full list. The search field was
    // cleared above, otherwise the row could stand for another country.
    QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {},
                      sheet.list()->visualItemRect(sheet.list()->item(2)).center());
    ASSERT_TRUE(sheet.chosen());
    EXPECT_EQ(sheet.chosen()->isoCode, QStringLiteral("AZ"));

    std::vector<QString> changes;
    CountryCodePrefixWidget prefix(phoneCountries().front(), [&](const CountryCode& c) { changes.push_back(c.isoCode); });
    // The two pickers set here answer at once, so the callback has already run when mouseClick
    // returns and nothing needs to be awaited.
    prefix.setPicker([](QWidget*, CountryCode current) -> QCoro::Task<std::optional<CountryCode>> { co_return current; });
    prefix.show();
    QTest::mouseClick(&prefix, Qt::LeftButton);
    prefix.setPicker([](QWidget*, CountryCode) -> QCoro::Task<std::optional<CountryCode>> { co_return std::nullopt; });
    QTest::mouseClick(&prefix, Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<QString>{"TR"}));  // the same country still calls back; no choice does not

    // The real sheet opens without a nested event loop: the tap returns at once, a choice in the
    // sheet arrives later, and taps while it is open open no second sheet.
    prefix.setPicker(showCountryPickerModal);
    QTest::mouseClick(&prefix, Qt::LeftButton);
    QTest::mouseClick(&prefix, Qt::LeftButton);
    CountryPickerSheet* open = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<CountryPickerSheet*> sheets = prefix.findChildren<CountryPickerSheet*>();
        // Requires exactly one visible sheet, so the second tap above must not have opened
        // another.
        if (sheets.size() == 1 && sheets.front()->isVisible()) open = sheets.front();
        return open != nullptr;
    }, 60'000));
    EXPECT_EQ(prefix.findChildren<CountryPickerSheet*>().size(), 1);
    QTest::mouseClick(open->list()->viewport(), Qt::LeftButton, {}, open->list()->visualItemRect(open->list()->item(2)).center());
    // One entry is left from the earlier click, TR, so the choice in the sheet makes two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, 60'000));
    EXPECT_EQ(changes.back(), QStringLiteral("AZ"));
    EXPECT_EQ(prefix.selected().isoCode, QStringLiteral("AZ"));
    // Closed without a choice: nothing changes.
    QTest::mouseClick(&prefix, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* sheet : prefix.findChildren<CountryPickerSheet*>())
            if (sheet->isVisible()) open = sheet;
        return open && open->isVisible();
    }, 60'000));
    open->reject();
    // A callback that must not come cannot be waited for by a condition, so a late one is given 50
    // ms to show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
}  // namespace korvala::testing
