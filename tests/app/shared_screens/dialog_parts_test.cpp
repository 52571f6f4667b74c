/*
 * Drives the dialog footer and the form guard with real clicks and key presses and checks what the
 * user sees and what the callbacks and signals report. The footer tests run a table of states in
 * both themes and then follow Enter and Tab through a small dialog. The guard tests follow one
 * path: Escape, a window close or requestBack() opens a question when the form is dirty, and the
 * answer either keeps the form or emits leaveConfirmed. Inside a dialog leaving also rejects that
 * dialog, while on a plain page the signal is all that happens.
 */
#include <gtest/gtest.h>

#include <QWindow>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "themed_fixture.h"

namespace korvala::testing {
namespace {

// The colour in the middle of the button's left edge band (clear of its text).
QColor fillOf(QPushButton* button) {
    // Reads the colour from the drawn button, so the style sheet in force is part of the check.
    // The image must be more than 12 pixels wide, as pixelColor() gives an invalid colour outside
    // it.
    const QImage image = button->grab().toImage();
    return image.pixelColor(12, image.height() / 2);
}

class DialogPartsTest : public ThemedTest {};

TEST_F(DialogPartsTest, FooterColoursEnablingAndBusy) {
    struct Case {
        const char* name;
        bool isDestructive;
        // When false, onConfirm stays empty, and that alone has to disable the button.
        bool hasConfirm;
        bool isBusy;
        bool isConfirmEnabled;
        bool isCancelEnabled;
        QColor fill;  // invalid: not checked
    };
    // The last row combines two flags: busy switches both buttons off, yet the fill must stay the
    // destructive red and not turn into a disabled colour.
    const std::vector<Case> cases{
        {"green confirm", false, true, false, true, true, QColor(0x11, 0x87, 0x5D)},
        {"red when destructive", true, true, false, true, true, QColor(0xDC, 0x26, 0x26)},
        {"no confirm action disables it", false, false, false, false, true, {}},
        {"busy disables both and keeps the colour", true, true, true, false, false, QColor(0xDC, 0x26, 0x26)},
    };
    // The expected fills are the same in both themes, so one table serves for both.
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (isDark ? " dark" : " light"));
            int confirmed = 0;
            PosDialogFooterConfig config;
            config.confirmLabel = QStringLiteral("Satışı İptal Et");
            config.isDestructive = c.isDestructive;
            config.isBusy = c.isBusy;
            if (c.hasConfirm) config.onConfirm = [&confirmed] { ++confirmed; };
            // Owns the footer through the parent link and takes it along at the end of the case,
            // so every case starts with a new footer.
            QWidget page;
            auto* footer = new PosDialogFooter(config, &page);
            auto* layout = new QVBoxLayout(&page);
            layout->addWidget(footer);
            // The picture is numbered by the row's index from zero, so the second row in dark is
            // dialog_footer_1_dark. The subtraction works only because c is a reference into the
            // vector, not a copy.
            ASSERT_TRUE(render(page, QSize(520, 90),
                               QStringLiteral("dialog_footer_%1_%2").arg(&c - cases.data()).arg(isDark ? "dark" : "light")));
            EXPECT_EQ(footer->confirmButton()->height(), PosDialogFooter::buttonHeight);
            EXPECT_EQ(footer->cancelButton()->height(), PosDialogFooter::buttonHeight);
            // Two parts to three.
            EXPECT_NEAR(double(footer->confirmButton()->width()) / footer->cancelButton()->width(), 1.5, 0.05);
            EXPECT_EQ(footer->confirmButton()->isEnabled(), c.isConfirmEnabled);
            EXPECT_EQ(footer->cancelButton()->isEnabled(), c.isCancelEnabled);
            EXPECT_EQ(footer->spinner()->isVisible(), c.isBusy);
            // While busy the label is emptied and the spinner is shown; both return to normal
            // together.
            EXPECT_EQ(footer->confirmButton()->text().isEmpty(), c.isBusy);
            if (c.fill.isValid()) {
                EXPECT_EQ(fillOf(footer->confirmButton()).name(), c.fill.name());
            }
            // The click is sent in the disabled cases too. A disabled button emits no clicked
            // signal, so the counter has to stay at 0 there.
            QTest::mouseClick(footer->confirmButton(), Qt::LeftButton);
            EXPECT_EQ(confirmed, c.isConfirmEnabled ? 1 : 0);
        }
    }
}

// The two counters tell where a key press ended up. They go from 1 confirm, to still 1 while busy,
// to 1 cancel with the confirm count unchanged.
TEST_F(DialogPartsTest, EnterConfirmsOnlyAnEnabledFooter) {
    int confirmed = 0;
    int cancelled = 0;
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    PosDialogFooterConfig config;
    config.onConfirm = [&confirmed] { ++confirmed; };
    config.onCancel = [&cancelled] { ++cancelled; };
    auto* footer = new PosDialogFooter(config, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(footer);
    dialog.show();
    // Focus is only real in the active window, and the hasFocus() checks at the end depend on it.
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(confirmed, 1);
    // Busy disables the confirm button, so Enter in the field has nothing to trigger. Key_Enter is
    // the keypad key, Key_Return the main one, and both are covered by this test.
    footer->setBusy(true);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(confirmed, 1);
    footer->setBusy(false);
    // A focused cancel button takes Enter for itself; otherwise the key would confirm what the
    // user is about to cancel.
    footer->cancelButton()->setFocus();
    QTest::keyClick(footer->cancelButton(), Qt::Key_Return);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed, 1);
    // Tab goes from the field to cancel, then confirm.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(footer->cancelButton()->hasFocus());
    QTest::keyClick(footer->cancelButton(), Qt::Key_Tab);
    EXPECT_TRUE(footer->confirmButton()->hasFocus());
}

