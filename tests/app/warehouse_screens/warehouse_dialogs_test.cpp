/*
 * Opens the dispatch, transfer, edit and delete dialogs on a seeded shop file, fills them in and
 * compares the stored rows and the notices with what was entered. A form judges its input by the
 * warehouse it was opened with, while storing works on the row as it is by then. Several tests
 * change the file between those two moments to tell them apart. Outcomes are read back from the
 * file, not from the dialog.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "presentation/widgets/hazelnut/warehouse_dialogs.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "presentation/widgets/pos_form_guard.h"
#include "warehouse_screens_fixture.h"

namespace korvala::testing {
namespace {

class WarehouseDialogsTest : public WarehouseScreensTest {
protected:
    void SetUp() override {
        WarehouseScreensTest::SetUp();
        // The source of most moves below: 500 kg at 52 R, with a capacity of 20000 kg.
        place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {500, 52, 20000});
        // Starts empty, so after a transfer its stock is exactly the amount moved.
        place(QStringLiteral("w2"), QStringLiteral("Çarşamba Silosu"), {0, 50, 0});
    }
    // Searches all descendants of the dialog and returns null when there is no footer, so it suits
    // only dialogs that have one.
    PosDialogFooter* footerOf(QDialog* dialog) { return dialog->findChild<PosDialogFooter*>(); }
};

// Runs each flow under each role and expects either the flow's own dialog or notice, or the
// refusal that names the operation. Flows and refusals are read with the same index, so a flow
// added or moved in one list needs the same change in every role.
TEST_P(WarehouseDialogsTest, EachRoleMeetsTheRightsOfEveryFlow) {
    if (isCore()) GTEST_SKIP() << "the rights do not depend on the file";
    struct Flow {
        const char* name;
        const char* opened;
        std::function<void(QWidget*, WarehousesTabView&)> start;
    };
    // The lambdas capture this pointer by reference and read it when they run. It stays null until
    // the loop points it at the container of the current sign-in, so no flow may start before
    // that.
    ProviderContainer* c = nullptr;
    const std::vector<Flow> flows{
        {"dispatch", "warehouseDispatchDialog",
         [&](QWidget* at, WarehousesTabView&) { WarehouseDialogs::showDispatchDialog(at, *c, stored(QStringLiteral("w1"))); }},
        {"transfer", "warehouseTransferDialog",
         [&](QWidget* at, WarehousesTabView&) { WarehouseDialogs::showTransferDialog(at, *c, stored(QStringLiteral("w1"))); }},
        {"edit", "warehouseEditDialog",
         [&](QWidget* at, WarehousesTabView&) { WarehouseDialogs::showEditWarehouseDialog(at, *c, stored(QStringLiteral("w1"))); }},
        {"delete", "warehouseDeleteDialog",
         [&](QWidget* at, WarehousesTabView&) { WarehouseDialogs::showDeleteWarehouseDialog(at, *c, stored(QStringLiteral("w2"))); }},
        {"add", "warehouseAddDialog", [](QWidget*, WarehousesTabView& tab) { tab.showAddWarehouseDialog(); }},
        {"excel", "", [](QWidget*, WarehousesTabView& tab) { tab.exportMustahsilExcel(); }},
    };
    // Per role, what each flow meets: "" goes through, else the refusal's label.
    struct Role {
        std::optional<UserRole> role;
        std::vector<const char*> refusals;
    };
    // A manager is stopped only at deleting, and under another label than the cashier: Depo Silme
    // Onayı instead of Depo Silme. Nobody signed in meets the same refusals as a cashier.
    const std::vector<Role> roles{
        {UserRole::owner, {"", "", "", "", "", ""}},
        {UserRole::admin, {"", "", "", "", "", ""}},
        {UserRole::manager, {"", "", "", "Depo Silme Onayı", "", ""}},
        {UserRole::cashier,
         {"Depodan Mal Çıkışı", "Depolar Arası Transfer", "Depo Düzenleme", "Depo Silme", "Yeni Depo Oluşturma",
          "Müstahsil Dökümü"}},
        {std::nullopt,
         {"Depodan Mal Çıkışı", "Depolar Arası Transfer", "Depo Düzenleme", "Depo Silme", "Yeni Depo Oluşturma",
          "Müstahsil Dökümü"}},
    };
    for (const Role& role : roles) {
        // Signing in comes first, so that the container, window and tab taken below belong to this
        // role.
        signIn(role.role);
        c = &container();
        QWidget& at = window(QSize(1280, 720));
        auto tab = std::make_unique<WarehousesTabView>(container(), WarehousesTabViewOptions{}, &at);
        for (std::size_t i = 0; i < flows.size(); ++i) {
            const Flow& flow = flows[i];
            const QString refusal = QString::fromUtf8(role.refusals[i]);
            const std::string where = std::string(flow.name) + " as " +
                                      (role.role ? userRoleName(*role.role).toStdString() : std::string("nobody"));
            flow.start(&at, *tab);
            settle();
            QDialog* denied = shown(QStringLiteral("accessDeniedDialog"));
            if (refusal.isEmpty()) {
                EXPECT_EQ(denied, nullptr) << where;
                if (*flow.opened) {
                    EXPECT_NE(shown(QLatin1String(flow.opened)), nullptr) << where;
                }
                // The excel flow opens no dialog. No purchase is stored here, so the notice about
                // missing records is the sign that it got past the rights check.
                if (!*flow.opened) {
                    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Henüz müstahsil / fiyat kesim kaydı bulunmuyor.")})
                        << where;
                }
            } else {
                ASSERT_NE(denied, nullptr) << where;
                auto* body = denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"));
                // Only the end of the text is compared, as it names the refused operation, for
                // example "(İşlem: Depo Silme)".
                EXPECT_TRUE(body->text().endsWith(QStringLiteral("(İşlem: ") + refusal + QStringLiteral(")")))
                    << where << " " << body->text().toStdString();
                if (*flow.opened) {
                    // The refusal must replace the form, not appear on top of it.
                    EXPECT_EQ(shown(QLatin1String(flow.opened)), nullptr) << where;
                }
            }
            // A dialog left open here could be found by shown() in the next round and counted for
            // the wrong flow.
            closeDialogs();
        }
        // The tab was built on this role's container, so it goes before the next signIn().
        tab.reset();
    }
}

TEST_P(WarehouseDialogsTest, ADispatchReadsItsQuantityAndStoresOnlyWhatIsValid) {
    QWidget& at = window(QSize(1280, 720));
    QDialog* dialog = WarehouseDialogs::showDispatchDialog(&at, container(), stored(QStringLiteral("w1")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouseDialogText"))->text(),
              QStringLiteral("Ana Depo deposundan mal çıkışı yapılır.\nMevcut Stok: 500 kg"));
    // Taken before the refused inputs, so the comparison after the loop shows that none of them
    // stored a movement.
    const std::int64_t movements = rows(QStringLiteral("warehouse_hazelnut_movements"));
    struct Case {
        const char* typed;
        const char* refusal;
    };
    // One dialog takes these inputs in turn, so a refusal must leave the form usable. 500,5 is
    // read with a decimal comma and is half a kilo above the 500 kg in stock.
    for (const Case& c : std::vector<Case>{{"", "Miktar giriniz."},
                                           {"abc", "Geçerli bir miktar giriniz."},
                                           {"0", "Geçerli bir miktar giriniz."},
                                           {"-3", "Geçerli bir miktar giriniz."},
                                           {"500,5", "Mevcut stoktan (500 kg) fazla olamaz."}}) {
        type(dialog, "warehouseQuantity", QString::fromUtf8(c.typed));
        confirm(dialog);
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        EXPECT_EQ(errorOf(dialog, "warehouseQuantity"), QString::fromUtf8(c.refusal)) << c.typed;
    }
    EXPECT_EQ(rows(QStringLiteral("warehouse_hazelnut_movements")), movements);
    // Index 1 is the entry stored as RETURN_OUT, checked below.
    dialog->findChild<QComboBox*>(QStringLiteral("warehouseDispatchType"))->setCurrentIndex(1);
    // The dot is read as a decimal point: 1.250 means 1.25 kg, so the stock goes from 500 to
    // 498.75.
    type(dialog, "warehouseQuantity", QStringLiteral("1.250"));
    // The blanks around the text must be gone from the stored description.
    type(dialog, "warehouseDescription", QStringLiteral("  İrsaliye 7  "));
    confirm(dialog);
    EXPECT_FALSE(shown(QStringLiteral("warehouseDispatchDialog")));
    EXPECT_DOUBLE_EQ(storedStock(QStringLiteral("w1")), 498.75);
    const auto row = shopFile().queryOne(QStringLiteral("SELECT movement_type, quantity_kg, description FROM "
                                                        "warehouse_hazelnut_movements WHERE warehouse_id = 'w1'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("movement_type")), QStringLiteral("RETURN_OUT"));
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("quantity_kg"), 0), 1.25);
    EXPECT_EQ(row->textOr(QStringLiteral("description")), QStringLiteral("İrsaliye 7"));
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, QStringLiteral("1,25 kg fındık çıkışı başarıyla yapıldı."));
    EXPECT_EQ(notices[0].second, QColor(0x08, 0x6B, 0x48));
}

TEST_P(WarehouseDialogsTest, AStoreRefusalIsShownWithTheDialogStillOpenAndItsInputKept) {
    QWidget& at = window(QSize(1024, 600));
    QDialog* dialog = WarehouseDialogs::showDispatchDialog(&at, container(), stored(QStringLiteral("w1")));
    ASSERT_NE(dialog, nullptr);
    // Another till took stock out after this form read the warehouse.
    shopFile().execute(QStringLiteral("UPDATE warehouses SET current_stock_kg = 100 WHERE id = 'w1'"));
    // The form still counts on 500 kg, so 300 passes its own check. The store finds only 100 kg
    // and refuses.
    type(dialog, "warehouseQuantity", QStringLiteral("300"));
    confirm(dialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(field(dialog, "warehouseQuantity")->text(), QStringLiteral("300"));
    // A refusal must end the busy state, or the confirm button could not be used for the second
    // attempt below.
    EXPECT_FALSE(footerOf(dialog)->config().isBusy);
    EXPECT_TRUE(footerOf(dialog)->confirmButton()->isEnabled());
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].first.startsWith(QStringLiteral("Hata: Çıkış miktarı"))) << notices[0].first.toStdString();
    EXPECT_EQ(notices[0].second, QColor(0xDC, 0x26, 0x26));
    // The refused dispatch took nothing: the 100 kg set above are still there.
    EXPECT_DOUBLE_EQ(storedStock(QStringLiteral("w1")), 100.0);
    // Fixed and sent again, the same dialog stores.
    type(dialog, "warehouseQuantity", QStringLiteral("100"));
    // Taking out exactly what is left is allowed: 100 of 100 kg leaves 0.
    confirm(dialog);
    EXPECT_FALSE(shown(QStringLiteral("warehouseDispatchDialog")));
    EXPECT_DOUBLE_EQ(storedStock(QStringLiteral("w1")), 0.0);
}

TEST_P(WarehouseDialogsTest, ATransferOffersOnlyOtherActiveWarehousesAndMovesTheStock) {
    // The last value makes w3 inactive. With w1 as the source, only w2 is left to offer.
    place(QStringLiteral("w3"), QStringLiteral("Eski Depo"), {0, 50, 0, {}, false});
    QWidget& at = window(QSize(1280, 720));
    QDialog* dialog = WarehouseDialogs::showTransferDialog(&at, container(), stored(QStringLiteral("w1")));
    ASSERT_NE(dialog, nullptr);
    auto* target = dialog->findChild<QComboBox*>(QStringLiteral("warehouseTransferTarget"));
    ASSERT_EQ(target->count(), 1);
    EXPECT_EQ(target->itemText(0), QStringLiteral("Çarşamba Silosu (Stok: 0 kg)"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouseQuantityHelp"))->text(),
              QStringLiteral("Maksimum transfer edilebilir: 500 kg"));
    // More than the 500 kg in the source, so the form itself refuses and stays open for the next
    // amount.
    type(dialog, "warehouseQuantity", QStringLiteral("600"));
    confirm(dialog);
    EXPECT_EQ(errorOf(dialog, "warehouseQuantity"), QStringLiteral("Kaynak depodaki mevcut stoktan (500 kg) fazla olamaz."));
    type(dialog, "warehouseQuantity", QStringLiteral("200,5"));
    confirm(dialog);
    EXPECT_FALSE(shown(QStringLiteral("warehouseTransferDialog")));
    // What leaves one warehouse arrives in the other: 500 - 200.5 = 299.5 and 0 + 200.5 = 200.5,
    // still 500 kg together.
    EXPECT_DOUBLE_EQ(storedStock(QStringLiteral("w1")), 299.5);
    EXPECT_DOUBLE_EQ(storedStock(QStringLiteral("w2")), 200.5);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("200,5 kg fındık Çarşamba Silosu deposuna başarıyla transfer edildi.")});

    // The only active warehouse, or one holding next to nothing, stops before the form.
    shopFile().execute(QStringLiteral("UPDATE warehouses SET current_stock_kg = 0.0005 WHERE id = 'w2'"));
    // 0.0005 kg is above zero but too little to send, so an information dialog about the stock
    // opens in place of the form.
    QDialog* info = WarehouseDialogs::showTransferDialog(&at, container(), stored(QStringLiteral("w2")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->objectName(), QStringLiteral("warehouseInfoDialog"));
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Yetersiz Stok"));
    closeDialogs();
    shopFile().execute(QStringLiteral("UPDATE warehouses SET is_active = 0 WHERE id = 'w2'"));
    // w1 still holds 299.5 kg, so stock is not the obstacle: w2 and w3 are both inactive and no
    // target remains. The text names the button that adds a warehouse.
    info = WarehouseDialogs::showTransferDialog(&at, container(), stored(QStringLiteral("w1")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Transfer Yapılamaz"));
    EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("warehouseInfoText"))->text().contains(QStringLiteral("\"Yeni Depo Ekle\"")));
}

TEST_P(WarehouseDialogsTest, AnEditWritesOnlyItsOwnFieldsOverWhatChangedSinceItOpened) {
    // A fractional capacity shows that the field rounds to whole kilos: 1234.6 appears as 1235.
    shopFile().execute(QStringLiteral("UPDATE warehouses SET capacity_kg = 1234.6 WHERE id = 'w1'"));
    QWidget& at = window(QSize(1280, 720));
    QDialog* dialog = WarehouseDialogs::showEditWarehouseDialog(&at, container(), stored(QStringLiteral("w1")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field(dialog, "warehouseCapacity")->text(), QStringLiteral("1235"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warehouseDialogText"))->text(),
              QStringLiteral("Mevcut Stok: 500 kg • Ort. Randıman: 52,0 R"));
    // While the form is open a dispatch goes through elsewhere.
    container().read(hazelnutControllerProvider)->dispatchFromWarehouse(std::nullopt, QStringLiteral("SALE_OUT"),
                                                                       QStringLiteral("w1"), 120);
    // The third value names the field that must carry the error. A name of blanks counts as empty.
    // A typed 0 is refused as a capacity, although leaving the field empty is accepted further
    // down and stored as 0.
    for (const auto& [name, capacity, refusal] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"   ", "", "warehouseName"},
             {"Ana Depo", "abc", "warehouseCapacity"},
             {"Ana Depo", "0", "warehouseCapacity"}}) {
        type(dialog, "warehouseName", QString::fromUtf8(name));
        type(dialog, "warehouseCapacity", QString::fromUtf8(capacity));
        confirm(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(errorOf(dialog, refusal).isEmpty()) << name << "/" << capacity;
    }
    type(dialog, "warehouseName", QStringLiteral("  Ana Depo (Kuzey) "));
    // Blanks alone are stored as no location at all, not as an empty text.
    type(dialog, "warehouseLocation", QStringLiteral("   "));
    type(dialog, "warehouseCapacity", QString());
    confirm(dialog);
    EXPECT_FALSE(shown(QStringLiteral("warehouseEditDialog")));
    const WarehouseEntity after = stored(QStringLiteral("w1"));
    EXPECT_EQ(after.name, QStringLiteral("Ana Depo (Kuzey)"));
    EXPECT_FALSE(after.location);
    EXPECT_DOUBLE_EQ(after.capacityKg, 0.0);
    // 500 - 120 = 380: the edit keeps what the dispatch left. Writing back the whole warehouse as
    // it was read on opening would bring the 500 kg back.
    EXPECT_DOUBLE_EQ(after.currentStockKg, 380.0);
    EXPECT_DOUBLE_EQ(after.averageRendiment, 52.0);
    // Only the edit gives a notice; the dispatch above went straight to the controller and shows
    // none.
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Ana Depo (Kuzey) deposu başarıyla güncellendi.")});

    // Archived elsewhere while the form was open: the edit does not bring it back.
    dialog = WarehouseDialogs::showEditWarehouseDialog(&at, container(), stored(QStringLiteral("w2")));
    // The form was opened while w2 was active, so what it read is now out of date. Saving must
    // store the new name and leave the flag alone.
    shopFile().execute(QStringLiteral("UPDATE warehouses SET is_active = 0 WHERE id = 'w2'"));
    type(dialog, "warehouseName", QStringLiteral("Silo"));
    confirm(dialog);
    EXPECT_EQ(stored(QStringLiteral("w2")).name, QStringLiteral("Silo"));
    EXPECT_FALSE(stored(QStringLiteral("w2")).isActive);
}

TEST_P(WarehouseDialogsTest, DeleteWaitsForOpenEscrowsThenArchivesAfterConfirmation) {
    producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Şahin"));
    // e1 is open with 75.5 kg and e2 has nothing left, so the message must speak of 1 escrow and
    // not of 2.
    escrowIn(QStringLiteral("e1"), QStringLiteral("c1"), QStringLiteral("w2"), 75.5);
    escrowIn(QStringLiteral("e2"), QStringLiteral("c1"), QStringLiteral("w2"), 0);
    QWidget& at = window(QSize(1280, 720));
    // Counts the calls of the delete callback. It must end at 1, so neither the blocked nor the
    // cancelled attempt may raise it.
    int deleted = 0;
    QDialog* blocked = WarehouseDialogs::showDeleteWarehouseDialog(&at, container(), stored(QStringLiteral("w2")),
                                                                   [&] { ++deleted; });
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->windowTitle(), QStringLiteral("Depo Silinemez"));
    EXPECT_TRUE(blocked->findChild<QLabel*>(QStringLiteral("warehouseInfoText"))
                    ->text()
                    .startsWith(QStringLiteral("Çarşamba Silosu deposuna kayıtlı halen 1 adet açık müşteri emaneti (75,5 kg)")));
    closeDialogs();
    // The producer's nuts were bought; only the closed escrow is left, and it blocks nothing.
    shopFile().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET remaining_kg = 0, status = 'closed' WHERE id = 'e1'"));
    // The same call now asks for confirmation, because no open escrow is left in w2.
    QDialog* question = WarehouseDialogs::showDeleteWarehouseDialog(&at, container(), stored(QStringLiteral("w2")),
                                                                    [&] { ++deleted; });
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->objectName(), QStringLiteral("warehouseDeleteDialog"));
    // Cancelling must leave the warehouse active. The question is then opened anew to be
    // confirmed.
    footerOf(question)->cancelButton()->click();
    settle();
    EXPECT_TRUE(stored(QStringLiteral("w2")).isActive);
    question = WarehouseDialogs::showDeleteWarehouseDialog(&at, container(), stored(QStringLiteral("w2")), [&] { ++deleted; });
    confirm(question);
    // Confirming only archives: the row can still be read, with its flag cleared.
    EXPECT_FALSE(stored(QStringLiteral("w2")).isActive);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Çarşamba Silosu deposu başarıyla silindi.")});
}

TEST_P(WarehouseDialogsTest, EscapeAsksFirstOnceSomethingWasTyped) {
    QWidget& at = window(QSize(1280, 720));
    QDialog* dialog = WarehouseDialogs::showDispatchDialog(&at, container(), stored(QStringLiteral("w1")));
    // Nothing has been typed yet, so Escape closes the dialog at once.
    QTest::keyClick(field(dialog, "warehouseQuantity"), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("warehouseDispatchDialog")));
    dialog = WarehouseDialogs::showDispatchDialog(&at, container(), stored(QStringLiteral("w1")));
    // One typed value is enough for the next Escape to be held back: the dialog stays open and its
    // PosFormGuard has a question showing.
    type(dialog, "warehouseQuantity", QStringLiteral("12"));
    QTest::keyClick(field(dialog, "warehouseQuantity"), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->findChild<PosFormGuard*>()->question(), nullptr);
}

// Both backends run the same tests, except that the rights test skips core.
INSTANTIATE_TEST_SUITE_P(Backends, WarehouseDialogsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
