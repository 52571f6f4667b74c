/*
 * Supplies tests with a shop whose warehouses, escrows and movements are written directly by SQL,
 * and with helpers that work the dialogs as a user at the keyboard would. A test first places its
 * rows, then opens a screen, finds the dialog by object name, types and confirms, and finally
 * reads back the stored rows or the notices. Notices live in one host shared by the whole process,
 * so they are drained before and after each test. The insert helpers write only their own table: a
 * movement or an escrow does not change a warehouse's stock.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "app/hazelnut_wizard/hazelnut_wizard_fixture.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/hazelnut_providers.h"

namespace korvala::testing {

// A shop on a real legacy or core file with warehouses, producers' escrows and movements put
// in by plain SQL, a shown window to open the screens over, and the notices they posted.
class WarehouseScreensTest : public HazelnutWizardWindowTest {
protected:
    void SetUp() override {
        HazelnutWizardWindowTest::SetUp();
        // The legacy file comes with a main warehouse; each case puts in its own.
        shopFile().execute(QStringLiteral("DELETE FROM warehouses"));
        // Drops notices left from start-up, so that a test sees only those it caused.
        takeNotices();
    }
    void TearDown() override {
        // Must run before the base class is taken down, so no notice is carried into the next
        // test.
        takeNotices();
        HazelnutWizardWindowTest::TearDown();
    }

    // Is filled by position, as in {7500, 49.8, 10000}, so the order of these fields matters to
    // the callers. Fields left out keep their defaults.
    struct Place {
        double stockKg = 0.0;
        double average = 50.0;
        double capacityKg = 20000.0;
        QString location = QStringLiteral("Sanayi Mah.");
        bool isActive = true;
    };
    // A separate overload instead of a default argument: the initialisers of a nested struct
    // cannot be used in a default argument while the outer class is still incomplete.
    void place(const QString& id, const QString& name) { place(id, name, Place()); }
    // An empty location is stored as NULL and not as an empty text. Use a capacity of 0 for an
    // unlimited warehouse.
    void place(const QString& id, const QString& name, Place p) {
        shopFile().execute(QStringLiteral("INSERT INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                                          "average_rendiment, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {id, name, p.location.isEmpty() ? SqliteValue() : SqliteValue(p.location), p.capacityKg, p.stockKg,
                            p.average, std::int64_t{p.isActive ? 1 : 0}, QStringLiteral("2025-09-01T09:00:00.000"),
                            QStringLiteral("2025-09-01T09:00:00.000")});
    }
    // The status follows from the remaining kilograms: anything above 0 is active and 0 is closed.
    // The default net weight fits the fixed figures, 1000 kg gross less 20 kg tare making 980. The
    // customer and the warehouse should be put in first.
    void escrowIn(const QString& id, const QString& customerId, const QString& warehouseId, double remainingKg,
                  const QString& notes = {}, const QString& receipt = {}, double netKg = 980.0) {
        shopFile().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, "
                                          "sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, notes, created_at, updated_at) "
                                          "VALUES (?, ?, ?, ?, 1000, 10, 20, ?, 52, ?, ?, ?, ?, ?)"),
                           {id, customerId, warehouseId, receipt.isEmpty() ? SqliteValue() : SqliteValue(receipt), netKg,
                            remainingKg, remainingKg > 0 ? QStringLiteral("active") : QStringLiteral("closed"),
                            notes.isEmpty() ? SqliteValue() : SqliteValue(notes), QStringLiteral("2025-09-02T09:00:00.000"),
                            QStringLiteral("2025-09-02T09:00:00.000")});
    }
    // The balance and averages are fixed values and do not follow from the quantity. Pass
    // different minutes when the order by time matters; they wrap at 60, so 61 is stored as 10:01
    // again.
    void movement(const QString& id, const QString& warehouseId, const QString& type, double kg, const QString& description,
                  int minute = 0) {
        shopFile().execute(QStringLiteral("INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, quantity_kg, "
                                          "rendiment, balance_kg_after, average_rendiment_after, description, created_at) "
                                          "VALUES (?, ?, ?, ?, 51.5, 3000, 51.5, ?, ?)"),
                           {id, warehouseId, type, kg, description.isEmpty() ? SqliteValue() : SqliteValue(description),
                            QStringLiteral("2025-09-03T10:%1:00.000").arg(minute % 60, 2, 10, QLatin1Char('0'))});
    }
    // Returns -1 for a missing warehouse or value, which a comparison with an expected stock will
    // not mistake for an empty one.
    double storedStock(const QString& id) {
        const auto row = shopFile().queryOne(QStringLiteral("SELECT current_stock_kg FROM warehouses WHERE id = ?"), {id});
        return row ? row->realOr(QStringLiteral("current_stock_kg"), -1.0) : -1.0;
    }
    // A table name cannot be bound as a parameter, so it is pasted into the statement; pass a
    // fixed name.
    std::int64_t rows(const QString& table) {
        return shopFile().queryInt64(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value_or(-1);
    }
    // Dereferences the result without a check, so the id must exist.
    WarehouseEntity stored(const QString& id) {
        return *container().read(hazelnutRepositoryProvider)->getWarehouseById(id);
    }

    // The visible dialog of that name over any window.
    static QDialog* shown(const QString& name) {
        // Looks at the top-level windows themselves and then at their children, since a dialog may
        // have a parent or stand alone. Hidden dialogs of the same name are passed over, and null
        // means that none is open.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->objectName() == name) {
                return dialog;
            }
            for (QDialog* dialog : top->findChildren<QDialog*>(name)) {
                if (dialog->isVisible()) return dialog;
            }
        }
        return nullptr;
    }
    // Rejects visible dialogs that have a parent widget; a dialog without one is not reached by
    // the search through children.
    static void closeDialogs() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QDialog* dialog : top->findChildren<QDialog*>()) {
                if (dialog->isVisible()) dialog->reject();
            }
        }
        settle();
        // Objects marked with deleteLater are not reliably gone after ordinary event processing,
        // so their deletion is forced here. Pointers to closed dialogs may dangle from this point
        // on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QLineEdit* field(QDialog* dialog, const char* name) { return dialog->findChild<QLineEdit*>(QLatin1String(name)); }
    // Relies on the naming rule that the error label is called like its field with Error added,
    // for example warehouseQuantityError. Hidden or missing labels both give an empty string.
    static QString errorOf(QDialog* dialog, const char* name) {
        auto* label = dialog->findChild<QLabel*>(QLatin1String(name) + QStringLiteral("Error"));
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }
    // Replaces the whole content of the field; an empty text therefore just clears it.
    static void type(QDialog* dialog, const char* name, const QString& text) {
        QLineEdit* edit = field(dialog, name);
        edit->clear();
        // The test library types ASCII keys only; other letters go in as a paste would.
        bool isAscii = true;
        // One letter beyond ASCII sends the whole text by insert: abc is typed key by key, while
        // ışık goes in at once.
        for (QChar ch : text) isAscii = isAscii && ch.unicode() < 0x80;
        if (isAscii && !text.isEmpty()) QTest::keyClicks(edit, text);
        if (!isAscii) edit->insert(text);
    }
    // Enter in the dialog, as the keyboard confirms.
    static void confirm(QDialog* dialog) {
        // The key goes to the field that has the focus, as it would for a user, and to the dialog
        // itself if there is none.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Return);
        settle();
    }

    // The notices posted since the last call, text and colour, oldest first; the queue is
    // emptied.
    static std::vector<std::pair<QString, QColor>> takeNotices() {
        AppNotificationHost& host = AppNotificationHost::instance();
        std::vector<std::pair<QString, QColor>> out;
        const auto add = [&](const AppNotice& notice) { out.emplace_back(notice.text, notice.backgroundColor.value_or(QColor())); };
        // The notice on display is older than the waiting ones, so it is taken first. Everything
        // is copied before the dismissals below empty the queue.
        if (host.state().current) add(*host.state().current);
        for (const AppNotice& notice : host.state().waiting) add(notice);
        host.mount();
        while (host.state().current) host.dismiss();
        host.unmount();
        return out;
    }
    // Empties the queue like takeNotices, so a second call returns nothing new; keep the result if
    // several checks need it.
    static QStringList noticeTexts() {
        QStringList texts;
        for (const auto& [text, colour] : takeNotices()) texts << text;
        return texts;
    }
};

}  // namespace korvala::testing
