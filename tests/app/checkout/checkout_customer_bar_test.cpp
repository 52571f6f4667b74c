/*
 * Tests how a customer becomes what the checkout bar shows, and what the bar reports back. The
 * plain test maps name and balance to avatar, label, amount and tone without a widget. The fixture
 * tests build the real bar over the fixture's container and collect its callback values in
 * chosen_, where no entry means nothing was reported and an empty optional means the customer was
 * cleared.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "checkout_widget_fixture.h"
#include "presentation/widgets/sales/checkout_customer_bar.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// A negative balance is money the customer owes, a positive one credit in their favour.
CustomerEntity customer(const QString& name, double balance, const QString& phone = {}) {
    CustomerEntity entity;
    entity.id = QStringLiteral("C1");
    entity.name = name;
    entity.balance = balance;
    entity.phone = phone;
    return entity;
}

TEST(CheckoutCustomerViewTest, BalanceStatesAndAvatar) {
    using Tone = CheckoutCustomerView::Tone;
    struct Case {
        CustomerEntity customer;
        QString avatar, label;
        double amount;
        Tone tone;
    };
    // The sign picks label and tone while the amount loses it: -250 reads as a debt of 250. The
    // avatar is the upper-cased first letter, so ş must come out as Ş, and an empty name falls
    // back to a question mark.
    const std::vector<Case> cases{
        {customer(QStringLiteral("şule"), -250), QStringLiteral("Ş"), QStringLiteral("Geçmiş Borç"), 250, Tone::alert},
        {customer(QStringLiteral("İlker"), 40), QStringLiteral("İ"), QStringLiteral("Alacak"), 40, Tone::accent},
        {customer(QString(), 0), QStringLiteral("?"), QStringLiteral("Borç Yok"), 0, Tone::muted},
    };
    for (const Case& c : cases) {
        const CheckoutCustomerView view = CheckoutCustomerView::of(c.customer);
        EXPECT_EQ(view.avatar.toStdString(), c.avatar.toStdString());
        EXPECT_EQ(view.balanceLabel, c.label);
        EXPECT_DOUBLE_EQ(view.amount, c.amount);
        EXPECT_EQ(view.tone, c.tone);
    }
    EXPECT_FALSE(CheckoutCustomerView::of(std::nullopt).hasCustomer);
}

class CheckoutCustomerBarTest : public CheckoutWidgetTest {
protected:
    void SetUp() override {
        CheckoutWidgetTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"), QStringLiteral("05321234567"));
    }
    std::vector<std::optional<CustomerEntity>> chosen_;
};

TEST_F(CheckoutCustomerBarTest, PickerIsADialogFrom600AndASheetBelow) {
    for (const int width : {600, 599}) {
        SCOPED_TRACE(width);
        const auto frame = this->window(QSize(width, 700));
        QWidget& window = *frame;
        // The window is the bar's Qt parent and deletes it, so the frame must outlive the use of
        // this raw pointer.
        auto* bar = new CheckoutCustomerBar(container(), [this](auto c) { chosen_.push_back(c); }, &window);
        bar->setGeometry(10, 10, width - 20, 56);
        bar->setCustomer(customer(QStringLiteral("Şule Çelik"), -250, QStringLiteral("05321234567")));
        window.show();
        QCoreApplication::processEvents();
        window.grab().save(korvala::testing::buildPath(QStringLiteral("screens/checkout_customer_bar_%1.png")).arg(width));
        EXPECT_TRUE(bar->balanceLabel()->text().startsWith(QStringLiteral("Geçmiş Borç\n₺250,00")));
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("checkoutCustomerOpen")), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_NE(bar->picker(), nullptr);
        // 600 itself still gets the dialog; 599 is the first width with a sheet.
        EXPECT_EQ(bar->isPickerSheet(), width < 600);
        if (bar->isPickerSheet()) {
            EXPECT_EQ(bar->picker()->width(), 500);
            EXPECT_EQ(bar->picker()->geometry().bottom(), window.geometry().bottom());
        } else {
            EXPECT_EQ(bar->picker()->width(), 450);
        }
        bar->picker()->grab().save(korvala::testing::buildPath(QStringLiteral("screens/checkout_customer_picker_%1.png")).arg(width));
        bar->picker()->reject();  // the close icon: no change
        QCoreApplication::processEvents();
        // chosen_ is not cleared between the widths, so a report from either round fails here.
        EXPECT_TRUE(chosen_.empty());
    }
}

TEST_F(CheckoutCustomerBarTest, ClearReportsNoCustomer) {
    CheckoutCustomerBar bar(container(), [this](auto c) { chosen_.push_back(c); });
    EXPECT_FALSE(bar.chooseButton()->isHidden());
    bar.setCustomer(customer(QString(), 40));
    EXPECT_EQ(bar.avatarLabel()->text(), QStringLiteral("?"));
    EXPECT_TRUE(bar.chooseButton()->isHidden());
    bar.clearButton()->click();
    // One entry without a value: the clearing was reported, which differs from no call at all.
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_FALSE(chosen_.front().has_value());
}

}  // namespace
}  // namespace korvala::testing
