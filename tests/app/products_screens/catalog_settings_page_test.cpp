/*
 * Runs the catalogue settings page over both backends: who gets in, how its tiles are laid out and
 * reached by keyboard, and how a category goes from the dialog to the stored list. signIn()
 * replaces the container and drops the page, so it comes before storing categories and before
 * open(). Results are read from the page's widgets, the recorded notices and the stored JSON.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/products_screens/products_screens_fixture.h"
#include "domain/models/auth_user.h"
#include "presentation/pages/settings/catalog_settings_page.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The catalogue page offscreen over a real file for a user of the test's choosing.
class CatalogSettingsPageTest : public ProductsScreensTest {
protected:
    void TearDown() override {
        page_.reset();
        ProductsScreensTest::TearDown();
    }
    void signIn(UserRole role, QStringList permissions) {
        AuthUser user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("Mağaza");
        user.role = role;
        user.permissions = std::move(permissions);
        // The old page goes before the container it was built on is replaced.
        page_.reset();
        // The override holds a fixed copy of the user, so other permissions need another signIn().
        container_ = makeContainer({currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))});
    }
    CatalogSettingsPage& open(int width = 1024, int height = 600) {
        CatalogSettingsPage::Options options;
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        // Going back does nothing here, so the page stays open for the checks.
        options.back = [] {};
        page_ = std::make_unique<CatalogSettingsPage>(container(), std::move(options));
        page_->resize(width, height);
        page_->show();
        // The Tab test reads QApplication::focusWidget(), which needs an active window.
        QApplication::setActiveWindow(page_.get());
        settle();
        return *page_;
    }
    static void settle() {
        // Several rounds, because handling one event can post another.
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    QStringList tileNames() {
        QStringList names;
        for (QPushButton* tile : page_->tiles()) names << tile->accessibleName();
        return names;
    }

    std::unique_ptr<CatalogSettingsPage> page_;
    QStringList notices_;
};

TEST_P(CatalogSettingsPageTest, TheHubsRuleOpensThePage) {
    struct Case {
        const char* name;
        UserRole role;
        QStringList permissions;
        bool opens;
    };
    // The sysadmin is refused with settings:view, while the owner gets in with no permissions
    // listed at all.
    const std::vector<Case> cases{
        {"cashier", UserRole::cashier, {"inventory:view"}, false},
        {"sysadmin without the code", UserRole::sysadmin, {"settings:view"}, false},
        {"owner", UserRole::owner, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.role, c.permissions);
        // A category is stored in the refused cases too, so zero tiles there comes from the
        // refusal and not from an empty list.
        storeVatCategories(QStringLiteral(R"([{"name":"Meyve","rate":1}])"));
        CatalogSettingsPage& page = open();
        EXPECT_EQ(page.isRefused(), !c.opens);
        EXPECT_EQ(page.addButton()->isEnabled(), c.opens);
        EXPECT_EQ(page.tiles().size(), c.opens ? 1u : 0u);
    }
}

TEST_P(CatalogSettingsPageTest, TilesFormAGridFrom760AndTabReachesEachOne) {
    signIn(UserRole::owner, {});
    // Kuruyemiş is in no stored list; its tile comes from this product's category alone.
    products()->create(inCategory(QStringLiteral("K1"), QStringLiteral("Kuruyemiş")));
    storeVatCategories(QStringLiteral(R"([{"name":"Genel","rate":20},{"name":"Zeytin","rate":1},{"name":"Çay","rate":20}])"));
    CatalogSettingsPage& page = open();
    // Çay stands after Zeytin because the order follows character codes, and ç comes after z.
    EXPECT_EQ(tileNames(), (QStringList{"Genel", "Kuruyemiş", "Zeytin", "Çay"}));
    EXPECT_FALSE(page.deleteButtons().front()->isEnabled()) << "Genel cannot go";
    EXPECT_EQ(page.deleteButtons().front()->toolTip(), "Varsayılan \"Genel\" kategorisi silinemez");

    // One width on each side of the limit: 759 is still a plain list, 760 is a grid.
    for (const int width : {759, 760}) {
        SCOPED_TRACE(width);
        // The page's width that gives the body this width; the frame's margins follow the page.
        for (int attempt = 0; attempt < 4 && page.layoutWidth() != width; ++attempt) {
            // Changes the page by what the body lacks. A page of 1024 with a body of 900 that
            // should be 760 becomes 1024 + 760 - 900 = 884. Margins may change with the page,
            // hence up to four attempts.
            page.resize(page.width() + width - page.layoutWidth(), 600);
            settle();
        }
        ASSERT_EQ(page.layoutWidth(), width);
        EXPECT_EQ(page.isGrid(), width >= 760);
    }

    page.addButton()->setFocus();
    std::set<QWidget*> reached;
    for (int i = 0; i < 20; ++i) {
        // Each press goes to the widget that has the focus at that moment. The set ignores
        // repeats, so a focus chain that wraps round does no harm.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QPushButton* tile : page.tiles()) EXPECT_TRUE(reached.contains(tile)) << tile->accessibleName().toStdString();
}

TEST_P(CatalogSettingsPageTest, TheDialogChecksThenSavesAndAnEmptyListSaysSo) {
    signIn(UserRole::cashier, {"inventory:adjust"});
    storeVatCategories(QStringLiteral("[]"));
    CatalogSettingsPage& page = open();
    EXPECT_TRUE(page.tiles().empty());
    EXPECT_EQ(page.messageLabel()->text(), "Henüz kategori tanımlanmamış.");
    // isVisibleTo() asks whether the label itself is hidden within the page, whatever the state of
    // the window.
    EXPECT_TRUE(page.messageLabel()->isVisibleTo(&page));

    page.addButton()->click();
    // click() has returned with the dialog still open, so the page is asked for it.
    auto* dialog = qobject_cast<CatalogCategoryDialog*>(page.openDialog());
    ASSERT_TRUE(dialog);
    // The name is typed, not set, because the capitals are put in while typing.
    typeText(dialog->nameField(), QStringLiteral("kuru yemiş"));
    EXPECT_EQ(dialog->nameField()->text(), "Kuru Yemiş") << "words capitalised while typing";
    dialog->rateField()->setText(QStringLiteral("101"));
    dialog->saveButton()->click();
    // A refused save leaves the dialog open, and the rate is corrected in the same dialog.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->rateError()->text(), "0 ile 100 arasında tam sayı girin.");
    // The spaces around the number are dropped: " 8 " is stored as 8.
    dialog->rateField()->setText(QStringLiteral(" 8 "));
    QTest::keyClick(dialog->rateField(), Qt::Key_Return);
    // Stops at the first notice or after 100 rounds. The settle() after it lets the tiles catch
    // up.
    for (int round = 0; round < 100 && notices_.isEmpty(); ++round) QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(notices_, QStringList{"\"Kuru Yemiş\" kategorisi kaydedildi."});
    // Both sides are parsed, so spacing in the stored text does not matter.
    EXPECT_EQ(parseJson(storedVatCategories()), parseJson(QStringLiteral(R"([{"name":"Kuru Yemiş","rate":8}])")));
    EXPECT_EQ(tileNames(), QStringList{"Kuru Yemiş"});
    EXPECT_FALSE(page.messageLabel()->isVisibleTo(&page));
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogSettingsPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
