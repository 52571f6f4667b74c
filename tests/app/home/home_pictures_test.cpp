/*
 * Paints the home page in 26 combinations of state, size, theme and text scale and saves each one
 * as a PNG. The single test walks through three states in a fixed order: the shop before seed(),
 * the same shop after it, and then the shop with its sales table renamed. picture() opens the page
 * on whatever the shop holds at that moment, so the data has to be in place before the call.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/home/home_fixture.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The page with long Turkish names at the counter's two sizes and either side of each width
// rule, light and dark, at the normal and the large text, filled, empty and failed; pictures
// under <build>/screens/home to be looked at.
class HomePictures : public HomeTest {
protected:
    void seed() {
        const QStringList names{QStringLiteral("Şükrü Çağlayan Gümüşoğlu İnşaat Taahhüt ve Ticaret Limited Şirketi"),
                                QStringLiteral("Ayşe Öztürk"), QStringLiteral("İsmail Işıklı"),
                                QStringLiteral("Hüseyin Ağaoğlu Fındık Tarım Ürünleri Sanayi"), QStringLiteral("Çiğdem Şahin")};
        const char* statuses[] = {"created", "preparing", "ready", "delivered", "iptal"};
        for (int i = 0; i < names.size(); ++i) {
            const QString customer = QStringLiteral("c%1").arg(i);
            addCustomer(customer, names[i]);
            // Totals climb by 99.99 a row, from 1,250.50 for SIP-1040 to 1,650.46 for SIP-1044.
            addOrder(QStringLiteral("SIP-%1").arg(1040 + i), statuses[i], 125050 + i * 9999, local(10, 8 + i, 15));
            shop().execute(QStringLiteral("UPDATE orders SET customer_id = ? WHERE id = ?"), {customer, QStringLiteral("SIP-%1").arg(1040 + i)});
            // arg() fills both %1 markers with the same digit, so i = 2 gives the id
            // sale-174162-ab12c2.
            addSale(sale(QStringLiteral("sale-17416%1-ab12c%1").arg(i), 123456 + i * 1000, 100000).at(local(10, 9 + i).toLocalIso()));
        }
        // Without a WHERE the balance lands on all five customers: minus 98,765.43, written as
        // whole kuruş for the core file and as lira for the legacy one.
        shop().execute(QStringLiteral("UPDATE customers SET %1").arg(core() ? QStringLiteral("balance_cents = -9876543") : QStringLiteral("balance = -98765.43")));
        const QStringList products{QStringLiteral("Kavrulmuş İç Fındık Giresun Tombul Ekstra"), QStringLiteral("Çiğ Fındık"),
                                   QStringLiteral("Fındık Ezmesi"), QStringLiteral("Şekerli Pestil")};
        for (int i = 0; i < products.size(); ++i) addProduct(products[i], i);
    }
    void picture(const QString& name, QSize size, bool isDark, double textScale) {
        HomePage& page = open(size);
        const PosColorPalette& colors = PosColorPalette::of(isDark);
        // The cards take the application's theme, as in the running app.
        QApplication::setPalette(AppStyleSheet::palette(colors));
        page.setPalette(AppStyleSheet::palette(colors));
        page.setStyleSheet(AppStyleSheet::build(colors, textScale));
        settle();
        // The state, theme, size and scale all go into the name so that no picture overwrites
        // another, as in home/filled_dark_1024x600_large.
        const QString file = QStringLiteral("home/%1_%2_%3x%4%5")
                                 .arg(name, isDark ? "dark" : "light")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(textScale > 1.0 ? QStringLiteral("_large") : QString());
        const QString path = buildPath(QStringLiteral("screens/") + file + QStringLiteral(".png"));
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(page.grab().save(path)) << path.toStdString();
        // Clipped labels are only logged; a picture fails the test when it cannot be saved.
        const QStringList clipped = clippedLabels(page);
        if (!clipped.isEmpty()) qDebug().noquote() << file << "clipped:" << clipped.join(QStringLiteral("; "));
        // The palette belongs to the whole QApplication, so it goes back to light for whatever
        // runs next.
        QApplication::setPalette(AppStyleSheet::palette(PosColorPalette::light()));
    }
};

TEST_P(HomePictures, FilledEmptyAndFailed) {
    const QList<QSize> sizes{{1280, 720}, {1024, 600}, {959, 720}, {700, 900}, {519, 900}};
    for (const bool isDark : {false, true}) {
        for (const double scale : {1.0, 1.3}) {
            picture(QStringLiteral("empty"), {1280, 720}, isDark, scale);
        }
    }
    // The empty pictures come first because nothing in this test takes the seeded rows out again.
    seed();
    for (const bool isDark : {false, true}) {
        for (const double scale : {1.0, 1.3}) {
            for (const QSize size : sizes) picture(QStringLiteral("filled"), size, isDark, scale);
        }
    }
    // Queries that name the sales table fail from here on. This comes last, as the table is not
    // renamed back.
    shop().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    for (const bool isDark : {false, true}) picture(QStringLiteral("failed"), {1024, 600}, isDark, 1.3);
}

INSTANTIATE_TEST_SUITE_P(Legacy, HomePictures, ::testing::Values(ShopFile::legacy),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
