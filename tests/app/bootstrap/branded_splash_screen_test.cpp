/*
 * Shows the splash screen with failure and progress content and checks what a user would see:
 * texts, sizes, focus and the answer to the Enter key. Content goes in through setContent() and
 * the result is read from child widgets found by object name, so those names are a contract with
 * the widget. The first test also saves pictures of both states at three window sizes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "presentation/widgets/branded_splash_screen.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Leaves the title unset: the heading of a failure has to come from the screen itself.
BrandedSplashContent failure(const QString& text) {
    BrandedSplashContent content;
    content.errorText = text;
    content.errorReference = QStringLiteral("ERR-3FA9C1");
    content.hasRetry = true;
    return content;
}

TEST(BrandedSplashScreen, StartFailureFitsEveryWindowSizeWithItsRetryFocused) {
    const QString longText = QStringLiteral(
        "Bilinmeyen veya daha yüksek şema sürümü: 99 > 66. Güvensiz açılış veya şema geri alma engellendi "
        "(fail-closed). Çağrı günlüğü, İstanbul şubesi, ödeme işlemleri ve müşteri hesapları şu anda "
        "kullanılamıyor; lütfen destek ekibiyle görüşün. ");
    const QString outFolder = korvala::testing::buildPath(QStringLiteral("screens"));
    // QPixmap::save() does not create folders, so without this the saves below would return false.
    QDir().mkpath(outFolder);
    for (const QSize& size : {QSize(1280, 720), QSize(1024, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        BrandedSplashScreen screen;
        screen.resize(size);
        screen.setContent(failure(longText + longText + longText));
        screen.show();
        // Lets the pending show, layout and focus events run before anything is measured.
        QCoreApplication::processEvents();
        auto* title = screen.findChild<QLabel*>(QStringLiteral("splashTitle"));
        auto* error = screen.findChild<QLabel*>(QStringLiteral("splashError"));
        auto* retry = screen.findChild<QPushButton*>(QStringLiteral("splashRetry"));
        EXPECT_EQ(title->text(), QStringLiteral("Sistem Başlatılamadı"));
        EXPECT_TRUE(retry->isVisible());
        EXPECT_TRUE(retry->hasFocus());
        // At most five lines of the error, and everything inside the window.
        EXPECT_LE(error->height(), error->fontMetrics().lineSpacing() * 5);
        // A child's own position is relative to its parent, so it is mapped to the screen's
        // coordinates before the two areas are compared.
        const QRect retryArea(retry->mapTo(&screen, QPoint(0, 0)), retry->size());
        EXPECT_TRUE(screen.rect().contains(retryArea));
        // The button spans the width of the error text, with two pixels of tolerance.
        EXPECT_GE(retry->width(), error->width() - 2);
        EXPECT_TRUE(screen.grab().save(QDir(outFolder).filePath(
            QStringLiteral("start_failure_%1x%2.png").arg(size.width()).arg(size.height()))));
        BrandedSplashContent starting;
        starting.title = QStringLiteral("Veriler taşınıyor");
        starting.progress = 0.426;
        // The same screen goes from failure back to progress. The retry pointer from above is used
        // again, so setContent() must hide the button and not rebuild it.
        screen.setContent(starting);
        QCoreApplication::processEvents();
        EXPECT_FALSE(retry->isVisible());
        EXPECT_TRUE(screen.grab().save(QDir(outFolder).filePath(
            QStringLiteral("splash_progress_%1x%2.png").arg(size.width()).arg(size.height()))));
    }
}

TEST(BrandedSplashScreen, EnterRunsTheRetryOnlyWhenOneIsOffered) {
    BrandedSplashScreen screen;
    QSignalSpy retries(&screen, &BrandedSplashScreen::retryRequested);
    screen.show();
    BrandedSplashContent starting;
    starting.title = QStringLiteral("Veriler taşınıyor");
    starting.progress = 0.426;
    screen.setContent(starting);
    QTest::keyClick(&screen, Qt::Key_Return);
    EXPECT_EQ(retries.count(), 0);
    // 0.426 is 42.6 percent, rounded to 43, with the percent sign in front as Turkish writes it.
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("splashProgressText"))->text(), QStringLiteral("%43"));
    EXPECT_TRUE(screen.findChild<QProgressBar*>(QStringLiteral("splashProgress"))->isVisible());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("splashTitle"))->text(), QStringLiteral("Veriler taşınıyor"));

    screen.setContent(failure(QStringLiteral("Veritabanı açılamadı")));
    QTest::keyClick(&screen, Qt::Key_Return);
    QTest::keyClick(screen.findChild<QPushButton*>(QStringLiteral("splashRetry")), Qt::Key_Enter);
    // Return goes to the screen and the keypad's Enter to the button; at least one of the two must
    // ask for a retry.
    EXPECT_GE(retries.count(), 1);
    EXPECT_FALSE(screen.findChild<QProgressBar*>(QStringLiteral("splashProgress"))->isVisible());
}

}  // namespace
}  // namespace korvala::testing
