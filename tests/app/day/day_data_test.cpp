/*
 * Takes one shop through three data operations in its real window: a large contact file imported,
 * the product catalogue cleared, and the device reset to its first run. Helpers find a dialog by
 * object name or a row by title, press it and report failure by return value, so the test decides
 * where to stop. The steps depend on one another: the import fills the customers that must survive
 * the clearing, and the owner role given on the cloud's side unlocks the last two. Everything the
 * banners said is gathered along the way and printed when an expected text does not come. The
 * whole sequence runs once for each database engine.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "day_driver.h"
#include "day_fixture.h"
#include "day_staff_backup_device_steps.h"
#include "domain/models/auth_user.h"
#include "domain/models/user_role.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/data_transfer/contact_import_page.h"
#include "presentation/pages/data_transfer_page.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/auth_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/database_providers.h"
#include "providers/product_repository_providers.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The phone book the shop brings: 20 000 cards, and one more that gives the 19 950th card's
// number in its international form (the same customer twice).
constexpr int kBookSize = 20000;
// Typed in lower case: the search folds the Turkish way, so it finds the capitals.
const QString kBookSearch = QStringLiteral("ismail şahin 199");
// The cards the search finds: 19900 to 19999, and the repeated number.
constexpr int kFound = 101;

// Padding to five digits keeps the search narrow: number 199 becomes "İSMAİL ŞAHİN 00199", which
// does not contain "ŞAHİN 199", while 19900 to 19999 do.
QString bookName(int number) { return QStringLiteral("İSMAİL ŞAHİN %1").arg(number, 5, 10, QLatin1Char('0')); }
// Adding 1000000 gives each card its own seven digits: card 1 has 0532 1000001 and card 20000 has
// 0532 1020000, so no two numbered cards share a phone.
QString bookPhone(int number) { return QStringLiteral("0532 %1").arg(1000000 + number); }

// Builds the vCard text in memory, one card for each number and the repeated one last. The names
// are written as UTF-8, and the lines end in CRLF as the vCard format asks.
QByteArray phoneBook() {
    QByteArray book;
    book.reserve(kBookSize * 80);
    const auto card = [&book](const QString& name, const QString& phone) {
        book += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;" + name.toUtf8() + ";;;\r\nFN:" + name.toUtf8() +
                "\r\nTEL;TYPE=CELL:" + phone.toUtf8() + "\r\nEND:VCARD\r\n";
    };
    for (int number = 1; number <= kBookSize; ++number) card(bookName(number), bookPhone(number));
    // The same subscriber as card 19950: 0532 1019950 there, +90 532 1019950 here. The added " İŞ"
    // in the name lets the test tell which of the two was kept, and the card's place at the end
    // makes it the later one.
    card(bookName(19950) + QStringLiteral(" İŞ"), QStringLiteral("+90 532 %1").arg(1000000 + 19950));
    return book;
}

// Looks among the application's top-level widgets, since a dialog is a window of its own. Hidden
// ones are passed over, so a closed dialog that has not been deleted yet is not mistaken for a new
// one of the same name. Gives null when none is shown.
QDialog* shownDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
    }
    return nullptr;
}

// Runs the event loop until the dialog shows. On a timeout it records a failure and returns null
// without ending the test, because ASSERT macros cannot be used in a function that returns a
// value; callers have to check the pointer.
QDialog* awaitShownDialog(const QString& name, int timeoutMs = 60000) {
    QDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = shownDialog(name)) != nullptr; }, timeoutMs))
        << "no " << name.toStdString();
    return dialog;
}

// True means only that the confirm button was clicked. What the click sets off is not waited for
// here, so the caller waits for a banner, a dialog or a location next.
bool confirmShown(const QString& name) {
    QDialog* dialog = awaitShownDialog(name);
    if (!dialog) return false;
    auto* footer = dialog->findChild<PosDialogFooter*>();
    EXPECT_NE(footer, nullptr) << name.toStdString();
    if (!footer) return false;
    QTest::mouseClick(footer->confirmButton(), Qt::LeftButton);
    return true;
}

// Enter on the page's row titled `title`.
bool openDataRow(DataTransferPage& page, const QString& title) {
    // The title must match in full. The key press may open a page or a dialog later, so true says
    // that the row was found and pressed, not that its target is open.
    for (SettingsCategoryRow* row : page.rows()) {
        if (row->titleLabel()->text() != title) continue;
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        return true;
    }
    ADD_FAILURE() << "the page shows no row " << title.toStdString();
    return false;
}

// The banner's texts seen until one holds `text`.
bool bannerShows(DayDriver& app, const QString& text, QStringList& seen) {
    // Polls the visible banners and compares the whole text. `seen` only collects distinct texts
    // for the failure message: a text already in it from an earlier call still counts when it is
    // shown now. No failure is recorded here, so the caller has to check the result.
    return QTest::qWaitFor([&] {
        for (AppNotificationBanner* banner : app.window()->findChildren<AppNotificationBanner*>()) {
            if (!banner->isVisible()) continue;
            const QString shown = banner->textLabel()->text();
            if (!seen.contains(shown)) seen << shown;
            if (shown == text) return true;
        }
        return false;
    }, 30000);
}

class DayDataTest : public DayTest {
protected:
    // The desktop's open dialog: the file chosen in it, its open button.
    static bool pickInOpenDialog(const QString& path) {
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog*>(shownDialog(QStringLiteral("contactFileDialog")));
            return dialog != nullptr;
        }, 60'000)) << "no open dialog";
        if (!dialog) return false;
        dialog->selectFile(path);
        // "buttonBox" is the object name inside Qt's own widget file dialog, so this works only
        // while the dialog is not the platform's native one.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        EXPECT_NE(open, nullptr) << "the open dialog has no open button";
        if (!open) return false;
        // The choice may reach the dialog's button after selectFile() returns, and a click on a
        // disabled button would do nothing, so the enabled state is awaited first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return open->isEnabled(); }, 60'000)) << "the file was not taken";
        QTest::mouseClick(open, Qt::LeftButton);
        const QPointer<QFileDialog> held(dialog);
        return QTest::qWaitFor([&] { return held.isNull() || !held->isVisible(); }, 60'000);
    }

    // The stand-in makes every registrant an admin, and only an owner or a system administrator
    // may clear or reset: the cloud's account of `email` becomes the shop's owner, as the
    // cloud's own staff would set it, with the stand-in stopped and started again on its port.
    void makeOwnerOnTheCloud(const QString& email) {
        const QString dataFile = dataPath(QStringLiteral("cloud.sqlite"));
        // The same data file and the same two ports as before, so the running application finds
        // the restarted process where it left it.
        const QStringList arguments{QStringLiteral("--data"), dataFile, QStringLiteral("--port"), QString::number(cloudPort_),
                                    QStringLiteral("--earsiv-portal-port"), QString::number(portalPort_)};
        // The process is ended before its file is opened for writing, so it can neither overwrite
        // the edited state nor go on serving the old role.
        cloud_.reset();
        {
            // The connection lives in this inner block so that it is closed before the new process
            // opens the same file.
            SqliteConnection database(dataFile, SqliteConnection::OpenMode::ReadWrite);
            const std::optional<QString> body =
                database.queryText(QStringLiteral("SELECT body FROM cloud_state WHERE part = 'cloud'"));
            ASSERT_TRUE(body);
            std::optional<Json> state = tryParseJson(body->toUtf8());
            // An ASSERT in here leaves this method but not the test that called it. The test's
            // later check that the signed-in user is an owner catches such a failure.
            ASSERT_TRUE(state && (*state)["accounts"].contains(email.toStdString()));
            (*state)["accounts"][email.toStdString()]["user"]["role"] = "owner";
            // The accounts sit inside one JSON document, so the whole document is written back
            // with just the one role changed.
            database.execute(QStringLiteral("UPDATE cloud_state SET body = ? WHERE part = 'cloud'"),
                             {dumpJson(*state)});
        }
        cloud_ = std::make_unique<StandinProcess>(QStringLiteral("korvala-cloud-standin"), arguments);
        ASSERT_TRUE(cloud_->start()) << cloud_->errors().toStdString();
    }
};

// The order matters: customers are imported and synced first, then the role is raised, then the
// catalogue is cleared, and the reset comes last because it removes the database and the session
// that the other steps use.
TEST_P(DayDataTest, APhoneBookComesInThenTheCatalogueIsClearedAndTheDeviceReset) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    const QString company = app.companyId();
    const QString bookPath = dataPath(QStringLiteral("rehber.vcf"));
    {
        // The file object has its own block so that its destructor flushes and closes it before
        // the application reads the book.
        QFile file(bookPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(phoneBook()), qint64(phoneBook().size()));
    }

    // The hub's "Veri Aktarımı", its contact row, the phone book picked in the open dialog.
    auto* transfer = dynamic_cast<DataTransferPage*>(
        day_staff_steps::openHubEntry(app, QStringLiteral("dataTransfer"), QStringLiteral("/settings/data?mode=transfer")));
    ASSERT_NE(transfer, nullptr);
    // One page class serves both entries of the hub, so the mode is checked to be sure that the
    // right set of rows is open.
    EXPECT_EQ(transfer->mode(), DataManagementMode::transfer);
    app.shot(QStringLiteral("100_data_transfer"));
    ASSERT_TRUE(openDataRow(*transfer, QStringLiteral("Rehberden Müşteri Aktar")));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/settings/data/contacts")));
    auto* contacts = dynamic_cast<ContactImportPage*>(app.currentPage());
    ASSERT_NE(contacts, nullptr);
    QTest::mouseClick(contacts->pickButton(), Qt::LeftButton);
    ASSERT_TRUE(pickInOpenDialog(bookPath));
    // 20 000 cards on a worker of a sanitised build on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contacts->model().isLoading() && contacts->stripLabel()->isVisible(); }, 120000));
    EXPECT_EQ(contacts->errorLabel()->isVisible(), false) << contacts->errorLabel()->text().toStdString();
    EXPECT_EQ(contacts->stripLabel()->text(), QStringLiteral("rehber.vcf dosyasından 20001 kişi yüklendi."));
    // Loading does not merge repeated numbers: all 20001 cards are held here, and the repeated one
    // is dropped only at the import.
    EXPECT_EQ(contacts->model().contacts().size(), std::size_t(kBookSize + 1));
    QStringList seen;
    EXPECT_TRUE(bannerShows(app, QStringLiteral("20001 kişi dosyadan yüklendi."), seen)) << seen.join(u'|').toStdString();

    // The search narrows the book, Ctrl+A ticks what it shows, the button imports them.
    QTest::mouseClick(contacts->searchField(), Qt::LeftButton);
    typeText(contacts->searchField(), kBookSearch);
    // The list's model holds the filtered rows, 101 of them, while contacts->model() still holds
    // the whole book. Ctrl+A must wait for this count, or it could tick rows from before the
    // search took effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contacts->list()->model()->rowCount() == kFound; }, 60'000))
        << contacts->list()->model()->rowCount();
    contacts->list()->setFocus();
    // Sent to the list and not to the search field, where Ctrl+A would select the typed text
    // instead of the contacts.
    QTest::keyClick(contacts->list(), Qt::Key_A, Qt::ControlModifier);
    // A single arg() call fills both places marked %1, which gives "101 / 101 Seçildi".
    EXPECT_EQ(contacts->counterLabel()->text(), QStringLiteral("%1 / %1 Seçildi").arg(kFound));
    ASSERT_EQ(contacts->importButton()->text(), QStringLiteral("Seçilenleri İçe Aktar (%1)").arg(kFound));
    app.shot(QStringLiteral("101_contacts_selected"));
    QTest::mouseClick(contacts->importButton(), Qt::LeftButton);
    // The screen closes back to the data page once the import is through.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/settings/data?mode=transfer"), 120000));
    // Of the 101 ticked contacts 100 are stored and one is skipped, as card 19950 and its repeat
    // share a number. The same kFound - 1 is the customer count expected below.
    EXPECT_TRUE(bannerShows(app,
                            QStringLiteral("%1 kişi rehberden başarıyla içe aktarıldı. (1 kişi zaten kayıtlı olduğu için atlandı.)")
                                .arg(kFound - 1),
                            seen))
        << seen.join(u'|').toStdString();
    const std::vector<CustomerEntity> customers = app.container().read(customerRepositoryProvider)->findAll();
    ASSERT_EQ(customers.size(), std::size_t(kFound - 1));
    QStringList names;
    for (const CustomerEntity& customer : customers) names << customer.name;
    EXPECT_TRUE(names.contains(bookName(19950))) << "the first card of a number is the one kept";
    EXPECT_FALSE(names.contains(bookName(19950) + QStringLiteral(" İŞ")));
    EXPECT_TRUE(names.contains(bookName(19999)));
    app.shot(QStringLiteral("102_contacts_imported"));
    ASSERT_TRUE(app.waitForSyncedOutbox(120000)) << "the new customers never reached the cloud";

    // The hub's "Tehlikeli İşlemler": the catalogue cleared on the cloud and here, by the
    // shop's owner.
    ASSERT_TRUE(app.backToTab());
    makeOwnerOnTheCloud(kShop.email);
    // The role was changed only in the cloud's data, so the user signs out and in again to get a
    // session that carries it. The role is asserted before anything that needs it.
    ASSERT_TRUE(app.signOut());
    ASSERT_TRUE(app.signIn(kShop.email, kShop.password));
    ASSERT_TRUE(app.container().read(currentUserProvider));
    ASSERT_EQ(app.container().read(currentUserProvider)->role, UserRole::owner);
    // Without products here, the count of zero after the clearing would prove nothing.
    ASSERT_GT(app.container().read(productRepositoryProvider)->count(), 0);
    auto* dangerous = dynamic_cast<DataTransferPage*>(
        day_staff_steps::openHubEntry(app, QStringLiteral("dangerZone"), QStringLiteral("/settings/data?mode=dangerous")));
    ASSERT_NE(dangerous, nullptr);
    EXPECT_EQ(dangerous->mode(), DataManagementMode::dangerous);
    app.shot(QStringLiteral("103_dangerous"));
    ASSERT_TRUE(openDataRow(*dangerous, QStringLiteral("Tüm Ürün Kataloğunu Temizle")));
    ASSERT_TRUE(confirmShown(QStringLiteral("resetConfirmDialog")));
    EXPECT_TRUE(bannerShows(app, QStringLiteral("Ürün kataloğu sunucudan ve bağlı cihazlardan temizlendi."), seen))
        << seen.join(u'|').toStdString();
    // The banner and the emptying of the local table are separate events, so the count is polled
    // rather than read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.container().read(productRepositoryProvider)->count() == 0; }, 60000))
        << app.container().read(productRepositoryProvider)->count() << " products left";
    EXPECT_EQ(app.container().read(customerRepositoryProvider)->count(), kFound - 1) << "the customers stay";
    const std::vector<StoredChange> changes = standinChanges(dataPath(QStringLiteral("cloud.sqlite")), company);
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const StoredChange& change) {
        return change.entityType == QStringLiteral("system_reset") && change.entityId == QStringLiteral("catalog");
    })) << "the cloud was never told";
    EXPECT_EQ(app.location(), QStringLiteral("/settings/data?mode=dangerous"));
    // The next row is pressed on this same page, so its progress dialog has to be gone first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dangerous->progressDialog(); }, 60'000)) << "the progress stayed open";

    // This device reset, after the owner's password: the first-run screen, nobody signed in.
    DatabaseManager& manager = *app.container().read(databaseManagerProvider);
    // Both paths are copied before the reset, so the checks at the end need nothing from the
    // manager, whose files are gone by then.
    const QString legacyFile = manager.getLegacyDatabasePath();
    const QString coreFile = manager.getCoreNextDatabasePath();
    // Only the engine under test must have its file now. After the reset both files must be
    // absent, and this check shows that at least one was really removed.
    ASSERT_TRUE(QFileInfo::exists(GetParam() == Engine::core ? coreFile : legacyFile));
    ASSERT_TRUE(openDataRow(*dangerous, QStringLiteral("Uygulama ve Firma Verilerini Sıfırla")));
    QDialog* choice = awaitShownDialog(QStringLiteral("resetChoiceDialog"));
    ASSERT_NE(choice, nullptr);
    auto* full = choice->findChild<AppearanceOption*>(QStringLiteral("resetFull"));
    ASSERT_NE(full, nullptr);
    full->choose();
    // The catalogue's question had the same object name. shownDialog() takes only a visible
    // dialog, so this waits for the new question.
    ASSERT_TRUE(confirmShown(QStringLiteral("resetConfirmDialog")));
    QDialog* password = awaitShownDialog(QStringLiteral("resetPasswordDialog"));
    ASSERT_NE(password, nullptr);
    auto* passwordField = password->findChild<QLineEdit*>(QStringLiteral("resetPassword"));
    ASSERT_NE(passwordField, nullptr);
    typeText(passwordField, kShop.password);
    app.shot(QStringLiteral("104_reset_password"));
    QTest::keyClick(passwordField, Qt::Key_Return);
    // Everything was sent before: no second question about unsent rows.
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/onboarding"), 120000))
        << "the reset stopped at " << app.location().toStdString()
        << (shownDialog(QStringLiteral("resetConfirmDialog")) ? " with a question open" : "");
    app.shot(QStringLiteral("105_onboarding"));
    EXPECT_EQ(app.container().read(currentUserProvider), nullptr) << "somebody is still signed in";
    EXPECT_FALSE(QFileInfo::exists(legacyFile));
    EXPECT_FALSE(QFileInfo::exists(coreFile));
    EXPECT_TRUE(bannerShows(app, QStringLiteral("Tüm veriler silindi. Sistem ilk kuruluma hazırlanıyor..."), seen))
        << seen.join(u'|').toStdString();
}

// Each value gives a full run of the test with its own parameter, and engineName supplies the
// readable suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, DayDataTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
