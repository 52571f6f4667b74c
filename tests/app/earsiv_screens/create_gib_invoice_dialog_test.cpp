/*
 * Drives the real invoice dialog with key presses and clicks over a shown host window, while the
 * fixture's portal_ answers in place of the tax portal. Each step is recognised by the text of the
 * title label: form, SMS code, signed or draft saved. Submitting runs asynchronously, so a test
 * waits for the notifier to leave its busy state before it reads the next step. The later tests
 * start from an account without a password and follow the prompt into the settings dialog, once to
 * check its layout and once to see a newly saved VAT rate reach the lines.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/earsiv_screens/earsiv_screen_fixture.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "support/dialog_picture.h"

namespace korvala::testing {
namespace {

// The figures agree with each other: 750 g at 320 per kilo is 240, and 240 + 66.5 less the
// discount of 10 gives 296.5. openOver() passes the same sum as MoneyCents(29650), and the signed
// step must show it as ₺296,50, so a change here has to be made in all three places. Both lines
// carry their own "vat", so the account's default rate plays no part in them.
SaleEntity shopSale(const QString& id) {
    SaleEntity sale;
    sale.id = id;
    sale.totalAmount = 296.5;
    sale.discountAmount = 10;
    sale.items = {{{"product_name", "İç Fındık (Tombul)"}, {"quantity", 750}, {"unit_price", 320}, {"total", 240},
                   {"sale_type", "weighed"}, {"vat", 1}},
                  {{"product_name", "Çay Bardağı Şekerli Lokum"}, {"quantity", 3}, {"unit_price", 22.5},
                   {"total", 66.5}, {"vat", 20}}};
    return sale;
}

// The long name with Turkish letters gives the clipped-label check something to catch. The
// ten-digit tax number makes the buyer corporate when the form opens.
CustomerEntity shopCustomer() {
    CustomerEntity customer;
    customer.id = QStringLiteral("C-9");
    customer.name = QStringLiteral("Gülşen Öztürk Gıda Ltd. Şti.");
    customer.phone = QStringLiteral("5321234567");
    customer.taxNumber = QStringLiteral("1234567890");
    customer.taxOffice = QStringLiteral("Giresun");
    customer.address = QStringLiteral("Çarşı Mah. İnönü Cad. No: 5");
    return customer;
}

class CreateGibInvoiceDialogTest : public EArsivScreenTest {
protected:
    // The dialog was handed the fixture's container(), so the window goes first, while the base
    // class still has its services up.
    void TearDown() override {
        window_.reset();
        EArsivScreenTest::TearDown();
    }
    // A sale of its own for each opening, so that no earlier draft blocks it.
    CreateGibInvoiceDialog& openOver(QSize size, std::optional<CustomerEntity> customer = shopCustomer()) {
        // The counter runs on within one test, so the second window size gets S-DLG-2 and not the
        // sale already invoiced at the first size.
        const QString saleId = QStringLiteral("S-DLG-%1").arg(++opened_);
        // Assigning here destroys the previous host window. A dialog reference from an earlier
        // call must therefore not be used after the next one, and the loops below keep to that.
        window_ = std::make_unique<QWidget>();
        window_->resize(size);
        window_->show();
        CreateGibInvoiceDialog* dialog =
            CreateGibInvoiceDialog::show(window_.get(), container(), std::move(customer), shopSale(saleId), MoneyCents(29650));
        QCoreApplication::processEvents();
        return *dialog;
    }
    void waitIdle(CreateGibInvoiceDialog& dialog) {
        // ASSERT_TRUE leaves only this helper, not the calling test. That is why each caller
        // follows with an ASSERT on the title, which stops the test when the step was not reached
        // within the minute.
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.notifier().state().isBusy; }, 60'000));
        QCoreApplication::processEvents();
    }
    void picture(CreateGibInvoiceDialog& dialog, const QString& name) {
        // The dialog may be at most 620 wide and no taller than its host, which at 1024x600 leaves
        // it 600 pixels. Labels whose text does not fit are listed by name in the failure message.
        EXPECT_LE(dialog.width(), 620);
        EXPECT_LE(dialog.height(), window_->height());
        EXPECT_TRUE(clippedLabels(dialog).isEmpty()) << clippedLabels(dialog).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(saveOverWindow(*window_, dialog, name));
    }
    static QString title(QWidget& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("gibTitle"))->text(); }

    std::unique_ptr<QWidget> window_;
    int opened_ = 0;
};

TEST_P(CreateGibInvoiceDialogTest, TheKeyboardWalksTheSignRoadAtEachCounterSize) {
    // Both sizes run in one test on the same portal and storage, so whatever the first pass saved
    // is still there during the second.
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        CreateGibInvoiceDialog& dialog = openOver(size);
        const QString tag = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        picture(dialog, QStringLiteral("gib_invoice_form") + tag);
        EXPECT_EQ(title(dialog), QStringLiteral("Resmi GİB e-Arşiv Fatura Kes"));

        // Digits only, at most eleven; the type follows the identifier.
        dialog.identifierField()->clear();
        // Fourteen keys go in: the two letters are dropped, eleven ones fill the field, and the
        // closing 9 is a twelfth digit that no longer fits. Eleven ones is the identifier of the
        // anonymous consumer. One backspace leaves ten digits, which means a company, and a second
        // leaves nine, which falls back to individual.
        QTest::keyClicks(dialog.identifierField(), QStringLiteral("1111ab11111119"));
        EXPECT_EQ(dialog.identifierField()->text(), QStringLiteral("11111111111"));
        EXPECT_EQ(dialog.notifier().state().recipientType, GibRecipientType::consumer);
        QTest::keyClick(dialog.identifierField(), Qt::Key_Backspace);
        EXPECT_EQ(dialog.notifier().state().recipientType, GibRecipientType::corporate);
        QTest::keyClick(dialog.identifierField(), Qt::Key_Backspace);
        EXPECT_EQ(dialog.notifier().state().recipientType, GibRecipientType::individual);
        dialog.identifierField()->selectAll();
        // Typing over the selection replaces the nine digits left above, and the tenth new digit
        // turns the type corporate again.
        QTest::keyClicks(dialog.identifierField(), QStringLiteral("1234567890"));
        EXPECT_EQ(dialog.notifier().state().recipientType, GibRecipientType::corporate);

        QTest::mouseClick(dialog.signButton(), Qt::LeftButton);
        waitIdle(dialog);
        ASSERT_EQ(title(dialog), QStringLiteral("SMS Doğrulama & İmza"))
            << dialog.errorBox()->text().toStdString();
        // The code field has to hold the focus by itself, so that the code can be typed without
        // reaching for the mouse.
        EXPECT_TRUE(dialog.codeField()->hasFocus());
        picture(dialog, QStringLiteral("gib_invoice_sms") + tag);
        // The x is dropped and the field stops at six digits, so the final 7 is lost and 482915
        // remains. That is the code submitted with Return below.
        QTest::keyClicks(dialog.codeField(), QStringLiteral("48x29157"));
        EXPECT_EQ(dialog.codeField()->text(), QStringLiteral("482915"));
        QTest::keyClick(dialog.codeField(), Qt::Key_Return);
        waitIdle(dialog);
        ASSERT_EQ(title(dialog), QStringLiteral("Fatura Başarıyla Kesildi")) << dialog.errorBox()->text().toStdString();
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("gibSignedTotal"))->text(), QStringLiteral("₺296,50"));
        picture(dialog, QStringLiteral("gib_invoice_signed") + tag);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("gibFinishSigned")), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_P(CreateGibInvoiceDialogTest, EnterSavesADraftAndEscapeAsksOnlyAfterAChange) {
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        // Without a customer the form opens with the consumer defaults already filled in. Those do
        // not count as a change, so Escape closes at once.
        CreateGibInvoiceDialog& untouched = openOver(size, std::nullopt);
        QTest::keyClick(untouched.identifierField(), Qt::Key_Escape);
        EXPECT_FALSE(untouched.isVisible());

        CreateGibInvoiceDialog& dialog = openOver(size, std::nullopt);
        QTest::keyClicks(dialog.nameField(), QStringLiteral(" Bey"));
        QTest::keyClick(dialog.nameField(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog.isVisible());
        // The guard's question is found as a child of the dialog by its object name. It exists
        // only because " Bey" was typed.
        QWidget* question = dialog.findChild<QDialog*>(QStringLiteral("posFormGuardQuestion"));
        ASSERT_NE(question, nullptr);
        // Deleting the question takes it away without choosing an answer, so the form stays open
        // with the edited name and Return can still submit it.
        delete question;
        QTest::keyClick(dialog.nameField(), Qt::Key_Return);
        waitIdle(dialog);
        ASSERT_EQ(title(dialog), QStringLiteral("Fatura Taslağı GİB'e İletildi")) << dialog.errorBox()->text().toStdString();
        EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("gibDraftEttn"))->text().endsWith(dialog.notifier().ettn()));
        picture(dialog, QStringLiteral("gib_invoice_draft_%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_P(CreateGibInvoiceDialogTest, MissingSettingsPromptOpensThePortalSettings) {
    // An account stored with an empty password counts as missing settings, which is what brings up
    // the prompt.
    storeAccount(QString());
    useUser(earsivUser(UserRole::owner));
    CreateGibInvoiceDialog& dialog = openOver(QSize(1024, 600));
    QTest::mouseClick(dialog.draftButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QMessageBox* prompt = dialog.settingsPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("GİB Ayarları Eksik"));
    // The settings are checked before anything is sent, so the portal has seen no call at this
    // point.
    EXPECT_TRUE(portal_.calls().isEmpty());
    QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("gibOpenSettings")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    // The search starts at the host window, as the settings dialog opens while the invoice dialog
    // stays visible.
    auto* settings = window_->findChild<GibSettingsDialog*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(saveOverWindow(*window_, *settings, QStringLiteral("gib_settings_1024x600")));
    EXPECT_TRUE(clippedLabels(*settings).isEmpty()) << clippedLabels(*settings).join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(settings->height(), 600);
}

// The shop's first invoice: the account saved from the prompt brings its default rate to the
// lines that have none of their own, on screen before anything is sent.
TEST_P(CreateGibInvoiceDialogTest, TheRateSavedFromThePromptReachesTheShownLines) {
    storeAccount(QString());
    useUser(earsivUser(UserRole::owner));
    // openOver() is not used here because shopSale() gives each line a rate. This sale's only line
    // has none and must take the account's default, 20 before the settings are saved and 10 after.
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    window_->show();
    SaleEntity sale;
    sale.id = QStringLiteral("S-RATE");
    sale.totalAmount = 110;
    sale.items = {{{"product_name", "Lokum"}, {"quantity", 1}, {"unit_price", 110}, {"total", 110}}};
    CreateGibInvoiceDialog* dialog = CreateGibInvoiceDialog::show(window_.get(), container(), std::nullopt, sale, MoneyCents(11000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog->notifier().state().lines.lines.at(0).item.vatRate, 20);
    QTest::mouseClick(dialog->draftButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_NE(dialog->settingsPrompt(), nullptr);
    QTest::mouseClick(dialog->settingsPrompt()->findChild<QPushButton*>(QStringLiteral("gibOpenSettings")), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* settings = window_->findChild<GibSettingsDialog*>();
    ASSERT_NE(settings, nullptr);
    QTest::keyClicks(settings->usernameField(), FakeEArsivPortal::kTestUser);
    QTest::keyClicks(settings->passwordField(), FakeEArsivPortal::kTestPassword);
    QTest::mouseClick(settings->rateChip(10), Qt::LeftButton);
    QTest::mouseClick(settings->footer()->confirmButton(), Qt::LeftButton);
    // Saving is asynchronous, so the test polls the notifier's line until the new rate arrives.
    // The dialog gets one more round of events to redraw before its labels are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->notifier().state().lines.lines.at(0).item.vatRate == 10; }, 60'000));
    QCoreApplication::processEvents();
    QStringList shown;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // isVisibleTo() leaves out labels that are hidden inside the dialog, so text kept on
        // another step's page cannot satisfy or spoil the checks below.
        if (label->isVisibleTo(dialog)) shown << label->text();
    }
    // The price includes VAT: 110,00 ÷ 1,10 is 100,00 net, which leaves 10,00 of VAT. The line's
    // total stays 110,00 and only its split moves.
    EXPECT_TRUE(shown.contains(QStringLiteral("%10 KDV  •  ₺110,00"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("₺10,00"))) << "the VAT total follows";
    EXPECT_FALSE(shown.contains(QStringLiteral("%20 KDV  •  ₺110,00"))) << "the old lines are gone";
    EXPECT_TRUE(portal_.calls().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, CreateGibInvoiceDialogTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
