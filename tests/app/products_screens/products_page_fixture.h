/*
 * Builds the products page over a container for a test user and feeds it keys and scans. rebuild()
 * makes the container and open() puts a page on it; rebuilding drops the page, so open() has to
 * follow. What the page pushes and announces is collected in lists instead of being carried out.
 * Time for the scanner comes from a manual clock that scan() moves forward.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/products_screens/products_screens_fixture.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/product_entity.h"
#include "presentation/pages/products_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "providers/shell_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/typed_text.h"

namespace korvala::testing {

// The products tab offscreen over a real file, as the shell shows it at tab 4; pushes and
// notices are recorded, the scanner runs on a clock of the test's own.
class ProductsPageTest : public ProductsScreensTest {
protected:
    void SetUp() override {
        ProductsScreensTest::SetUp();
        // Filled in before rebuild(), so the first container already sees this user.
        user_->id = QStringLiteral("u-depo");
        user_->name = QStringLiteral("Depo Ayşe");
        user_->role = UserRole::cashier;
        user_->permissions = {QStringLiteral("inventory:view"), QStringLiteral("inventory:adjust")};
        rebuild();
    }
    void TearDown() override {
        // A dialog can be a window of its own, so open ones are closed before the page goes. The
        // list is a copy, so closing does not disturb the loop.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget)) widget->close();
        }
        page_.reset();
        ProductsScreensTest::TearDown();
    }
    void rebuild() {
        // The lambda below takes its own share of the user and does not depend on the fixture.
        const std::shared_ptr<AuthUser> user = user_;
        std::vector<ProviderOverride> overrides;
        // Copies the user at the moment the provider is built. A later change to user_ stays
        // unseen until the provider is invalidated.
        overrides.push_back(currentUserProvider.overrideWith(
            [user](Ref&) -> std::shared_ptr<const AuthUser> { return std::make_shared<const AuthUser>(*user); }));
        overrides.push_back(listFetchGateProvider.overrideWithValue(std::static_pointer_cast<ListFetchGate>(gate_)));
        page_.reset();
        container_ = makeContainer(std::move(overrides));
        // Shell state lives in the container, so each new one has to be put on the products tab
        // again.
        container().read(activeShellIndexProvider.notifier)->setState(4);
    }
    void setPermissions(QStringList permissions) {
        user_->permissions = std::move(permissions);
        // Makes the provider build a new copy that holds the changed permissions.
        container().invalidate(currentUserProvider);
    }

    ProductsPage& open(QSize size = {1024, 600}) {
        ProductsPage::Options options;
        options.push = [this](const QString& location, std::any extra) {
            pushed_ << location;
            // The cast gives null when something else or nothing was handed over, so handed_ can
            // be shorter than pushed_.
            if (const auto* product = std::any_cast<ProductEntity>(&extra)) handed_ << product->name;
        };
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        // The page gets a pointer to the fixture's clock, so moving clock_ moves its time as well.
        options.clock = &clock_;
        page_ = std::make_unique<ProductsPage>(container(), std::move(options));
        page_->resize(size);
        page_->show();
        // key() looks for the focused widget, and there is one only in an active window.
        QApplication::setActiveWindow(page_.get());
        settle();
        return *page_;
    }
    static void settle() {
        for (int round = 0; round < 8; ++round) QCoreApplication::processEvents();
    }
    // Until `done` holds or a generous number of event rounds has passed.
    static bool settleUntil(const std::function<bool()>& done) {
        for (int round = 0; round < 200 && !done(); ++round) QCoreApplication::processEvents();
        // The condition is asked once more for the result, so it must be fit to call repeatedly.
        return done();
    }

    // The wedge: characters 10 ms apart to the focused window, then Enter.
    void scan(const QString& code) {
        // The pause sets this scan apart from keys before it. A code of 13 digits takes 250 + 13 *
        // 10 + 10 = 390 ms on the manual clock.
        clock_.advanceMilliseconds(250);
        for (const QChar letter : code) {
            clock_.advanceMilliseconds(10);
            // Qt's key codes for digits and capital Latin letters equal their Unicode values, so
            // "8" gives Key_8 and "a" gives Key_A. The text keeps the letter as written.
            key(Qt::Key(letter.toUpper().unicode()), QString(letter));
        }
        clock_.advanceMilliseconds(10);
        key(Qt::Key_Return, QStringLiteral("\r"));
    }
    static void key(Qt::Key code, const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        // Keys go to the window of the focused widget, which may be a dialog, or else to the
        // focused window. With neither, the key is dropped.
        QWindow* window = focused ? focused->window()->windowHandle() : QGuiApplication::focusWindow();
        if (!window) return;
        QTest::simulateEvent(window, true, code, Qt::NoModifier, text, false);
        QTest::simulateEvent(window, false, code, Qt::NoModifier, text, false);
    }

    // The centre of a card, and of its price.
    QPoint cardPoint(int row) { return page_->list()->visualRect(page_->cards()->index(row)).center() - QPoint(40, 0); }
    QPoint pricePoint(int row) {
        const QRect cell = page_->list()->visualRect(page_->cards()->index(row));
        // The price sits elsewhere in a grid card than in a list row, so the list's current mode
        // is read first. The point is relative to the list's viewport.
        return ProductCardDelegate::priceArea(cell, page_->list()->property("isGrid").toBool()).center();
    }
    QDialog* dialogNamed(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) return qobject_cast<QDialog*>(widget);
        }
        // No visible window has the name, so the page's children are searched, hidden ones
        // included. Null when there is no page or no match.
        return page_ ? page_->findChild<QDialog*>(name) : nullptr;
    }

    std::shared_ptr<AuthUser> user_ = std::make_shared<AuthUser>();
    // Each rebuilt container gets this same gate, so a test can keep working with it after
    // rebuild().
    std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
    ManualClock clock_;
    std::unique_ptr<ProductsPage> page_;
    // The three lists grow over the whole test; neither open() nor rebuild() empties them.
    QStringList pushed_;
    QStringList handed_;
    QStringList notices_;
};

}  // namespace korvala::testing
