/*
 * Checks the real scale dialog in place of the scripted answers: typed grams must reach the cart,
 * and a cancel or a missing window must add nothing. SetUp gives the page a LiveScalePrompt tied
 * to a visible window. A test first queues its key presses with whenOpen and then runs the page's
 * task, which lasts until the dialog is closed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/counter_entry/counter_entry_fixture.h"
#include "presentation/widgets/sales/live_scale_dialog.h"
#include "presentation/widgets/sales/live_scale_prompt.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The page's own scale question: the live dialog, here without a configured scale, so the
// cashier types the grams.
class LiveScalePromptTest : public CounterEntryTest {
protected:
    void SetUp() override {
        CounterEntryTest::SetUp();
        addStockProduct(stocked(QStringLiteral("04567"), QStringLiteral("Kaşar"), 250.0, 1.2, true, 50));
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        // Replaces the ScriptedScale that page() installed, so scale_ is not asked in these tests.
        page().setScalePrompt(std::make_shared<LiveScalePrompt>(container(), window_.get()));
    }
    void TearDown() override {
        window_.reset();
        CounterEntryTest::TearDown();
    }

    // Acts on the dialog once it is the modal window.
    static void whenOpen(std::function<void(LiveScaleDialog&)> act) {
        // Queued, so it runs once the event loop turns inside runTask; it must therefore be called
        // before the task starts. If no dialog appears within 60 seconds, the assertion ends this
        // callback and the keys are not sent.
        QTimer::singleShot(0, [act = std::move(act)] {
            ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<LiveScaleDialog*>(QApplication::activeModalWidget()); }, 60'000));
            act(*qobject_cast<LiveScaleDialog*>(QApplication::activeModalWidget()));
        });
    }

    std::unique_ptr<QWidget> window_;
};

TEST_P(LiveScalePromptTest, TypedGramsReachTheCartAndACancelAddsNothing) {
    whenOpen([](LiveScaleDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("gramsField"));
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("350"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    runTask(page().handleProductSelected(stored(QStringLiteral("04567"))));
    EXPECT_EQ(cartText(), QStringLiteral("04567=350 | -"));

    // A new dialog opens for the second weighing; Escape leaves the earlier 350 g alone.
    whenOpen([](LiveScaleDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    runTask(page().handleProductSelected(stored(QStringLiteral("04567"))));
    EXPECT_EQ(cartText(), QStringLiteral("04567=350 | -"));
}

TEST_P(LiveScalePromptTest, AGoneWindowOpensNoDialog) {
    // The prompt still holds on to the window given in SetUp, which is destroyed here before the
    // weighing starts.
    window_.reset();
    runTask(page().handleProductSelected(stored(QStringLiteral("04567"))));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(cartText(), QStringLiteral(" | -"));
}

// The fixture reads GetParam(), so even a single backend needs this list.
INSTANTIATE_TEST_SUITE_P(Backends, LiveScalePromptTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
