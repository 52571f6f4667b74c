#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QResizeEvent>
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

// A window manager that frames the window only after it came up, as a reparenting one on X does.
class LateFramedWindow final : public RunnerWindow {
public:
    QMargins late;

protected:
    QMargins currentFrame() const override { return RunnerWindow::currentFrame() + late; }
};

// The frame that arrives after the first show refits the window, on the move or resize event that
// brings it; a window the user moved, or maximised, is left where it is.
TEST(RunnerWindowTest, AFrameThatArrivesAfterTheFirstShowFitsTheWindowAgain) {
    enum class Brings { move, resize };
    struct Case {
        const char* name;
        Brings event;
        bool isMaximised;
        QMargins lateFrame;
        QPoint movedBy;  // where the user moved the window before the event
        bool isRefitted;
    };
    const QMargins titleBar(2, 28, 2, 2);
    for (const Case& item : {
             Case{"the frame arrives with a move", Brings::move, false, titleBar, {}, true},
             Case{"the frame arrives with a resize", Brings::resize, false, titleBar, {}, true},
             Case{"the user moves the window, the frame unchanged", Brings::move, false, QMargins(), QPoint(200, 150), false},
             Case{"a maximised window", Brings::move, true, titleBar, {}, false},
         }) {
        SCOPED_TRACE(item.name);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        LateFramedWindow window;
        ASSERT_TRUE(window.create(QStringLiteral("Korvala"), free.topLeft(), free.size()));
        window.setContentWidget(new QWidget);
        if (item.isMaximised) window.setWindowState(Qt::WindowMaximized);
        window.show();
        // The platform's own frame, if any, comes first and is fitted as ever.
        const auto frameOnPlatform = [&] {
            const QRect outer = window.frameGeometry();
            const QRect inner = window.geometry();
            return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
        };
        if (!item.isMaximised) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == free.marginsRemoved(frameOnPlatform()); }))
                << "fitted with the platform's frame, the window fills the free area";
        }

        if (!item.movedBy.isNull()) {
            const QPoint moved = window.geometry().topLeft() + item.movedBy;
            window.move(window.pos() + item.movedBy);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == moved; }));
        }
        const QRect before = window.geometry();
        window.late = item.lateFrame;
        if (item.event == Brings::move) {
            QMoveEvent moved(before.topLeft(), before.topLeft());
            QCoreApplication::sendEvent(&window, &moved);
        } else {
            QResizeEvent resized(before.size(), before.size());
            QCoreApplication::sendEvent(&window, &resized);
        }
        const QRect framed = free.marginsRemoved(frameOnPlatform() + item.lateFrame);
        const QRect expected = item.isRefitted ? framed : before;
        (void)QTest::qWaitFor([&] { return window.geometry() == expected; }, 2000);
        EXPECT_EQ(window.geometry(), expected);
    }
}

}  // namespace
}  // namespace korvala
