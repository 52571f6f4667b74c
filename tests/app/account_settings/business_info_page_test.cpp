/*
 * Drives the real business info page through its widgets, from stored settings to the database
 * row, the cloud request and the notices. A test writes settings with store(), opens the page with
 * open(), acts by keys, signals or the page's own calls, and reads the result through a separate
 * repository on the same database. The page's wish to leave is counted in leaves_ instead of
 * followed, which also tells a test that a save has ended well. Notices are taken as whole lists,
 * so an extra one fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "account_settings_fixture.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/pos_form_guard.h"

namespace korvala {
namespace {

using testing::pngBytes;
using testing::waitUntil;
using testing::takeNotices;

// Adds a province file, a settings repository and the page to the signed-in surroundings of its
// base class.
class BusinessInfoPageTest : public testing::AccountSettingsTest {
protected:
    void SetUp() override {
        AccountSettingsTest::SetUp();
        ASSERT_TRUE(testing::writeFile(file(QStringLiteral("cities.json")), testing::sampleProvinceJson()));
        // Shares the database with the page but not the page's settings notifier, so tests read
        // what was really written and not a value held in memory.
        settings_ = std::make_unique<SqliteSettingsRepository>(*gateway_);
    }
    // The page was given a reference to the container and the repository one to the gateway, so
    // both must go before the base frees these.
    void TearDown() override {
        page_.reset();
        settings_.reset();
        AccountSettingsTest::TearDown();
    }
    // Call it before open(). The write bypasses the settings notifier, so without readBack() the
    // page would open on the notifier's older values.
    void store(const std::function<void(Settings&)>& change) {
        Settings stored = settings_->getSettings();
        change(stored);
        settings_->updateSettings(stored);
        container_->read(settingsNotifierProvider.notifier)->readBack();
    }
    // A second call destroys the first page, so references to that one end there, while leaves_
    // goes on counting.
    BusinessInfoPage& open(QSize size = {1280, 720}) {
        BusinessInfoPage::Options options;
        options.citiesPath = file(QStringLiteral("cities.json"));
        options.logoFolder = file(QStringLiteral("support"));
        // Stands in for navigation, so the page stays alive and can be examined after it asks to
        // leave.
        options.leave = [this] { ++leaves_; };
        page_ = std::make_unique<BusinessInfoPage>(*container_, options);
        page_->resize(size);
        page_->show();
        // Lets posted events run first, so that the caller gets a page that is laid out and
        // filled.
        QTest::qWait(0);
        QApplication::processEvents();
        return *page_;
    }

    std::unique_ptr<SqliteSettingsRepository> settings_;
    std::unique_ptr<BusinessInfoPage> page_;
    int leaves_ = 0;
};

// Covers opening, layout and clearing in one pass; the widths 700 and 1280 lie on either side of
// the point where fields go side by side.
TEST_F(BusinessInfoPageTest, OpensResolvedAndPlacesFieldsInPairsFrom760) {
    store([](Settings& s) {
        s.businessCity = QStringLiteral("ISPARTA");
        s.businessDistrict = QStringLiteral("eğirdir");
        s.businessTaxId = QStringLiteral("Giresun VD / 9876543210");
    });
    BusinessInfoPage& page = open();
    EXPECT_EQ(page.frame()->titleLabel()->fullText(), QStringLiteral("İşletme Bilgileri"));
    EXPECT_EQ(page.cityBox()->currentText(), QStringLiteral("Isparta"));
    EXPECT_EQ(page.districtBox()->currentText(), QStringLiteral("Eğirdir"));
    // Entry 0 is the clearing choice, so it is not a province.
    EXPECT_EQ(page.cityBox()->itemText(0), QStringLiteral("Seçimi Temizle"));
    EXPECT_EQ(page.field("taxOffice")->text(), QStringLiteral("Giresun VD"));
    EXPECT_EQ(page.field("taxNumber")->text(), QStringLiteral("9876543210"));
    // The boxes show "Isparta" for a stored "ISPARTA", yet opening alone must not make the page
    // ask about unsaved changes.
    EXPECT_FALSE(page.guard()->isDirty());

    page.resize(700, 720);
    QApplication::processEvents();
    EXPECT_FALSE(page.isPaired());
    // Global positions are compared because the two fields need not share a parent: stacked means
    // a smaller y for the first, paired means the same y.
    EXPECT_LT(page.field("businessName")->mapToGlobal(QPoint()).y(), page.field("ownerName")->mapToGlobal(QPoint()).y());
    page.resize(1280, 720);
    QApplication::processEvents();
    EXPECT_TRUE(page.isPaired());
    EXPECT_EQ(page.field("businessName")->mapToGlobal(QPoint()).y(), page.field("ownerName")->mapToGlobal(QPoint()).y());

    // "Seçimi Temizle" clears both and hides the district.
    page.cityBox()->activated(0);
    QApplication::processEvents();
    // The clearing entry acts and is not itself kept as the selection; otherwise its label would
    // read like a city.
    EXPECT_EQ(page.cityBox()->currentIndex(), -1);
    // Accepts either way of hiding: the box itself, or a parent around it.
    EXPECT_TRUE(page.districtBox()->isHidden() || !page.districtBox()->isVisibleTo(&page));
    EXPECT_TRUE(page.guard()->isDirty());
}

TEST_F(BusinessInfoPageTest, TabGoesThroughTheTextsTheDropDownsTheLongTextsThenSave) {
    // A known city is stored because the district box is hidden without one and would be missing
    // from the Tab order.
    store([](Settings& s) {
        s.businessCity = QStringLiteral("ISPARTA");
        s.businessDistrict = QStringLiteral("eğirdir");
    });
    BusinessInfoPage& page = open();
    // QApplication::focusWidget() is null unless a window of the application is active.
    QApplication::setActiveWindow(&page);
    page.field("businessName")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Eleven names are expected. The limit of twelve ends the loop if Tab never reaches the save
    // button, and the comparison then shows where it went. The long text fields must pass Tab on
    // and not type it.
    while (order.size() < 12 && order.last() != QStringLiteral("businessSaveButton")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order.join(u' '), QStringLiteral("businessName ownerName phone email taxOffice taxNumber businessCity "
                                               "businessDistrict businessAddress receiptNote businessSaveButton"));
}

// An unchanged page leaves at once; a changed one leaves only after the question has been answered
// that way.
TEST_F(BusinessInfoPageTest, TheGuardAsksOnlyAfterAChange) {
    BusinessInfoPage& page = open();
    page.frame()->requestBack();
    EXPECT_EQ(leaves_, 1);
    EXPECT_EQ(page.guard()->question(), nullptr);

    BusinessInfoPage& again = open();
    QTest::keyClicks(again.field("ownerName"), QStringLiteral(" Bey"));
    EXPECT_TRUE(again.guard()->isDirty());
    again.frame()->requestBack();
    ASSERT_NE(again.guard()->question(), nullptr);
    again.guard()->question()->reject();  // "Kal"
    QApplication::processEvents();
    // Still the 1 from the first page: staying must not count as leaving.
    EXPECT_EQ(leaves_, 1);
    EXPECT_TRUE(again.field("ownerName")->text().endsWith(QStringLiteral(" Bey")));

    // Esc asks as well; "Çık" leaves without saving.
    QTest::keyClick(again.field("ownerName"), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_NE(again.guard()->question(), nullptr);
    again.guard()->question()->accept();
    QApplication::processEvents();
    EXPECT_EQ(leaves_, 2);
    // Nothing was stored in this test, so the row must still hold the default owner.
    EXPECT_EQ(settings_->getSettings().ownerName, Settings{}.ownerName);
}

// Follows one save from the picked file to the request. Signing in online comes first, because the
// push needs the client's token.
TEST_F(BusinessInfoPageTest, ASaveWritesTheRowPushesAndTheLogoReachesTheCloudAsAnAddress) {
    signInOnline();
    store([](Settings& s) {
        s.businessCity = QStringLiteral("Kuzey Kıbrıs");
        s.businessDistrict = QStringLiteral("Girne");
    });
    BusinessInfoPage& page = open();
    const QString picked = file(QStringLiteral("Dükkân.jpeg"));
    ASSERT_TRUE(testing::writeFile(picked, pngBytes()));
    // Hands over the path directly, in place of a file dialog. The page then works with its own
    // copy in the support folder, so the picked file may go away later.
    page.takePickedLogo(picked);
    ASSERT_TRUE(page.form().logo().startsWith(QDir(file(QStringLiteral("support"))).canonicalPath() + u'/'));
    EXPECT_TRUE(page.form().logo().endsWith(QStringLiteral(".jpeg")));
    EXPECT_TRUE(page.logoDeleteBadge()->isVisibleTo(&page));
    EXPECT_EQ(page.logoCaption()->text(), QStringLiteral("Logo Seçildi (Değiştirmek için tıklayın)"));

    page.field("businessName")->setText(QStringLiteral("Çınar Şarküteri"));
    page.field("email")->setText(QStringLiteral("satis@cinar.co"));
    page.field("taxOffice")->setText(QStringLiteral("Giresun VD"));
    page.field("taxNumber")->setText(QStringLiteral("9876543210"));
    page.field("phone")->setText(QStringLiteral("0532 111 22 33"));
    page.field("ownerName")->setText(QStringLiteral("Ayşe Yıldız"));
    // Enter on "Kaydet" saves.
    page.saveButton()->setFocus();
    QTest::keyClick(page.saveButton(), Qt::Key_Return);
    // The save runs asynchronously through the fake cloud; the page leaves only when it has
    // succeeded, so this is the signal that the row can be read.
    ASSERT_TRUE(waitUntil([this] { return leaves_ == 1; }));

    const Settings saved = settings_->getSettings();
    EXPECT_EQ(saved.businessName, QStringLiteral("Çınar Şarküteri"));
    EXPECT_EQ(saved.businessTaxId, QStringLiteral("Giresun VD / 9876543210"));
    // The unlisted place went back as it was.
    EXPECT_EQ(saved.businessCity, QStringLiteral("Kuzey Kıbrıs"));
    EXPECT_EQ(saved.businessDistrict, QStringLiteral("Girne"));
    EXPECT_EQ(cloud_.uploadedLogos().size(), 1);
    const QList<testing::HttpRequestRecord> patches = cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/company"));
    // The last request is the one examined, as there may be several, and last() needs a list that
    // is not empty.
    ASSERT_FALSE(patches.isEmpty());
    const Json body = parseJson(patches.last().body);
    EXPECT_EQ(jsonString(body, "name"), QStringLiteral("Çınar Şarküteri"));
    // The cloud gets the uploaded logo's address, neither the local path nor the picture itself
    // inside the request.
    EXPECT_TRUE(jsonString(body, "logo_url").startsWith(QStringLiteral("http")));
    EXPECT_FALSE(patches.last().body.contains("data:image"));
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("İşletme bilgileri kaydedildi ve bulutla eşitlendi.")});
}

// Three refusals in a row on one page: a logo that is too big, invalid fields, and a database that
// will not write. None may leave the page or lose what was typed.
TEST_F(BusinessInfoPageTest, RefusalsStayOnThePageWithTheInput) {
    BusinessInfoPage& page = open();
    const QString huge = file(QStringLiteral("huge.png"));
    // A real PNG head followed by 3,145,728 more bytes is over the limit by the size of the small
    // picture, so its size and not its content is the reason for the refusal.
    ASSERT_TRUE(testing::writeFile(huge, pngBytes() + QByteArray(3'145'728, 'x')));
    page.takePickedLogo(huge);
    EXPECT_EQ(page.form().logo(), QString());
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("Logo en fazla 3 MB olabilir.")});

    page.field("businessName")->setText(QStringLiteral("  "));
    page.field("email")->setText(QStringLiteral("ayse@cinar.c"));
    page.startSave();
    QApplication::processEvents();
    EXPECT_EQ(page.errorOf("businessName"), QStringLiteral("Gerekli alan"));
    EXPECT_EQ(page.errorOf("email"), QStringLiteral("Geçerli bir e-posta adresi girin"));
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("Lütfen zorunlu veya hatalı alanları kontrol edin.")});

    // A disk that refuses the write: the hub's notice, then the page's; the page stays.
    page.field("businessName")->setText(QStringLiteral("Kuzey Bakkal"));
    page.field("ownerName")->setText(QStringLiteral("Ali Kaya"));
    page.field("phone")->setText(QStringLiteral("0532 111 22 33"));
    page.field("email")->clear();
    // The trigger aborts updates of the settings table and leaves reading intact, so only the
    // store step fails.
    db().execute(QStringLiteral("CREATE TRIGGER no_settings_update BEFORE UPDATE ON settings "
                                "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    page.startSave();
    // Waits for the saving flag, because leaves_ does not change when a save fails.
    ASSERT_TRUE(waitUntil([&page] { return !page.form().isSaving(); }));
    QApplication::processEvents();
    EXPECT_EQ(leaves_, 0);
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_EQ(page.field("businessName")->text(), QStringLiteral("Kuzey Bakkal"));
    EXPECT_EQ(takeNotices(), (QStringList{QStringLiteral("Ayarlar kaydedilirken bir sorun oluştu."),
                                          QStringLiteral("İşletme bilgileri kaydedilemedi. Lütfen tekrar deneyin.")}));
}

// Ties the hub's entry names to their routes and the routes to their guards, without opening a
// page. Business info asks for a permission, while the account page asks only for a signed-in
// user.
TEST_F(BusinessInfoPageTest, TheHubEntryOpensTheRouteBehindItsRight) {
    const std::shared_ptr<SettingsEntryRegistry> registry = container_->read(settingsEntryRegistryProvider);
    ASSERT_TRUE(registry->opener(QStringLiteral("businessInfo")));
    EXPECT_EQ(registry->opener(QStringLiteral("businessInfo"))->route, QStringLiteral("/settings/business"));
    EXPECT_EQ(registry->opener(QStringLiteral("account"))->route, QStringLiteral("/settings/account"));
    const std::optional<RouteState> business = matchRoute(QStringLiteral("/settings/business"));
    ASSERT_TRUE(business);
    EXPECT_EQ(business->route->guard.permission, QStringLiteral("settings:receipt"));
    const std::optional<RouteState> account = matchRoute(QStringLiteral("/settings/account"));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->route->guard.kind, RouteGuard::Kind::signedIn);
}

}  // namespace
}  // namespace korvala
