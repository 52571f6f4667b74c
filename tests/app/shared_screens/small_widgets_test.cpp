/*
 * Renders small shared widgets as the themed application draws them and checks their text,
 * geometry and callbacks. Each widget test builds a page on the stack, shows it through render(),
 * and only then asserts, since visibility and positions settle once the page is shown and its
 * events are processed. Configs and hooks carry lambdas that write into locals of the test, so
 * those locals have to outlive the page. The card painting test stands apart: it needs no fixture
 * and compares two images pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/korvala_status_badge.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/widgets/pos_kbd_badge.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "themed_fixture.h"

namespace korvala::testing {
namespace {

class SmallWidgetsTest : public ThemedTest {
protected:
    void TearDown() override {
        // The hooks sit in one shared instance and hold lambdas that capture a test's locals by
        // reference. Clearing them here keeps a later test from calling into a stack frame that is
        // gone.
        PosHeaderHooks::instance() = {};
        ThemedTest::TearDown();
    }
};

TEST_F(SmallWidgetsTest, OutputChipsAskForTheOppositeAndExplainThemselves) {
    std::vector<QString> calls;
    PosOutputTogglesConfig config;
    // The callback receives the state being asked for, not the current one: the receipt is on
    // here, so a click must deliver false and record "fiş kapalı".
    config.receipt = PosOutputTogglesConfig::Receipt{true, [&](bool on) { calls.push_back(on ? "fiş açık" : "fiş kapalı"); },
                                                     2, [&](int n) { calls.push_back(QString::number(n) + " kopya"); }};
    config.label = PosOutputTogglesConfig::Label{false, {}, 0};
    config.whatsapp = PosOutputTogglesConfig::Whatsapp{true, [&](bool on) { calls.push_back(on ? "wa açık" : "wa kapalı"); },
                                                       false, QStringLiteral("Müşterinin telefonu yok")};
    QWidget page;
    auto* toggles = new PosOutputToggles(config, &page);
    (new QVBoxLayout(&page))->addWidget(toggles);
    ASSERT_TRUE(render(page, QSize(360, 120), QStringLiteral("output_toggles_light")));

    EXPECT_TRUE(toggles->receiptChip()->isChecked());
    EXPECT_EQ(toggles->receiptChip()->toolTip(), QStringLiteral("Fiş yazdırma açık"));
    EXPECT_TRUE(toggles->copiesBox()->isVisible());
    EXPECT_EQ(toggles->copiesBox()->value(), 2);
    // No callback: the label chip cannot be used.
    EXPECT_FALSE(toggles->labelChip()->isEnabled());
    EXPECT_EQ(toggles->labelChip()->toolTip(), QStringLiteral("Etiket yazdırma kapalı"));
    // A customer who cannot be messaged: off, disabled, with the reason given.
    EXPECT_FALSE(toggles->whatsappChip()->isEnabled());
    EXPECT_FALSE(toggles->whatsappChip()->isChecked());
    EXPECT_EQ(toggles->whatsappChip()->toolTip(), QStringLiteral("Müşterinin telefonu yok"));

    QTest::mouseClick(toggles->receiptChip(), Qt::LeftButton);
    // The chip shows what the owner says, not the press.
    EXPECT_TRUE(toggles->receiptChip()->isChecked());
    // The callback gets the new number. The exact comparison after it also proves that building
    // and showing the toggles, with copies set to 2, called nothing.
    toggles->copiesBox()->setValue(3);
    EXPECT_EQ(calls, (std::vector<QString>{"fiş kapalı", "3 kopya"}));

    config.receipt->isOn = false;
    config.label = PosOutputTogglesConfig::Label{true, [&](bool on) { calls.push_back(on ? "etiket açık" : "etiket kapalı"); }, 4};
    config.whatsapp->canMessageCustomer = true;
    config.whatsapp->unavailableReason.clear();
    toggles->setConfig(config);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toggles->copiesBox()->isVisible());
    EXPECT_EQ(toggles->receiptChip()->toolTip(), QStringLiteral("Fiş yazdırma kapalı"));
    EXPECT_TRUE(toggles->labelCountBadge()->isVisible());
    EXPECT_EQ(toggles->labelCountBadge()->text(), QStringLiteral("4"));
    EXPECT_EQ(toggles->whatsappChip()->toolTip(), QStringLiteral("İşlem sonrası WhatsApp bildirimi gönderilecek"));
    QTest::mouseClick(toggles->labelChip(), Qt::LeftButton);
    QTest::mouseClick(toggles->whatsappChip(), Qt::LeftButton);
    // The label was clicked first and WhatsApp second, so the newest entry belongs to WhatsApp and
    // the one before it to the label. Both were on, so both ask for off.
    EXPECT_EQ(calls.back(), QStringLiteral("wa kapalı"));
    EXPECT_EQ(calls[calls.size() - 2], QStringLiteral("etiket kapalı"));
    setDark(true);
    ASSERT_TRUE(render(page, QSize(360, 120), QStringLiteral("output_toggles_dark")));

    // The specific reason was cleared above, so the tooltip has to fall back to the general one.
    config.whatsapp->canMessageCustomer = false;
    toggles->setConfig(config);
    EXPECT_EQ(toggles->whatsappChip()->toolTip(), PosOutputToggles::whatsappGeneralReason);
    // Chips wrap on a narrow row instead of running out of it.
    page.resize(150, 200);
    QCoreApplication::processEvents();
    EXPECT_GT(toggles->whatsappChip()->y(), toggles->receiptChip()->y());
    EXPECT_LE(toggles->whatsappChip()->geometry().right(), page.width());
}

TEST_F(SmallWidgetsTest, StatusBadgeStaysOnOneLineAndEndsLongTextWithAnEllipsis) {
    QWidget page;
    auto* badge = new KorvalaStatusBadge(QStringLiteral("Ödeme bekleniyor — İstanbul şubesi, çağrı merkezi"), PosTone::warning);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(badge, 0, Qt::AlignLeft);
    ASSERT_TRUE(render(page, QSize(140, 60), QStringLiteral("status_badge_narrow")));
    EXPECT_LE(badge->width(), 140);
    EXPECT_TRUE(badge->shownText().endsWith(QStringLiteral("…")));
    // A height equal to the size hint shows that the text was shortened and not wrapped onto a
    // second line.
    EXPECT_EQ(badge->height(), badge->sizeHint().height());
    // A short label in a wide page must come back whole: the shortening depends on the current
    // width and is not kept from the narrow layout.
    badge->setLabel(QStringLiteral("Ödendi"));
    page.resize(400, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(badge->shownText(), QStringLiteral("Ödendi"));
}

TEST_F(SmallWidgetsTest, HeaderKeepsThePageActionsBeforeTheStandingOnesAndOpensTheirPaths) {
    std::vector<std::pair<QString, QString>> opened;
    PosHeaderHooks::instance().open = [&](const QString& path, const QString& permission) {
        opened.emplace_back(path, permission);
    };
    PosHeaderHooks::instance().makeConnectionLight = [](QWidget* parent) {
        auto* light = new QLabel(QStringLiteral("●"), parent);
        light->setObjectName(QStringLiteral("light"));
        return light;
    };
    int refreshed = 0;
    PosHeaderConfig config;
    config.title = QStringLiteral("Müşteriler");
    config.hasSearch = true;
    config.searchHint = QStringLiteral("İsim veya telefon ara");
    config.onRefresh = [&refreshed] { ++refreshed; };
    QWidget page;
    auto* header = new PosHeader(config, &page);
    auto* add = makeHeaderButton(QStringLiteral("+ Yeni Müşteri"), QStringLiteral("Yeni Müşteri"), nullptr);
    auto* exportButton = makeHeaderButton(QStringLiteral("Dışa Aktar"), QStringLiteral("Dışa Aktar"), nullptr);
    header->addAction(add);
    header->addAction(exportButton);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addStretch(1);
    ASSERT_TRUE(render(page, QSize(1280, 120), QStringLiteral("pos_header_light")));
    setDark(true);
    ASSERT_TRUE(render(page, QSize(1280, 120), QStringLiteral("pos_header_dark")));
    setDark(false);

    // Left to right: title, search, page actions in order, refresh, reports, settings, light.
    const std::vector<QWidget*> order{header->titleLabel(), header->searchField(), add, exportButton,
                                      header->refreshButton(), header->reportsButton(), header->settingsButton(),
                                      header->connectionLight()};
    // Each widget has to end before the next begins. right() is the last pixel inside, so 99
    // followed by a left edge of 100 passes, while an overlap or a swapped order fails. geometry()
    // is relative to the parent, so the comparison means something only while these widgets share
    // one.
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(order[i - 1]->geometry().right(), order[i]->geometry().left());
    }
    EXPECT_LE(header->connectionLight()->geometry().right(), page.width());
    // Tab goes along the row.
    QApplication::setActiveWindow(&page);
    header->searchField()->setFocus();
    for (QWidget* next : {static_cast<QWidget*>(add), static_cast<QWidget*>(exportButton),
                          static_cast<QWidget*>(header->refreshButton()), static_cast<QWidget*>(header->reportsButton())}) {
        // The key goes to whichever widget has the focus now, so each step continues from where
        // the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    QTest::mouseClick(header->reportsButton(), Qt::LeftButton);
    QTest::mouseClick(header->settingsButton(), Qt::LeftButton);
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{"/reports", "reports:view"}, {"/settings", "settings:view"}}));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(SmallWidgetsTest, SurfaceAndKeyBadgeDrawInBothModes) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        // A fresh page in each round; it owns the layout and the widgets placed in it, which go
        // with it at the end of the round.
        QWidget page;
        auto* text = new QLabel(QStringLiteral("Günlük ciro: ₺12.450,00 — İşlem sayısı 38"));
        auto* surface = new KorvalaSurface(text, 16);
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->addWidget(new PosKbdBadge(QStringLiteral("F2")));
        rowLayout->addWidget(new QLabel(QStringLiteral("Ödeme al")));
        rowLayout->addWidget(new PosKbdBadge(QStringLiteral("Enter"), QColor(0x11, 0x87, 0x5D), QColor(Qt::white)));
        rowLayout->addWidget(new KorvalaStatusBadge(QStringLiteral("Senkronize"), PosTone::success));
        rowLayout->addWidget(new KorvalaStatusBadge(QStringLiteral("Hata"), PosTone::danger));
        rowLayout->addWidget(new KorvalaStatusBadge(QStringLiteral("Beklemede"), PosTone::neutral));
        rowLayout->addStretch(1);
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(surface);
        layout->addWidget(row);
        ASSERT_TRUE(render(page, QSize(640, 160), QStringLiteral("surface_badges_%1").arg(isDark ? "dark" : "light")));
        // As wide as its place, on the surface colour.
        EXPECT_EQ(surface->width(), page.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
        // The sample point is mid-width, clear of the rounded corners, and four pixels below the
        // top edge. Widget coordinates are used as image coordinates, which holds at a device
        // pixel ratio of one. name() leaves out alpha, so only the colour is compared.
        const QImage picture = surface->grab().toImage();
        EXPECT_EQ(picture.pixelColor(surface->width() / 2, 4).name(), posColors(surface).surface.name());
    }
}

// The card's straight edges and inside are plain rectangles and only its corners curves: every
// pixel must match the antialiased rounded rectangle it stands for, at sizes around the corner
// squares (where the straight parts are empty or one pixel) and at a page's size. The corners
// are copied from a card drawn once, whose blending rounds once more: one level of a channel.
TEST(RoundedCardPaint, MatchesTheAntialiasedRoundedRectangle) {
    struct Case {
        QSize size;
        QColor fill;
        QColor border;
    };
    // Built from a plain RGB number, a QColor is opaque whatever its top byte. The translucent
    // case below therefore uses the four-value constructor.
    const QColor white(0xFFFFFF), lightBorder(0xDFE6E1), dark(0x1A1D21), darkBorder(0x2D323A);
    const Case cases[] = {
        {{26, 26}, white, lightBorder},  {{27, 27}, white, lightBorder},  {{28, 40}, dark, darkBorder},
        {{300, 27}, white, lightBorder}, {{641, 1333}, dark, darkBorder}, {{120, 90}, QColor(255, 255, 255, 128), lightBorder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        // An offset origin shows painting that ignores the box position. For a 26x26 card the
        // image is 38x40 and the box covers x 5 to 30 and y 7 to 32, which leaves background on
        // every side, where a stray pixel would count as a difference.
        const QRect box(QPoint(5, 7), c.size);
        QImage expected(c.size + QSize(12, 14), QImage::Format_ARGB32_Premultiplied);
        // A strong colour unlike the fills and borders makes gaps visible and shows through the
        // half-transparent fill, so blending is compared too.
        expected.fill(QColor(0xF3, 0x40, 0x70));
        // Copied before anything is drawn, so both pictures start from the same background.
        QImage painted = expected;
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(c.border, 1));
            painter.setBrush(c.fill);
            // The pen is one pixel wide and centred on its path, so the path is moved in by half a
            // pixel. For a box from 5 to 31 it runs from 5.5 to 30.5, and the stroke fills exactly
            // the outermost pixel.
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), KorvalaSurface::radius, KorvalaSurface::radius);
        }
        {
            QPainter painter(&painted);
            paintRoundedCard(painter, box, c.fill, c.border, KorvalaSurface::radius);
        }
        int differing = 0;
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                const int gap = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                worst = std::max(worst, gap);
                // The comparison adds 0 or 1. A gap of one level, such as 200 against 201, is
                // tolerated; 200 against 202 counts.
                differing += gap > 1;
            }
        }
        EXPECT_EQ(differing, 0) << "largest difference " << worst;
    }
}

}  // namespace
}  // namespace korvala::testing
