/*
 * Drives the product form page as a user would, with keys, scans, clicks and pastes, and checks
 * what it shows, stores and reports. A test usually seeds products or VAT categories, opens the
 * page, acts on it, waits with settle() and then compares widget text, notifier state, notices and
 * database rows. Seeding comes before open() because the page builds its pills and rates from what
 * is stored. Time is the fixture's clock, moved by hand, so the gap between keys, not the speed of
 * the machine, decides whether input counts as typing or as a scan. The suite is instantiated at
 * the end for two list backends, and both must give the same results.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "app/product_form/product_form_page_fixture.h"
#include "support/test_paths.h"
#include "infrastructure/services/audit_service.h"
#include "presentation/pages/product_form_category_sheet.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/audit_backup_repository_providers.h"

namespace korvala::testing {
namespace {

using Field = ProductFormField;

// The search goes by address, so a pill of another row with the same text does not match. tabTo()
// uses it to stop on whichever pill of the row takes the focus.
bool isPillOf(const ProductFormPillRow* row, QWidget* widget) {
    const auto& pills = row->pills();
    return std::find(pills.begin(), pills.end(), widget) != pills.end();
}

// Adds nothing to the fixture; it gives TEST_P and INSTANTIATE_TEST_SUITE_P a suite name local to
// this file.
class ProductFormPageTests : public ProductFormPageTest {};

TEST_P(ProductFormPageTests, AProductAddedByKeyboardAlone) {
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
    std::vector<AuditEvent> audited;
    // Events are collected here in memory so that the end of the test can set them beside the row
    // written to audit_logs.
    container().read(auditServiceProvider)->setListener([&](const AuditEvent& event) { audited.push_back(event); });
    ProductFormPage& page = open();
    EXPECT_EQ(page.titleLabel()->text(), QStringLiteral("Yeni Ürün"));
    EXPECT_EQ(page.saveButton()->text(), QStringLiteral("Ürünü Kaydet"));
    // Keys go to whichever widget has the focus, so the test stops here if the page did not open
    // on the name field; the typing below would land elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), edit(Field::name));

    typeByHand(QStringLiteral("Çay Demlik"));
    ProductFormSections* sections = page.sections();
    // The pool is "Genel" and the stored "İçecek": the arrow moves to the second pill.
    ASSERT_TRUE(tabTo([&](QWidget* w) { return isPillOf(sections->categoryPills(), w); }));
    EXPECT_EQ(static_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("Genel"));
    // The arrow moves along the row and Space presses the focused pill, so Tab is needed only to
    // get from one row to the next.
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page.notifier().state().selectedCategory, QStringLiteral("İçecek"));
    ASSERT_TRUE(tabTo([&](QWidget* w) { return isPillOf(sections->unitPills(), w); }));
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page.notifier().state().unitKey, QStringLiteral("weighed_kg"));
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == edit(Field::price); }));
    // The letter is dropped while the comma stays, so "12a,5" reads "12,5" and is stored as 1250
    // cents.
    typeByHand(QStringLiteral("12a,5"));
    EXPECT_EQ(edit(Field::price)->text(), QStringLiteral("12,5"));
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit(Field::quantity));
    // The whole string arrives in a single key event, so the field has to cut it as one piece:
    // "2,5,3" keeps "2,5" and loses everything from the second comma on.
    paste(QStringLiteral("2,5,3"));
    EXPECT_EQ(edit(Field::quantity)->text(), QStringLiteral("2,5"));
    // Both labels were reworded by the change of unit to weighed_kg.
    EXPECT_EQ(sections->field(Field::price)->label()->text(), QStringLiteral("Kg Satış Fiyatı *"));
    EXPECT_EQ(sections->field(Field::quantity)->label()->text(), QStringLiteral("Stok (Kg)"));
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == sections->extrasHeader(); }));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(sections->extrasBody()->isVisible());
    // The minimum weight shows because the unit is weighed, the critical stock because a quantity
    // has been entered. isVisible() also needs the extras body to be open, hence the order of
    // these checks.
    EXPECT_TRUE(sections->field(Field::minimumWeight)->isVisible());
    EXPECT_TRUE(sections->field(Field::minStock)->isVisible());

    // pressKey() sends no text along with a modifier, so the shortcut cannot also type an "s" into
    // the focused field.
    pressKey(Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("green Çay Demlik eklendi. 4000")});
    // No barcode was entered, so the product is stored under the first id from the fixture's UUID
    // source. With a barcode, the other tests find the product under that barcode instead.
    const std::optional<ProductEntity> saved = stored(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Çay Demlik"));
    EXPECT_EQ(saved->priceCents(), 1250);
    // 2.5 has an exact binary form, so comparing the doubles for equality is sound here.
    EXPECT_EQ(saved->quantity, 2.5);
    EXPECT_EQ(saved->category, QStringLiteral("İçecek"));
    EXPECT_TRUE(saved->isWeighed());
    ASSERT_EQ(audited.size(), 1u);
    EXPECT_EQ(audited[0].eventType, QStringLiteral("product_created"));
    EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM audit_logs WHERE action = 'product_created'")).size(), 1u);
}

TEST_P(ProductFormPageTests, LeavingWithChangesAsksFirst) {
    {
        // The inner scope ends this reference before the next open() replaces the page it points
        // to. Leaving only hides the page, so its guard can still be asked after Escape.
        ProductFormPage& page = open();
        pressKey(Qt::Key_Escape);
        EXPECT_TRUE(hasLeft_) << "a clean page leaves at once";
        EXPECT_FALSE(page.guard()->question());
    }
    // open() does not reset the mark, so it is cleared by hand for the second page.
    hasLeft_ = false;
    ProductFormPage& page = open();
    typeByHand(QStringLiteral("K"));
    EXPECT_TRUE(page.guard()->isDirty());
    page.closeButton()->click();
    // The question appears some time after the click, and question() may be null until then, so
    // both are tested on each pass of the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guard()->question() && page.guard()->question()->isVisible(); }, 60'000));
    const PosDialogFooter* footer = page.guard()->question()->findChild<PosDialogFooter*>();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->cancelButton()->text(), QStringLiteral("Kal"));
    // The cancel button means staying: the page remains open and the typed letter is kept.
    footer->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(hasLeft_);
    EXPECT_EQ(edit(Field::name)->text(), QStringLiteral("K"));

    page.closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.guard()->question() && page.guard()->question()->isVisible(); }, 60'000));
    // Confirming drops the changes: the page leaves, and the checks below find no product stored
    // and no notice shown.
    page.guard()->question()->findChild<PosDialogFooter*>()->confirmButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(products()->count(), 0);
    EXPECT_TRUE(notices_.isEmpty());
}

// A scan is told from typing by its rhythm: typeByHand() leaves 250 ms between keys, scan() 10 ms.
// The test covers where the code goes, what the closing Enter does and what happens while the
// sheet is open.
TEST_P(ProductFormPageTests, AWedgeScanFillsTheBarcodeNotTheFocusedField) {
    ProductFormPage& page = open();
    typeByHand(QStringLiteral("Çay"));
    // The 13 characters arrive while the name field has the focus, yet they end up in the barcode
    // field without the leading zero, as 869000012345, and the name stays "Çay".
    scan(QStringLiteral("0869000012345"));
    EXPECT_EQ(edit(Field::barcode)->text(), QStringLiteral("869000012345"));
    EXPECT_EQ(edit(Field::name)->text(), QStringLiteral("Çay"));
    // The barcode field sits in the folded extras, so the scan must open them for the result to be
    // seen.
    EXPECT_TRUE(page.sections()->extrasBody()->isVisible());
    EXPECT_TRUE(page.guard()->isDirty());
    EXPECT_EQ(notices_, QStringList{QStringLiteral("green Barkod okundu: 869000012345 2000")});
    EXPECT_FALSE(hasLeft_) << "the scan's Enter is no save";
    EXPECT_EQ(products()->count(), 0);

    // While the category sheet is open, scans do not reach the form.
    page.openCategorySheet();
    // The scan goes to the window that has the focus, so the sheet must be up first or the keys
    // would still reach the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.categorySheet() && page.categorySheet()->isVisible(); }, 60'000));
    scan(QStringLiteral("8690000000024"));
    EXPECT_EQ(edit(Field::barcode)->text(), QStringLiteral("869000012345"));
    ASSERT_TRUE(page.categorySheet() && page.categorySheet()->isVisible()) << "the scan's Enter adds no category";
    EXPECT_FALSE(page.notifier().state().selectedCategory);
    page.categorySheet()->reject();
}

TEST_P(ProductFormPageTests, SavingShowsTheOutcomeAndEnterHeldDownSavesOnce) {
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
    ProductFormPage& page = open();
    // The barcode is the one Ayran already has, so the form's own checks pass and the refusal
    // comes when the product is stored.
    fillValid(QStringLiteral("Kola"), QStringLiteral("30"), QStringLiteral("8690000000017"));
    page.saveButton()->click();
    settle();
    EXPECT_FALSE(hasLeft_);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("red Ürün eklenemedi. Barkod başka bir ürüne ait olabilir. 4000")});
    // After a refusal the button must work again and the stored Ayran must be untouched.
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("8690000000017"))->name, QStringLiteral("Ayran"));

    // Notices add up over a test; clearing them lets the next comparison cover the second attempt
    // alone.
    notices_.clear();
    // Only the barcode is replaced. The name, price and category from the first attempt must have
    // survived the refusal for the next save to succeed.
    page.notifier().setText(Field::barcode, QStringLiteral("8690000000024"));
    edit(Field::name)->setFocus();
    // The pause keeps Enter from reading as the end of a scan. key() is called directly because
    // pressKey() cannot send auto-repeats.
    clock_.advanceMilliseconds(250);
    key(Qt::Key_Return, QStringLiteral("\r"));
    // Three auto-repeats follow the first press, as from a key held down. Four presses must give
    // one save, which the single notice, the count of two products and the single audit row
    // confirm.
    for (int i = 0; i < 3; ++i) key(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, true);
    settle();
    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("green Kola eklendi. 4000")});
    EXPECT_EQ(products()->count(), 2);
    EXPECT_EQ(db().query(QStringLiteral("SELECT id FROM audit_logs WHERE action = 'product_created'")).size(), 1u);
}

TEST_P(ProductFormPageTests, ASaveUnderWayHoldsTheButtonAndTheCloseLeavesAtOnce) {
    ProductFormPage& page = open();
    fillValid(QStringLiteral("Kola"), QStringLiteral("30"), QStringLiteral("8690000000024"));
    // The product list is read before the write: held there, the save stays under way.
    gate_->hold(QString());
    page.saveButton()->click();
    // Lets the save run as far as the held gate. settle() would not do here, since the page stays
    // busy until the gate is released.
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.notifier().state().isSaving);
    EXPECT_FALSE(page.saveButton()->isEnabled());
    EXPECT_TRUE(page.saveSpinner()->isVisible());
    EXPECT_FALSE(page.guard()->isDirty()) << "no question while saving";
    clock_.advanceMilliseconds(250);
    // Enter during a save must not start a second one; the count of one product at the end shows
    // it.
    key(Qt::Key_Return, QStringLiteral("\r"));
    page.closeButton()->click();
    EXPECT_TRUE(hasLeft_);
    EXPECT_FALSE(page.guard()->question());

    // The fixture still owns the hidden page, so the save can finish after leaving: the product is
    // stored, but nothing is announced.
    gate_->release(QString());
    settle();
    ASSERT_TRUE(stored(QStringLiteral("8690000000024")));
    EXPECT_EQ(products()->count(), 1);
    EXPECT_TRUE(notices_.isEmpty()) << "the page was gone before the save ended";
}

TEST_P(ProductFormPageTests, AnEditSavesUnderTheChangedBarcode) {
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Ayran"), 15));
    ProductFormPage& page = open(true, stored(QStringLiteral("8690000000017")));
    EXPECT_EQ(page.titleLabel()->text(), QStringLiteral("Ürün Düzenle"));
    EXPECT_EQ(page.saveButton()->text(), QStringLiteral("Değişiklikleri Kaydet"));
    EXPECT_EQ(edit(Field::price)->text(), QStringLiteral("15,00"));
    // Filling the fields from the stored product must not count as a change, or closing an
    // untouched edit would raise the question.
    EXPECT_FALSE(page.guard()->isDirty());
    // The extras have to be open before the barcode field can take the focus, because a hidden
    // widget does not receive keys.
    page.sections()->extrasHeader()->click();
    edit(Field::barcode)->setFocus();
    // With the old barcode selected, the first digit typed replaces it instead of being added to
    // it.
    edit(Field::barcode)->selectAll();
    typeByHand(QStringLiteral("8690000000024"));
    page.saveButton()->click();
    settle();
    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("green Ayran güncellendi. 4000")});
    // The product's id follows its barcode, so the save must move the record: gone under the old
    // code, present under the new one with its category kept.
    EXPECT_FALSE(stored(QStringLiteral("8690000000017")));
    ASSERT_TRUE(stored(QStringLiteral("8690000000024")));
    EXPECT_EQ(stored(QStringLiteral("8690000000024"))->category, QStringLiteral("İçecek"));
}

TEST_P(ProductFormPageTests, BadInputIsRefusedUnderItsFields) {
    // A lone brace is not valid JSON. It is stored before the page opens, which must record the
    // parse failure and still give a usable form.
    storeVatCategories(QStringLiteral("{"));
    ProductFormPage& page = open();
    EXPECT_FALSE(telemetry(QStringLiteral("product_form_vat_parse")).isEmpty());
    page.saveButton()->click();
    settle();
    EXPECT_EQ(shownMessage(Field::name), QStringLiteral("Lütfen ürün adı giriniz."));
    EXPECT_EQ(shownMessage(Field::price), QStringLiteral("Fiyat giriniz."));
    EXPECT_TRUE(page.sections()->categoryMessage()->isVisibleTo(&page));
    EXPECT_EQ(page.sections()->categoryMessage()->text(), QStringLiteral("Lütfen bir kategori seçiniz."));
    EXPECT_TRUE(notices_.isEmpty());
    EXPECT_FALSE(hasLeft_);

    // The price is set through the notifier, past whatever the edit filters while typing, so
    // "1.234,50" reaches validation whole and is refused there.
    fillValid(QStringLiteral("Deterjan"), QStringLiteral("1.234,50"));
    page.sections()->extrasHeader()->click();
    edit(Field::vat)->setFocus();
    edit(Field::vat)->selectAll();
    // The rate field takes no comma, so "1,50" becomes "150", which is then refused when the
    // button is pressed.
    typeByHand(QStringLiteral("1,50"));
    EXPECT_EQ(edit(Field::vat)->text(), QStringLiteral("150"));
    page.saveButton()->click();
    settle();
    EXPECT_EQ(shownMessage(Field::name), QString());
    EXPECT_EQ(shownMessage(Field::price), QStringLiteral("Geçerli fiyat giriniz."));
    EXPECT_EQ(shownMessage(Field::vat), QStringLiteral("Sayı"));
    EXPECT_FALSE(page.sections()->categoryMessage()->isVisibleTo(&page));
    EXPECT_EQ(products()->count(), 0);

    page.notifier().setText(Field::price, QStringLiteral("99,90"));
    page.notifier().typeVat(QStringLiteral("20"));
    page.saveButton()->click();
    settle();
    EXPECT_TRUE(hasLeft_);
    // The successful save replaces the unreadable text with a fresh list that holds the rate
    // entered for the chosen category.
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"Genel","rate":20}])"));
}

// Each message goes as its field becomes valid, before the next press, and the fields under it
// keep their places as messages come and go.
TEST_P(ProductFormPageTests, MessagesClearAsTheirFieldsAreFixedAndTheFormStaysStill) {
    ProductFormPage& page = open();
    ProductFormSections* sections = page.sections();
    settle();
    // Heights of the price, quantity and category rows within the page. Comparing them before and
    // after shows whether a message pushed anything down.
    const auto places = [&] {
        QList<int> ys;
        for (const Field field : {Field::price, Field::quantity}) ys << edit(field)->mapTo(&page, QPoint()).y();
        ys << sections->categoryPills()->mapTo(&page, QPoint()).y();
        return ys;
    };
    const QList<int> before = places();
    page.saveButton()->click();
    settle();
    ASSERT_EQ(shownMessage(Field::name), QStringLiteral("Lütfen ürün adı giriniz."));
    ASSERT_EQ(shownMessage(Field::price), QStringLiteral("Fiyat giriniz."));
    ASSERT_TRUE(sections->categoryMessage()->isVisibleTo(&page));
    EXPECT_EQ(places(), before);
    const QString shots = buildPath(QStringLiteral("screens"));
    QDir().mkpath(shots);
    // The pictures are for looking at; no check reads them. The order of sizes matters: the loop
    // ends at 1024x600, the size open() gave the page, so the later comparison with `before` is
    // made at the same size.
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        page.window()->resize(size);
        settle();
        page.window()->grab().save(QDir(shots).filePath(QStringLiteral("product_form_messages_%1x%2.png").arg(size.width()).arg(size.height())));
    }

    edit(Field::name)->setFocus();
    typeByHand(QStringLiteral("Lokum"));
    settle();
    EXPECT_EQ(shownMessage(Field::name), QString());
    EXPECT_EQ(shownMessage(Field::price), QStringLiteral("Fiyat giriniz.")) << "an unfixed field keeps its message";
    page.notifier().selectCategory(QStringLiteral("Genel"), {});
    settle();
    EXPECT_FALSE(sections->categoryMessage()->isVisibleTo(&page));
    edit(Field::price)->setFocus();
    typeByHand(QStringLiteral("12,5"));
    settle();
    EXPECT_EQ(shownMessage(Field::price), QString());
    EXPECT_EQ(places(), before);
    // Emptied again: nothing is said before the next press.
    edit(Field::name)->clear();
    settle();
    EXPECT_EQ(shownMessage(Field::name), QString());
}

TEST_P(ProductFormPageTests, ThePhotoIsCopiedUnderTheProductsIdOrRefused) {
    const QString picked = file(QStringLiteral("elma.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picked));
    products()->create(shelfProduct(QStringLiteral("8690000000017"), QStringLiteral("Elma"), 3));
    ProductFormPage& page = open(true, stored(QStringLiteral("8690000000017")));
    EXPECT_EQ(page.sections()->photoTile()->toolTip(), QStringLiteral("Fotoğraf Ekle"));
    // The scripted picker returns this path at once in place of a file dialog, so it must be set
    // before the menu action is triggered.
    picker_->answer = picked;
    page.sections()->photoTile()->click();
    ASSERT_TRUE(page.photoMenu());
    QList<QAction*> actions = page.photoMenu()->actions();
    // Without a photo there is nothing to remove, so the menu has one entry; once a photo is set
    // it has two.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Galeriden veya dosyadan seç"));
    actions[0]->trigger();
    // The copy is named after the product's id and keeps the extension of the picked file:
    // elma.png becomes 8690000000017.png in the support folder.
    const QString copy = QDir(support_).filePath(QStringLiteral("product_images/8690000000017.png"));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(page.notifier().state().imageUrl, copy);
    EXPECT_EQ(page.sections()->photoTile()->toolTip(), QStringLiteral("Fotoğrafı Değiştir"));
    EXPECT_TRUE(page.guard()->isDirty());

    page.photoMenu()->hide();
    // The menu is opened again so that its entries match the new photo, and the list of actions is
    // read anew for the same reason.
    page.showPhotoMenu();
    actions = page.photoMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Fotoğrafı Kaldır"));
    actions[1]->trigger();
    page.photoMenu()->hide();
    EXPECT_FALSE(page.notifier().state().imageUrl);
    page.saveButton()->click();
    settle();
    EXPECT_FALSE(stored(QStringLiteral("8690000000017"))->imageUrl);

    // An id that would name a file elsewhere, and a failing picker: nothing written, shown.
    notices_.clear();
    hasLeft_ = false;
    // Used as a file name, ".." would point to the parent folder, so the first pick must be
    // refused although the picker still answers with a good image. The second pick fails in the
    // picker itself. Both end in the same notice and telemetry entry, and the form keeps the photo
    // it had.
    ProductEntity hostile = shelfProduct(QStringLiteral(".."), QStringLiteral("Armut"), 3);
    hostile.imageUrl = copy;
    ProductFormPage& second = open(true, hostile);
    second.pickPhoto();
    picker_->fails = true;
    second.pickPhoto();
    EXPECT_EQ(second.notifier().state().imageUrl, copy);
    EXPECT_EQ(notices_, (QStringList{QStringLiteral("red Ürün görseli kaydedilemedi. 4000"),
                                     QStringLiteral("red Ürün görseli kaydedilemedi. 4000")}));
    EXPECT_EQ(telemetry(QStringLiteral("product_form_photo")), (QStringList{"error", "error"}));
    // The one file is the copy made earlier in this test. Removing the photo cleared the product's
    // link but left the file in place.
    EXPECT_EQ(QDir(QDir(support_).filePath(QStringLiteral("product_images"))).entryList(QDir::Files),
              QStringList{QStringLiteral("8690000000017.png")});
}

TEST_P(ProductFormPageTests, TheCategorySheetChoosesOrAdds) {
    storeVatCategories(QStringLiteral(R"([{"name":"Gıda","rate":8}])"));
    ProductFormPage& page = open();
    page.sections()->categoryPickerButton()->click();
    ProductFormCategorySheet* sheet = page.categorySheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }, 60'000));
    // int() cuts the fraction off the allowed height, so one pixel is granted for rounding.
    EXPECT_LE(sheet->height(), int(page.window()->height() * ProductFormCategorySheet::maximumHeightShare) + 1);
    EXPECT_EQ(sheet->geometry().bottom(), page.window()->geometry().bottom());
    // Turkish pairs "I" with the dotless "ı", so "GIDA" has to match "Gıda"; ordinary lowercasing
    // would give "gida" and miss it. With a match found, no new category is offered.
    typeText(sheet->searchField(), QStringLiteral("GIDA"));
    EXPECT_FALSE(sheet->addButton()->isVisible());
    ASSERT_EQ(sheet->matches()->count(), 1);
    // The list's signal is emitted directly, which stands for a click on the first match.
    sheet->matches()->itemClicked(sheet->matches()->item(0));
    settle();
    EXPECT_EQ(page.notifier().state().selectedCategory, QStringLiteral("Gıda"));
    EXPECT_EQ(edit(Field::vat)->text(), QStringLiteral("8"));

    page.sections()->categoryPickerButton()->click();
    sheet = page.categorySheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }, 60'000));
    // The button quotes the text with its ends trimmed but its inner spaces kept. The stored name
    // is tidied further to "Kuru Yemiş", with single spaces and capitals, and gets the rate 8 that
    // came with the category chosen before.
    typeText(sheet->searchField(), QStringLiteral(" kuru   yemiş "));
    ASSERT_TRUE(sheet->addButton()->isVisible());
    EXPECT_EQ(sheet->addButton()->text(), QStringLiteral("\"kuru   yemiş\" kategorisini ekle"));
    sheet->addButton()->click();
    settle();
    EXPECT_EQ(page.notifier().state().selectedCategory, QStringLiteral("Kuru Yemiş"));
    EXPECT_EQ(storedVatCategories(), QStringLiteral(R"([{"name":"Gıda","rate":8},{"name":"Kuru Yemiş","rate":8}])"));
    EXPECT_TRUE(page.sections()->categoryPills()->pill(QStringLiteral("Kuru Yemiş")));
}

TEST_P(ProductFormPageTests, TheExtrasShowTheRateAndTheFieldsOfTheUnit) {
    ProductFormPage& page = open();
    ProductFormSections* sections = page.sections();
    const auto subtitle = [sections] { return sections->extrasSubtitle()->toolTip(); };
    EXPECT_EQ(subtitle(), QStringLiteral("KDV %1 · Alış fiyatı, barkod, kritik stok"));
    // An emptied rate leaves the subtitle at %1 instead of showing a blank.
    page.notifier().typeVat(QString());
    EXPECT_EQ(subtitle(), QStringLiteral("KDV %1 · Alış fiyatı, barkod, kritik stok"));
    sections->extrasHeader()->click();
    sections->vatPills()->pill(QStringLiteral("%20"))->click();
    EXPECT_EQ(subtitle(), QStringLiteral("KDV %20 · Alış fiyatı, barkod, kritik stok"));
    EXPECT_TRUE(sections->vatPills()->pill(QStringLiteral("%20"))->isChecked());
    EXPECT_FALSE(sections->vatPills()->pill(QStringLiteral("%1"))->isChecked());
    EXPECT_TRUE(page.guard()->isDirty());

    // The extras are already open, so these fields are hidden by their own rules and not by a
    // folded body: the critical stock waits for a quantity, the minimum weight for a weighed unit.
    EXPECT_FALSE(sections->field(Field::minStock)->isVisible());
    EXPECT_FALSE(sections->field(Field::minimumWeight)->isVisible());
    edit(Field::quantity)->setFocus();
    typeByHand(QStringLiteral("8"));
    EXPECT_TRUE(sections->field(Field::minStock)->isVisible());
    sections->unitPills()->pill(QStringLiteral("Kg (Tartılı)"))->click();
    EXPECT_TRUE(sections->field(Field::minimumWeight)->isVisible());
    sections->unitPills()->pill(QStringLiteral("Adet"))->click();
    EXPECT_FALSE(sections->field(Field::minimumWeight)->isVisible());

    sections->internalBarcodeButton()->click();
    const QString code = edit(Field::barcode)->text();
    // Only the prefix and the length are checked, as the remaining ten digits are left to the
    // generator.
    EXPECT_TRUE(code.startsWith(QStringLiteral("200")) && code.size() == 13) << code.toStdString();
}

TEST_P(ProductFormPageTests, TheFrameAndTheRowFollowTheWidth) {
    // One pixel below 860 the card fills the frame; one pixel above, it stands apart. At 1280x900
    // it has reached its maximum size and is centred.
    ProductFormPage& page = open(false, std::nullopt, QSize(859, 700));
    EXPECT_FALSE(page.frame()->isCardShown());
    EXPECT_EQ(page.frame()->card()->geometry(), page.frame()->rect());
    page.resize(861, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.frame()->isCardShown());
    page.resize(1280, 900);
    QCoreApplication::processEvents();
    const QRect card = page.frame()->card()->geometry();
    EXPECT_EQ(card.size(), QSize(ProductFormFrame::cardMaximumWidth, ProductFormFrame::cardMaximumHeight));
    EXPECT_EQ(card.center().x(), page.frame()->rect().center().x());
    EXPECT_EQ(card.center().y(), page.frame()->rect().center().y());

    ProductPriceStockRow* row = page.sections()->priceStockRow();
    // The row is resized directly, past its layout, to test its own limit: stacked at 359, side by
    // side from 360.
    row->resize(359, row->height());
    EXPECT_FALSE(row->isSideBySide());
    row->resize(360, row->height());
    EXPECT_TRUE(row->isSideBySide());

    // A tap on the card does nothing; on the backdrop it is the close button.
    QTest::mouseClick(page.frame(), Qt::LeftButton, {}, card.center());
    EXPECT_FALSE(hasLeft_);
    QTest::mouseClick(page.frame(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(hasLeft_);
}

// Each test above runs twice, once per backend, and listBackendName supplies the suffix that tells
// the two runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Backends, ProductFormPageTests, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
