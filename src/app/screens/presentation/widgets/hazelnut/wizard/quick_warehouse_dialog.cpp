/*
 * Asks for a warehouse name in a small form and passes the stored result to the wizard's state.
 * The permission check comes first, and its callback builds and opens the form. On confirm,
 * control runs through saveQuickWarehouse, the closing of the form and adoptWarehouse, in that
 * order. An exception from either state call is caught and logged here, so none leaves the button
 * handler.
 */
#include "presentation/widgets/hazelnut/wizard/quick_warehouse_dialog.h"

#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "domain/models/permission.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/rbac_guard.h"

namespace korvala {

namespace {

// Builds the form without showing it. The parent is the wizard's window and not the page, so the
// form may outlive the page, and closing it deletes it.
QDialog* buildDialog(HazelnutWizardView& wizard) {
    auto* dialog = new QDialog(wizard.window());
    dialog->setObjectName(QStringLiteral("quickWarehouseDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Hızlı Depo / Silo Ekle"));
    dialog->setProperty("posRole", QStringLiteral("sheet"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Hızlı Depo / Silo Ekle"), dialog);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(title);
    auto* label = new QLabel(QStringLiteral("Depo Adı *"), dialog);
    column->addWidget(label);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("quickWarehouseName"));
    name->setPlaceholderText(QStringLiteral("Örn: Depo 2, Silo B"));
    label->setBuddy(name);
    column->addWidget(name);
    column->addSpacing(6);

    // The button handlers run long after this function has returned, when the page or the form may
    // be gone. Both are therefore held by QPointer; `name` can stay a raw pointer because it is a
    // child of the form that `held` checks.
    const QPointer<HazelnutWizardView> owner(&wizard);
    const QPointer<QDialog> held(dialog);
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    buttons.confirmLabel = QStringLiteral("Ekle");
    buttons.onCancel = [held] {
        if (held) held->reject();
    };
    buttons.onConfirm = [owner, held, name] {
        if (!owner || !held) return;
        std::optional<WarehouseEntity> saved;
        try {
            saved = owner->state().saveQuickWarehouse(name->text());
        } catch (const std::exception& error) {
            // The Part's way: the dialog stays open and says nothing; the log keeps why.
            qDebug().noquote() << "[HazelnutWizard] Depo kaydedilemedi:" << error.what();
            return;
        }
        // An empty result is treated like a failed save: the form stays open with the typed name,
        // though nothing is logged here.
        if (!saved) return;
        // The warehouse is stored by now, so the form closes before the state adopts it. If
        // adoption throws, the user is not left with an open form that invites saving the same
        // name again.
        held->accept();
        try {
            owner->state().adoptWarehouse(*saved);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[HazelnutWizard] Depolar yeniden okunamadı:" << error.what();
        }
    };
    auto* footer = new PosDialogFooter(buttons, dialog);
    column->addWidget(footer);
    dialog->setMinimumWidth(380);
    return dialog;
}

}  // namespace

// The callback captures `opened` and `wizard` by reference, so it may run only while this call is
// active. If it does not run, the result stays null.
QDialog* openQuickWarehouseDialog(HazelnutWizardView& wizard) {
    QDialog* opened = nullptr;
    requirePermissionAccess(
        &wizard, wizard.container(),
        [&](const QString&, const QString&) {
            opened = buildDialog(wizard);
            // open() shows the form window-modal and returns at once, unlike exec(), so the caller
            // gets the pointer while the form is still on screen. The name field is looked up by
            // its object name, which must match the one set in buildDialog.
            opened->open();
            if (auto* name = opened->findChild<QLineEdit*>(QStringLiteral("quickWarehouseName"))) name->setFocus();
        },
        Permission::inventoryAdjust, QStringLiteral("Yeni Depo Oluşturma"));
    return opened;
}

}  // namespace korvala