// A form dialog with one field behind the guard.
struct GuardedDialog {
    // Shows and activates the dialog before focusing the field, so that key presses sent to the
    // field behave as they would for a user. The guard becomes a child of the dialog.
    GuardedDialog() {
        field = new QLineEdit;
        guard = new PosFormGuard(field, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(guard);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        field->setFocus();
    }
    // Looks a button up by its exact label. Gives null when no question is open or no label
    // matches.
    QPushButton* questionButton(const QString& text) const {
        if (!guard->question()) return nullptr;
        for (QPushButton* button : guard->question()->findChildren<QPushButton*>()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    }
    // Owner of the widgets below; the two pointers are valid only as long as it lives.
    QDialog dialog;
    QLineEdit* field;
    PosFormGuard* guard;
};

TEST_F(DialogPartsTest, DirtyFormAsksBeforeLeavingAndStayKeepsIt) {
    GuardedDialog form;
    // Connected before the first key press, so no emission can be missed.
    QSignalSpy left(form.guard, &PosFormGuard::leaveConfirmed);
    form.guard->setDirty(true);
    // Sent to the field, not to the dialog: the guard has to catch Escape before QDialog's own
    // handling would reject the form.
    QTest::keyClick(form.field, Qt::Key_Escape);
    ASSERT_TRUE(form.guard->question());
    EXPECT_TRUE(form.guard->question()->isVisible());
    // Gathers the label texts regardless of their order, so the layout of the question may change
    // without breaking the checks.
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : form.guard->question()->findChildren<QLabel*>()) all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Kaydedilmemiş değişiklikler var")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Çıkarsanız girdiğiniz bilgiler kaydedilmeden silinecek.")));
    EXPECT_TRUE(form.guard->question()->grab().save(screenPath(QStringLiteral("form_guard_question"))));
    // The question does not ask twice.
    form.guard->requestBack();
    // findChildren() searches the whole tree, so a size of 1 shows that the second request created
    // no further dialog.
    EXPECT_EQ(form.dialog.findChildren<QDialog*>().size(), 1);

    QTest::mouseClick(form.questionButton(QStringLiteral("Kal")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.guard->question());
    EXPECT_TRUE(form.dialog.isVisible());
    // Staying must not look like leaving to a listener.
    EXPECT_EQ(left.count(), 0);

    // The frame's close button is held the same way.
    EXPECT_FALSE(form.dialog.windowHandle()->close());
    EXPECT_TRUE(form.dialog.isVisible());
    ASSERT_TRUE(form.guard->question());
    EXPECT_TRUE(form.guard->question()->isVisible());
}

TEST_F(DialogPartsTest, LeaveClosesTheFormWithoutAResult) {
    GuardedDialog form;
    QSignalSpy left(form.guard, &PosFormGuard::leaveConfirmed);
    // Watches the dialog itself, next to the guard's own signal, to see that leaving ends it
    // exactly once.
    QSignalSpy finished(&form.dialog, &QDialog::finished);
    form.guard->setDirty(true);
    form.guard->requestBack();
    QPushButton* leave = form.questionButton(QStringLiteral("Çık"));
    ASSERT_TRUE(leave);
    // An unset property would convert to false, so this also fails when the mark is missing.
    EXPECT_EQ(leave->property("destructive").toBool(), true);
    QTest::mouseClick(leave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.dialog.isVisible());
    // An ASSERT, because first() below needs at least one recorded emission.
    ASSERT_EQ(finished.count(), 1);
    // The first argument of finished is the result code.
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Rejected));
    EXPECT_EQ(left.count(), 1);
}

// Each block destroys its form before the next one is shown, so the two never compete for the
// active window.
TEST_F(DialogPartsTest, CleanFormLeavesAtOnceAndTheProgramCloseIsNeverHeld) {
    {
        GuardedDialog form;
        QSignalSpy left(form.guard, &PosFormGuard::leaveConfirmed);
        QTest::keyClick(form.field, Qt::Key_Escape);
        EXPECT_FALSE(form.guard->question());
        EXPECT_FALSE(form.dialog.isVisible());
        EXPECT_EQ(form.dialog.result(), int(QDialog::Rejected));
        // A clean form skips the question but not the signal, so listeners hear of both kinds of
        // leaving.
        EXPECT_EQ(left.count(), 1);
    }
    {
        GuardedDialog form;
        // Dirty on purpose: the flag holds back the user's ways out, not a reject() made by the
        // program.
        form.guard->setDirty(true);
        form.dialog.reject();  // the route closing it directly
        EXPECT_FALSE(form.dialog.isVisible());
        EXPECT_FALSE(form.guard->question());
    }
}

// The guard's parent is a plain QWidget here, so there is no dialog to reject and the signal has
// to carry the whole request.
TEST_F(DialogPartsTest, GuardOnAPageAsksTheRouterToGoBack) {
    QWidget page;
    auto* field = new QLineEdit;
    auto* guard = new PosFormGuard(field, &page);
    (new QVBoxLayout(&page))->addWidget(guard);
    page.show();
    QApplication::setActiveWindow(&page);
    field->setFocus();
    QSignalSpy left(guard, &PosFormGuard::leaveConfirmed);
    guard->setDirty(true);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(guard->question());
    EXPECT_EQ(left.count(), 0);
    // Accepting the question means leaving, the same answer as its "Çık" button gives.
    guard->question()->accept();
    EXPECT_EQ(left.count(), 1);
    EXPECT_TRUE(page.isVisible());  // the router takes it away, not the guard
}

}  // namespace
}  // namespace korvala::testing
