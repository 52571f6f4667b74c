/*
 * Shows the end-of-day cash panel in a real, exposed window and records what it reports, so tests
 * can act on it as a cashier would. openPanel builds the panel over the fixture's container and
 * day and hands it a notify callback that fills panelNotices_. Tests then type into fields, wait
 * for dialogs by object name and call settle before reading the recorded notices.
 */
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "config/theme/pos_color_palette.h"
#include "drawer_fixture.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_denomination_sheet.h"
#include "presentation/pages/end_of_day_expenses.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala::testing {

// The cash panel of 10 March 2025 shown offscreen over the wiring's providers. Notices land in
// `panelNotices_` as "green|red|plain <text>".
class CashPanelTest : public DrawerTest {
protected:
    void TearDown() override {
        // The panel is built over the base fixture's container, so it goes before the base takes
        // its own parts down.
        panel_.reset();
        DrawerTest::TearDown();
    }

    EndOfDayCashPanel& openPanel(QSize size = QSize(720, 820)) {
        EndOfDayCashPanel::Options options;
        options.notify = [this](AppNotice notice) {
            // A notice without a background gives an invalid QColor and reads as plain; a valid
            // colour other than dangerRed reads as green.
            const QColor color = notice.backgroundColor.value_or(QColor());
            const QString tone = !color.isValid()                        ? QStringLiteral("plain")
                                 : color == PosFixedColors::dangerRed ? QStringLiteral("red")
                                                                      : QStringLiteral("green");
            panelNotices_.append(tone + u' ' + notice.text);
        };
        // Destroys an earlier panel first; assignment alone would build the new one while the old
        // still stood.
        panel_.reset();
        panel_ = std::make_unique<EndOfDayCashPanel>(container(), day(), options);
        panel_->resize(size);
        panel_->show();
        panel_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        return *panel_;
    }

    // The dialog of that name open over the panel, once it shows.
    template <class T = QDialog>
    T* waitForDialog(const char* name) {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // A visible widget of that name but another type casts to null, so the wait goes
                // on; after 60 seconds the caller gets null.
                if (top->objectName() == QLatin1String(name) && top->isVisible()) found = qobject_cast<T*>(top);
            }
            return found != nullptr;
        }, 60'000);
        return found;
    }
    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Until queued work (resumed dialogs, notices) has run.
    static void settle() {
        // Handling one event may post the next, so a single pass could stop halfway through a
        // chain.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // A button's text as it shows ("&&" draws one "&").
    static QString shown(const QAbstractButton* button) { return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")); }
    static PosDialogFooter* footerOf(QWidget* dialog) { return dialog->findChild<PosDialogFooter*>(); }

    std::unique_ptr<EndOfDayCashPanel> panel_;
    QStringList panelNotices_;
};

}  // namespace korvala::testing
