#include <gtest/gtest.h>

#include <QApplication>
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

}  // namespace
}  // namespace korvala
