/*
 * Paints the orders page and its parts into PNG files for both themes. Nothing compares the
 * pixels: a run fails when a file can't be saved or too few orders are found, and the look is left
 * to a human eye. One set of orders is seeded first, then each theme pass opens the page at both
 * sizes and afterwards draws cards, group headers, quick bar and pipeline card on their own. The
 * theme is partly application-wide state, so theme() must run before a widget is grabbed and
 * TearDown() has to undo it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "orders_screens_fixture.h"
#include "presentation/pages/home/order_pipeline_card.h"
#include "presentation/pages/orders/components/order_card.h"
#include "presentation/pages/orders/components/order_date_group_header.h"
#include "presentation/pages/orders/components/orders_quick_action_bar.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The tab, its card states, a group header, the quick bar and the pipeline card, light and
// dark, at the counter's two sizes, with long Turkish names; pictures under
// <build>/screens/orders to be looked at.
class OrdersPictures : public OrdersScreenTest {
protected:
    // The palette belongs to the whole process. Without this, tests that run later would start
    // with the dark colours of the last pass.
    void TearDown() override {
        QApplication::setPalette(AppStyleSheet::palette(PosColorPalette::light()));
        OrdersScreenTest::TearDown();
    }
    // The style sheet is built from the same colours as the palette, so styled and plainly painted
    // parts agree. The caller still has to let the loop turn before grabbing.
    static void theme(QWidget& widget, bool isDark) {
        const PosColorPalette& colors = PosColorPalette::of(isDark);
        // The cards take the application's theme, as in the running app.
        QApplication::setPalette(AppStyleSheet::palette(colors));
        widget.setPalette(AppStyleSheet::palette(colors));
        widget.setStyleSheet(AppStyleSheet::build(colors, 1.0));
    }
    // A dark page at 1024 by 600 gives "orders/page_dark_1024x600"; save() adds the folder before
    // it and ".png" after it. Theme and size are in the name so that passes don't overwrite each
    // other.
    static QString pictureName(const QString& what, bool isDark, QSize size) {
        return QStringLiteral("orders/%1_%2_%3x%4").arg(what, isDark ? "dark" : "light").arg(size.width()).arg(size.height());
    }
    static bool save(const QPixmap& picture, const QString& name) {
        const QString path = buildPath(QStringLiteral("screens/") + name + QStringLiteral(".png"));
        // mkpath() creates missing parent folders and is content when they exist, while
        // QPixmap::save() creates none and would fail.
        QDir().mkpath(QFileInfo(path).path());
        return picture.save(path);
    }
    // Names and statuses are paired by index, so the two lists must stay equally long. They mix
    // very long and short names, and the order at index 3 has no customer at all.
    void seedNamed() {
        const QStringList names{QStringLiteral("Şükrü Çağlayan Gümüşoğlu İnşaat Taahhüt ve Ticaret Limited Şirketi"),
                                QStringLiteral("Ayşe Öztürk"), QStringLiteral("İsmail Işıklı"), QString(),
                                QStringLiteral("Hüseyin Ağaoğlu Fındık Tarım Ürünleri Sanayi"), QStringLiteral("Çiğdem Şahin"),
                                QStringLiteral("Gülşen Ünlü")};
        const QStringList statuses{QStringLiteral("created"), QStringLiteral("preparing"), QStringLiteral("ready"),
                                   QStringLiteral("delivered"), QStringLiteral("cancelled"), QStringLiteral("created"),
                                   QStringLiteral("shipped")};
        const auto repository = container().read(orderRepositoryProvider);
        const auto customers = container().read(customerRepositoryProvider);
        for (int i = 0; i < names.size(); ++i) {
            OrderEntity entity = order(QStringLiteral("o-%1").arg(i), i * 300, statuses[i]);
            if (!names[i].isEmpty()) {
                // Even indexes get a phone and odd ones don't, so the pictures show cards with and
                // without one. For the latter the order's phone field is left untouched and not
                // set to an empty text.
                const QString phone = i % 2 == 0 ? QStringLiteral("+90532111223%1").arg(i) : QString();
                customers->create(customer(QStringLiteral("c%1").arg(i), names[i], phone));
                entity.customerId = QStringLiteral("c%1").arg(i);
                entity.customerName = names[i];
                if (!phone.isEmpty()) entity.customerPhone = phone;
            }
            // One single order, o-1, carries a discount.
            if (i == 1) entity.discountAmount = 12.5;
            entity.orderNumber = QStringLiteral("SIP-%1").arg(1040 + i);
            // The price rises with the index from 420 to 426, so the cards can be told apart by
            // their amounts.
            entity.items.push_back(Json{{"product_id", "p1"}, {"product_name", "Kavrulmuş İç Fındık"}, {"quantity", 1.5},
                                        {"price", 420.0 + i}});
            repository->create(entity);
        }
    }
};

TEST_P(OrdersPictures, PageCardsHeaderBarAndPipeline) {
    seedNamed();
    // Fixed before the first page opens, so that day labels such as "Bugün" don't change with the
    // day of the run.
    clock_.set(Timestamp::fromLocal(2025, 4, 2, 10, 0, 0));
    for (const bool isDark : {false, true}) {
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            SCOPED_TRACE(pictureName(QStringLiteral("page"), isDark, size).toStdString());
            OrdersPage& page = open(std::nullopt, size);
            theme(page, isDark);
            settle();
            EXPECT_TRUE(save(page.grab(), pictureName(QStringLiteral("page"), isDark, size)));
            // Two cards are selected, one by the long press and one by the tap, so the second
            // picture shows ticks and the quick bar together.
            page.longPressRow(page.rows()->rowOf(QStringLiteral("o-6")));
            page.tapRow(page.rows()->rowOf(QStringLiteral("o-5")));
            settle();
            EXPECT_TRUE(save(page.grab(), pictureName(QStringLiteral("page_selection"), isDark, size)));
            page.selectStatus(QStringLiteral("cancelled"));
            // The chosen chip is remembered for the next opening without a query, so the pass has
            // to end on "all" for the next page to list every order.
            page.selectStatus(QStringLiteral("all"));
            settle();
        }

        // The card's states side by side: plain, selected, focused, delivered locked, no phone.
        const PosColorPalette& colors = PosColorPalette::of(isDark);
        // Two columns 540 px apart and four rows of 152 px. Each card is 528 by 140, which leaves
        // gaps of 12 px. Card 5, for example, stands at x 540 and y 304.
        QPixmap cards(1080, 4 * 152);
        cards.fill(colors.pageBackground);
        QPainter painter(&cards);
        const QFont font = QApplication::font();
        const std::vector<OrderEntity> orders = container().read(orderRepositoryProvider)->findFiltered({});
        // Must come before the loop, where the index is taken modulo the number of orders and zero
        // would be a division by zero.
        ASSERT_GE(orders.size(), 4u);
        for (int i = 0; i < 8; ++i) {
            // Eight cards are drawn from seven seeded orders, so the last one shows the first
            // order again in another state.
            const OrderEntity& entity = orders[std::size_t(i % int(orders.size()))];
            OrderCard::State state;
            state.view = orders_page::cardOf(entity, orders_page::displayNameOf(entity, nullptr));
            // Cards 2 to 7 are in the selection mode; 0, 3 and 6 are ticked, and only card 1 has
            // the focus.
            state.isSelectionMode = i >= 2;
            state.isSelected = i % 3 == 0;
            state.hasFocus = i == 1;
            OrderCard::paint(painter, QRect((i % 2) * 540, (i / 2) * 152, 528, 140), state, colors, font);
        }
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        EXPECT_TRUE(save(cards, pictureName(QStringLiteral("card_states"), isDark, cards.size())));

        QPixmap header(720, 2 * OrderDateGroupHeader::height);
        header.fill(colors.pageBackground);
        QPainter headerPainter(&header);
        // The two headers are the extremes: one has all three flags on with a long total, the
        // other has all off with a zero total.
        OrderDateGroupHeader::State on{QStringLiteral("Bugün • 02.04 Çrş"), 12, QStringLiteral("₺12.345,60"), true, true, true};
        OrderDateGroupHeader::State off{QStringLiteral("31.03 Pzt"), 3, QStringLiteral("₺0,00"), false, false, false};
        OrderDateGroupHeader::paint(headerPainter, QRect(0, 0, 720, OrderDateGroupHeader::height), on, colors, font);
        OrderDateGroupHeader::paint(headerPainter, QRect(0, OrderDateGroupHeader::height, 720, OrderDateGroupHeader::height),
                                    off, colors, font);
        headerPainter.end();
        EXPECT_TRUE(save(header, pictureName(QStringLiteral("group_header"), isDark, header.size())));

        OrdersQuickActionBar bar({});
        theme(bar, isDark);
        bar.setSelectedCount(14);
        bar.resize(720, 52);
        bar.show();
        // Lets the shown bar be laid out and styled before it is grabbed.
        settle();
        EXPECT_TRUE(save(bar.grab(), pictureName(QStringLiteral("quick_bar"), isDark, bar.size())));

        DashboardOrderSummary summary;
        summary.waitingCount = 7;
        summary.preparingCount = 3;
        summary.readyCount = 12;
        // A four-digit count next to small ones shows whether the card still has room for it,
        // above all at the narrow width.
        summary.deliveredCount = 1047;
        for (const int width : {640, 360}) {
            OrderPipelineCard card(summary, {});
            theme(card, isDark);
            card.resize(width, 150);
            card.show();
            settle();
            // The name is made from the card's real size, so the wide and the narrow picture land
            // in different files.
            EXPECT_TRUE(save(card.grab(), pictureName(QStringLiteral("pipeline"), isDark, card.size())));
        }
    }
}

// One backend is enough here: the file names don't mention it, so a second one would write over
// the same pictures.
INSTANTIATE_TEST_SUITE_P(Backends, OrdersPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
