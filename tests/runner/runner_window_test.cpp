#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "runner/runner_window.h"

namespace korvala {
namespace {

bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The keyboard goes into the content on every activation, and stays on the field the page
// chose: the counter's barcode field must still have it after the window comes back.
TEST(RunnerWindowTest, ActivationGivesTheContentTheFocusAndKeepsItsOwnField) {
    struct Case {
        const char* name;
        bool hasFocusedField;
    };
    for (const Case& item : {Case{"a page that focused a field before the window came up", true},
                             Case{"a page without a field of its own", false}}) {
        SCOPED_TRACE(item.name);
        RunnerWindow window;
        ASSERT_TRUE(window.create(QStringLiteral("Korvala"), QPoint(10, 10), QSize(400, 300)));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Satış"), content));
        QLineEdit* first = nullptr;
        QLineEdit* barcode = nullptr;
        if (item.hasFocusedField) {
            first = new QLineEdit(content);
            barcode = new QLineEdit(content);
            column->addWidget(first);
            column->addWidget(barcode);
        }
        window.setContentWidget(content);
        if (barcode) barcode->setFocus();
        QWidget* const expected = barcode ? static_cast<QWidget*>(barcode) : content;

        ASSERT_TRUE(activate(window));
        EXPECT_EQ(QApplication::focusWidget(), expected);

        QWidget elsewhere;
        elsewhere.setGeometry(500, 10, 100, 100);
        ASSERT_TRUE(activate(elsewhere));
        ASSERT_TRUE(activate(window));
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}

// The window fits the screen's free area with its frame, wherever it was asked for.
TEST(RunnerWindowTest, TheWindowFitsTheScreensFreeAreaWithItsFrame) {
    struct Case {
        const char* name;
        QRect available;
        QMargins frame;
        QRect client;
    };
    const QPoint origin(10, 10);
    const QSize wanted(1280, 720);
    for (const Case& item : {
             // A title bar of 30 and a panel of 32 at the top: the bottom row stays on the screen.
             Case{"a 1280x720 screen with a panel", QRect(0, 32, 1280, 688), QMargins(0, 30, 0, 0), QRect(0, 62, 1280, 658)},
             Case{"a 1024x600 screen", QRect(0, 0, 1024, 600), QMargins(2, 28, 2, 2), QRect(2, 28, 1020, 570)},
             Case{"a screen with room for all", QRect(0, 0, 1920, 1040), QMargins(1, 29, 1, 1), QRect(11, 39, 1280, 720)},
             Case{"a second screen to the right", QRect(1920, 0, 1280, 720), QMargins(), QRect(1920, 0, 1280, 720)},
         }) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(RunnerWindow::fitToScreen(origin, wanted, item.available, item.frame), item.client);
    }

    // On the test screen: made within it, and a content taller than the screen does not grow it.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    RunnerWindow window;
    ASSERT_TRUE(window.create(QStringLiteral("Korvala"), origin, QSize(free.width() + 300, free.height() + 200)));
    auto* content = new QWidget;
    content->setMinimumHeight(free.height() + 400);
    window.setContentWidget(content);
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(free.contains(window.frameGeometry())) << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}

}  // namespace
}  // namespace korvala
