/*
 * Lets the user dispatch from, transfer between, edit, delete and add warehouses through dialogs
 * behind a permission gate, and gives the screens a menu button and a route push. A public show
 * call goes through gated(), whose granted callback runs the matching opener and hands back its
 * dialog. Form openers call makeForm(), add fields, then addFooter() and open(). On confirm the
 * fields are checked and submit() writes and closes; deletion closes first and writes afterwards.
 * Dialogs open without blocking and delete themselves on close, so handlers keep copies and
 * QPointers, while the container is held by reference and must outlive them.
 */
#include "presentation/widgets/hazelnut/warehouse_dialogs.h"

#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "config/router.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/warehouse_screens_model.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/hazelnut_providers.h"

namespace korvala {

namespace {

using namespace warehouse_screens;

// Takes no widget, so an outcome can still be told once the dialog that caused it has closed.
void notify(const QString& text, const QColor& colour) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = colour;
    AppNotificationHost::show(std::move(notice));
}

void notifyFailure(const std::exception& error) { notify(QStringLiteral("Hata: ") + userMessageOf(error), kErrorColour); }

// Runs `open` once the flow's right (and, for delete, the administrator's) was granted.
void gated(QWidget* context, ProviderContainer& container, WarehouseFlow flow, const std::function<void()>& open) {
    const WarehouseGate gate = gateOf(flow);
    requirePermissionAccess(
        context, container,
        [&](const QString&, const QString&) {
            // A flow without an administrator label opens on the permission alone. With a label
            // the second check starts inside the first one's grant, so both have to pass, the
            // permission first.
            if (!gate.adminLabel) {
                open();
                return;
            }
            requireAdminAccess(context, container, [&](const QString&, const QString&) { open(); }, *gate.adminLabel);
        },
        gate.permission, gate.label);
}

// Leaves 80 pixels of the window free in total, but never goes under 240 or over maxWidth. With
// maxWidth 440, a window 400 wide gives 320, one 300 wide gives 240 instead of 220, and one 1280
// wide gives 440. Without a context 1280 is assumed. std::clamp needs maxWidth to be at least 240.
int dialogWidth(QWidget* context, int maxWidth) {
    const int available = context && context->window() ? context->window()->width() : 1280;
    return std::clamp(available - 80, 240, maxWidth);
}

QDialog* makeDialog(QWidget* context, const QString& name, const QString& title, int maxWidth) {
    // The parent is the top-level window rather than the calling widget, so the dialog does not go
    // away with a list row or card that is rebuilt while it is open.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(name);
    // The dialog frees itself once closed, so code that runs later must hold it through a QPointer
    // and test that first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setProperty("posRole", QStringLiteral("sheet"));
    dialog->setFixedWidth(dialogWidth(context, maxWidth));
    return dialog;
}

QLabel* titleLabel(const QString& mark, const QColor& colour, const QString& title, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("warehouseDialogTitle"));
    label->setProperty("posRole", QStringLiteral("sectionTitle"));
    // Rich text is needed for the coloured mark, hence the escaping of mark and title: a title
    // with "<" in it would otherwise be read as markup. The three values go in by one arg() call,
    // so a "%1" inside a title is not replaced in turn.
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style='color:%1'>%2</span>&nbsp; %3")
                       .arg(colour.name(), mark.toHtmlEscaped(), title.toHtmlEscaped()));
    return label;
}

// A form dialog: its fields above the two footer buttons, the way out held by the guard once
// something was typed.
struct Form {
    // Plain pointers into one widget tree that the dialog owns. The struct itself is a building
    // aid and is gone when the opener returns. footer stays null until addFooter() has run.
    QDialog* dialog = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    PosFormGuard* guard = nullptr;
    PosDialogFooter* footer = nullptr;
};

// Nests the form as dialog, guard, content and column, so that the guard stands between the fields
// and the way out. The heading arrives without a parent, since the content widget it belongs to is
// created here.
Form makeForm(QWidget* context, const QString& name, const QString& title, QLabel* heading, int maxWidth) {
    Form form;
    form.dialog = makeDialog(context, name, title, maxWidth);
    form.content = new QWidget;
    form.column = new QVBoxLayout(form.content);
    form.column->setContentsMargins(24, 22, 24, 20);
    form.column->setSpacing(8);
    heading->setParent(form.content);
    form.column->addWidget(heading);
    form.guard = new PosFormGuard(form.content, form.dialog);
    auto* outer = new QVBoxLayout(form.dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form.guard);
    return form;
}

// An empty name leaves the label without an object name.
QLabel* addText(Form& form, const QString& text, const QString& name = {}) {
    auto* label = new QLabel(text, form.content);
    label->setWordWrap(true);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    if (!name.isEmpty()) label->setObjectName(name);
    form.column->addWidget(label);
    return label;
}

// The openers fill this by position and every member is a QString, so a changed member order would
// still compile and put the texts in the wrong places. Empty suffix and help texts create no
// label.
struct FieldShape {
    QString name;
    QString label;
    QString hint;
    QString suffix;
    QString help;
    QString text;
};

// A labelled line with its refusal under it, hidden until the form is checked.
struct Field {
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;

    // Called with the result of each check, including an empty one: that clears and hides the
    // refusal left by an earlier attempt.
    void show(const std::optional<QString>& refusal) const {
        error->setText(refusal.value_or(QString()));
        error->setVisible(refusal.has_value());
    }
};

// Stacks the label, the input with its suffix, the help line and the refusal line in the form's
// column. The help and refusal labels take the field's name plus "Help" or "Error", so
// warehouseQuantity gets warehouseQuantityError. The returned Field points to widgets owned by the
// form's content.
Field addField(Form& form, const FieldShape& shape) {
    auto* label = new QLabel(shape.label, form.content);
    form.column->addWidget(label);
    auto* row = new QHBoxLayout;
    Field field;
    field.edit = new QLineEdit(shape.text, form.content);
    field.edit->setObjectName(shape.name);
    field.edit->setPlaceholderText(shape.hint);
    label->setBuddy(field.edit);
    row->addWidget(field.edit, 1);
    if (!shape.suffix.isEmpty()) {
        auto* suffix = new QLabel(shape.suffix, form.content);
        suffix->setProperty("posRole", QStringLiteral("secondaryText"));
        row->addWidget(suffix);
    }
    form.column->addLayout(row);
    if (!shape.help.isEmpty()) {
        auto* help = new QLabel(shape.help, form.content);
        help->setObjectName(shape.name + QStringLiteral("Help"));
        help->setProperty("posRole", QStringLiteral("secondaryText"));
        form.column->addWidget(help);
    }
    field.error = new QLabel(form.content);
    field.error->setObjectName(shape.name + QStringLiteral("Error"));
    field.error->setWordWrap(true);
    field.error->setStyleSheet(QStringLiteral("color: %1;").arg(kErrorColour.name()));
    field.error->hide();
    form.column->addWidget(field.error);
    PosFormGuard* guard = form.guard;
    // textEdited fires for the user's typing and not for setText(), and the initial text is set in
    // the constructor before this connection, so a prefilled form starts without being marked
    // dirty.
    QObject::connect(field.edit, &QLineEdit::textEdited, guard, [guard] { guard->setDirty(true); });
    return field;
}

QComboBox* addChoice(Form& form, const QString& name, const QString& label) {
    auto* caption = new QLabel(label, form.content);
    form.column->addWidget(caption);
    auto* box = new QComboBox(form.content);
    box->setObjectName(name);
    caption->setBuddy(box);
    form.column->addWidget(box);
    return box;
}

// Appends to the end of the column, so it comes after the last field. It also ties the two ways
// out together: cancel asks the guard, and the dialog is rejected when the guard reports
// leaveConfirmed.
void addFooter(Form& form, const QString& confirm, bool isDestructive, std::function<void()> onConfirm) {
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    buttons.confirmLabel = confirm;
    buttons.isDestructive = isDestructive;
    // A QPointer, because the handler is stored in the footer's configuration and must not count
    // on the guard still being there.
    const QPointer<PosFormGuard> guard(form.guard);
    // Through the guard: typed input is asked about first.
    buttons.onCancel = [guard] {
        if (guard) guard->requestBack();
    };
    buttons.onConfirm = std::move(onConfirm);
    form.column->addSpacing(6);
    form.footer = new PosDialogFooter(buttons, form.content);
    form.column->addWidget(form.footer);
    QObject::connect(form.guard, &PosFormGuard::leaveConfirmed, form.dialog, &QDialog::reject);
}

// QDialog::open() returns at once instead of waiting for an answer. The opener's locals are
// therefore gone by the time a button is pressed, which is why the confirm handlers capture
// copies. Focus is set after opening, on the field or button the user needs first.
QDialog* open(QDialog* dialog, QWidget* focus = nullptr) {
    dialog->open();
    if (focus) focus->setFocus();
    return dialog;
}

// Stands in for a form when a flow is blocked. It has one button, which is both the default and
// the focused one, so Enter closes it.
QDialog* openInfo(QWidget* context, const WarehouseInfoDialog& info) {
    QDialog* dialog = makeDialog(context, QStringLiteral("warehouseInfoDialog"), info.title, 440);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    auto* title = titleLabel(QStringLiteral("⚠"), QColor(0xE8, 0xBD, 0x3F), info.title, dialog);
    column->addWidget(title);
    auto* text = new QLabel(info.text, dialog);
    text->setObjectName(QStringLiteral("warehouseInfoText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button = new QPushButton(info.button, dialog);
    button->setObjectName(QStringLiteral("warehouseInfoButton"));
    button->setDefault(true);
    button->setMinimumHeight(44);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(button);
    return open(dialog, button);
}

// The form's busy stretch: the footer disabled with its spinner while the store writes. A
// refusal reopens it; success closes the dialog.
template <class Write>
void submit(const QPointer<QDialog>& dialog, const QPointer<PosDialogFooter>& footer, Write&& write,
            const std::function<QString()>& done) {
    // Gives up when the dialog or footer is gone, and ignores a second confirm while the first
    // write is still running, so one form does not store its entry twice.
    if (!dialog || !footer || footer->config().isBusy) return;
    footer->setBusy(true);
    try {
        write();
    } catch (const std::exception& error) {
        // Both pointers are tested again, since the write may have outlasted the dialog. The form
        // stays open with its input kept, so the user can correct it and confirm again.
        if (dialog && footer) {
            footer->setBusy(false);
            notifyFailure(error);
        }
        return;
    }
    // The text is asked for after the write, and before accept() starts the dialog's closing and
    // with it the end of the widgets the handler belongs to.
    const QString text = done();
    dialog->accept();
    notify(text, kSuccessColour);
}

// Router and location come by value, so they live in the coroutine's frame. References could
// dangle once the caller has returned while the push is still suspended.
QCoro::Task<> pushOn(std::shared_ptr<Router> router, QString location) { co_await router->push(std::move(location)); }

// Read from the container at the moment of use; the dialogs do not hold on to a controller between
// opening and confirming.
std::shared_ptr<HazelnutController> controllerOf(ProviderContainer& container) {
    return container.read(hazelnutControllerProvider);
}

// Takes goods out of one warehouse. The stock, the id and the texts come from the entity as it was
// when the dialog opened, and the typed quantity is checked against that stock figure before the
// controller is called.
QDialog* openDispatch(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse) {
    Form form = makeForm(context, QStringLiteral("warehouseDispatchDialog"), QStringLiteral("Depodan Mal Çıkışı"),
                         titleLabel(QStringLiteral("↑"), kErrorColour, QStringLiteral("Depodan Mal Çıkışı"), nullptr), 440);
    addText(form,
            QStringLiteral("%1 deposundan mal çıkışı yapılır.\nMevcut Stok: %2").arg(warehouse.name, kgText(warehouse.currentStockKg)),
            QStringLiteral("warehouseDialogText"));
    QComboBox* kind = addChoice(form, QStringLiteral("warehouseDispatchType"), QStringLiteral("Çıkış Nedeni / Türü"));
    // The second argument is the code handed to the controller; the first is merely what the user
    // reads. Labels can be reworded freely, but the codes are stored as item data and passed on
    // unchanged.
    kind->addItem(QStringLiteral("Fabrika Satışı / Sevk"), QStringLiteral("SALE_OUT"));
    kind->addItem(QStringLiteral("İade / Diğer Çıkış"), QStringLiteral("RETURN_OUT"));
    const Field quantity = addField(form, {QStringLiteral("warehouseQuantity"), QStringLiteral("Çıkış Miktarı (Kg)"), {},
                                           QStringLiteral("kg"), {}, {}});
    const Field note = addField(form, {QStringLiteral("warehouseDescription"), QStringLiteral("Açıklama / Sevk No / İrsaliye"),
                                       {}, {}, {}, {}});
    const QPointer<QDialog> held(form.dialog);
    // The confirm handler has to exist before the footer that carries it, yet it needs that footer
    // for the busy state. It therefore captures this shared, still empty holder, which is filled
    // right after addFooter() has returned. The QPointer inside turns null if the footer is
    // destroyed.
    auto footer = std::make_shared<QPointer<PosDialogFooter>>();
    const double stock = warehouse.currentStockKg;
    const QString id = warehouse.id;
    addFooter(form, QStringLiteral("Çıkışı Onayla"), true, [&container, held, footer, quantity, note, kind, stock, id] {
        // The check supplies the message and readQuantity() the number. Both must succeed before
        // anything is written, so *kg further down is not read without a value.
        const std::optional<QString> refusal = dispatchQuantityError(quantity.edit->text(), stock);
        quantity.show(refusal);
        const std::optional<double> kg = readQuantity(quantity.edit->text());
        if (refusal || !kg) return;
        const QString code = kind->currentData().toString();
        // The note is optional and goes to the controller as an optional string.
        const std::optional<QString> description = trimmedOrNone(note.edit->text());
        submit(
            held, *footer, [&] { controllerOf(container)->dispatchFromWarehouse(description, code, id, *kg); },
            [&] { return kgText(*kg) + QStringLiteral(" fındık çıkışı başarıyla yapıldı."); });
    });
    *footer = form.footer;
    return open(form.dialog, quantity.edit);
}

// Moves goods to another warehouse. The list of warehouses is read before any widget is made: if
// the read fails, the cause is logged and null is returned with no dialog. If transferBlock()
// finds a reason against the transfer, an info dialog opens in place of the form.
QDialog* openTransfer(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse) {
    std::vector<WarehouseEntity> warehouses;
    try {
        warehouses = controllerOf(container)->getWarehouses();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[WarehouseDialogs] Depolar okunamadı:" << error.what();
        return nullptr;
    }
    const std::vector<WarehouseEntity> targets = transferTargets(warehouses, warehouse.id);
    if (const std::optional<WarehouseInfoDialog> block = transferBlock(warehouse, targets)) return openInfo(context, *block);

    Form form = makeForm(context, QStringLiteral("warehouseTransferDialog"), QStringLiteral("Depolar Arası Transfer"),
                         titleLabel(QStringLiteral("⇄"), QColor(0x25, 0x63, 0xEB), QStringLiteral("Depolar Arası Transfer"),
                                    nullptr),
                         460);
    auto* box = new QFrame(form.content);
    box->setObjectName(QStringLiteral("warehouseTransferBox"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(box);
    auto* sourceLine = new QLabel(box);
    sourceLine->setTextFormat(Qt::RichText);
    // The warehouse name is user text inside rich text and must be escaped. The choice box further
    // down shows plain text and takes the name as it is.
    sourceLine->setText(QStringLiteral("<span style='color:#DC2626'>↑</span> Kaynak Depo: <b>%1</b> (%2)")
                            .arg(warehouse.name.toHtmlEscaped(), kgText(warehouse.currentStockKg)));
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    auto* targetLine = new QLabel(box);
    targetLine->setObjectName(QStringLiteral("warehouseTransferTargetLine"));
    targetLine->setTextFormat(Qt::RichText);
    lines->addWidget(sourceLine);
    lines->addWidget(divider);
    lines->addWidget(targetLine);
    form.column->addWidget(box);
    QComboBox* target = addChoice(form, QStringLiteral("warehouseTransferTarget"), QStringLiteral("Hedef Depo / Silo Seçin *"));
    // The items are added in the order of targets, and the confirm handler uses the row number to
    // look into that vector. Sorting or filtering the box alone would send the goods to the wrong
    // warehouse.
    for (const WarehouseEntity& each : targets) {
        target->addItem(QStringLiteral("%1 (Stok: %2)").arg(each.name, kgText(each.currentStockKg)), each.id);
    }
    // Captures its own copy of targets, because it runs whenever the choice changes, after this
    // function has returned. A combo box reports -1 when nothing is selected, which the range test
    // turns away together with an empty list.
    const auto showTarget = [targetLine, targets](int index) {
        if (index < 0 || index >= static_cast<int>(targets.size())) return;
        const WarehouseEntity& chosen = targets[static_cast<std::size_t>(index)];
        targetLine->setText(QStringLiteral("<span style='color:#11875D'>↓</span> Hedef Depo: <b>%1</b> (%2)")
                                .arg(chosen.name.toHtmlEscaped(), kgText(chosen.currentStockKg)));
    };
    // Adding the first item already made it current, before the connection below existed, so the
    // line for row 0 has to be filled by hand.
    showTarget(0);
    QObject::connect(target, &QComboBox::currentIndexChanged, targetLine, showTarget);
    const Field quantity =
        addField(form, {QStringLiteral("warehouseQuantity"), QStringLiteral("Transfer Edilecek Miktar (Kg) *"),
                        QStringLiteral("Örn: 5000"), QStringLiteral("kg"),
                        QStringLiteral("Maksimum transfer edilebilir: ") + kgText(warehouse.currentStockKg), {}});
    const Field note = addField(form, {QStringLiteral("warehouseDescription"),
                                       QStringLiteral("Açıklama / Sevk Notu (İsteğe bağlı)"),
                                       QStringLiteral("Örn: Silo aktarımı, kurutma sonrası transfer"), {}, {}, {}});
    const QPointer<QDialog> held(form.dialog);
    auto footer = std::make_shared<QPointer<PosDialogFooter>>();
    const double stock = warehouse.currentStockKg;
    const QString id = warehouse.id;
    addFooter(form, QStringLiteral("Transferi Gerçekleştir"), false,
              [&container, held, footer, quantity, note, target, targets, stock, id] {
                  const std::optional<QString> refusal = transferQuantityError(quantity.edit->text(), stock);
                  quantity.show(refusal);
                  const std::optional<double> kg = readQuantity(quantity.edit->text());
                  const int index = target->currentIndex();
                  // Stops on a refused or unreadable quantity, or with no target selected. With
                  // the second row selected, index is 1 and the goods go to targets[1].
                  if (refusal || !kg || index < 0) return;
                  const WarehouseEntity chosen = targets[static_cast<std::size_t>(index)];
                  const std::optional<QString> description = trimmedOrNone(note.edit->text());
                  submit(
                      held, *footer,
                      [&] { controllerOf(container)->transferBetweenWarehouses(description, id, chosen.id, *kg); },
                      [&] {
                          return QStringLiteral("%1 fındık %2 deposuna başarıyla transfer edildi.").arg(kgText(*kg), chosen.name);
                      });
              });
    *footer = form.footer;
    return open(form.dialog, quantity.edit);
}

// A clock given in the options wins; otherwise the system clock is used. The result refers to the
// clock itself and not to the options, so it stays valid after the options copy is gone.
const Clock& clockOf(const WarehouseDialogOptions& options) {
    return options.clock ? *options.clock : SystemClock::instance();
}

// Edits name, location and capacity in a form filled from the given entity. Stock and average
// yield are shown as text and cannot be typed over.
QDialog* openEdit(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse,
                  WarehouseDialogOptions options) {
    Form form = makeForm(context, QStringLiteral("warehouseEditDialog"), QStringLiteral("Depo Bilgilerini Düzenle"),
                         titleLabel(QStringLiteral("✎"), kSuccessColour, QStringLiteral("Depo Bilgilerini Düzenle"), nullptr),
                         440);
    addText(form,
            QStringLiteral("Mevcut Stok: %1 • Ort. Randıman: %2")
                .arg(kgText(warehouse.currentStockKg), yieldText(warehouse.averageRendiment)),
            QStringLiteral("warehouseDialogText"));
    const Field name = addField(form, {QStringLiteral("warehouseName"), QStringLiteral("Depo / Silo Adı *"),
                                       QStringLiteral("Örn: Silo 1, Çarşamba Depo"), {}, {}, warehouse.name});
    const Field location = addField(form, {QStringLiteral("warehouseLocation"), QStringLiteral("Konum / Adres"),
                                           QStringLiteral("Örn: Sanayi Mah. Fındıkçılar Sitesi No: 4"), {}, {},
                                           warehouse.location.value_or(QString())});
    const Field capacity = addField(form, {QStringLiteral("warehouseCapacity"), QStringLiteral("Maksimum Kapasite (Kg)"),
                                           QStringLiteral("Boş bırakılırsa sınırsız kabul edilir"), QStringLiteral("kg"), {},
                                           capacityPrefill(warehouse.capacityKg)});
    const QPointer<QDialog> held(form.dialog);
    auto footer = std::make_shared<QPointer<PosDialogFooter>>();
    // Kept as a pointer for the confirm handler, so the time is taken at saving and not at
    // opening. A clock passed in must live as long as the dialog.
    const Clock* clock = &clockOf(options);
    addFooter(form, QStringLiteral("Değişiklikleri Kaydet"), false,
              [&container, held, footer, name, location, capacity, warehouse, clock] {
                  // Both checks run and both results are shown before the handler returns, so the
                  // user sees a bad name and a bad capacity in one go. The capacity check also
                  // receives the current stock.
                  const std::optional<QString> nameRefusal = nameError(name.edit->text());
                  const std::optional<QString> capacityRefusal =
                      capacityError(capacity.edit->text(), warehouse.currentStockKg);
                  name.show(nameRefusal);
                  capacity.show(capacityRefusal);
                  if (nameRefusal || capacityRefusal) return;
                  // Not const, because the write step below replaces the active flag just before
                  // saving. The remaining values start from the entity the dialog was opened with.
                  WarehouseEntity edited = editedWarehouse(warehouse, name.edit->text(), location.edit->text(),
                                                           capacity.edit->text(), clock->now());
                  submit(
                      held, *footer,
                      [&] {
                          // The form does not edit the active flag: a warehouse archived since
                          // it was opened stays archived.
                          if (const std::optional<WarehouseEntity> stored =
                                  container.read(hazelnutRepositoryProvider)->getWarehouseById(edited.id)) {
                              // When the repository finds no warehouse with this id, the flag from
                              // the opened entity is kept.
                              edited.isActive = stored->isActive;
                          }
                          controllerOf(container)->saveWarehouse(edited);
                      },
                      [&] { return edited.name + QStringLiteral(" deposu başarıyla güncellendi."); });
              });
    *footer = form.footer;
    return open(form.dialog, name.edit);
}

// Reads the escrows held in the warehouse first, since deleteBlock() decides on them together with
// the warehouse. A failed read is logged and returns null, so the question is not asked without
// that knowledge; a block opens the info dialog.
QDialog* openDelete(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse,
                    std::function<void()> onDeleted) {
    std::vector<CustomerHazelnutEscrowEntity> escrows;
    try {
        escrows = container.read(hazelnutRepositoryProvider)->getWarehouseEscrows(warehouse.id);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[WarehouseDialogs] Emanetler okunamadı:" << error.what();
        return nullptr;
    }
    if (const std::optional<WarehouseInfoDialog> block = deleteBlock(warehouse, escrows)) return openInfo(context, *block);

    QDialog* dialog = makeDialog(context, QStringLiteral("warehouseDeleteDialog"), QStringLiteral("Depoyu Sil / Arşive Al"), 440);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(12);
    column->addWidget(titleLabel(QStringLiteral("✕"), kErrorColour, QStringLiteral("Depoyu Sil / Arşive Al"), dialog));
    auto* text = new QLabel(QStringLiteral("%1 deposunu silmek istediğinize emin misiniz?\n\nDepo pasife alınacak ve "
                                           "listelerden kaldırılacaktır. Geçmiş hareket kayıtları denetim ve muhasebe "
                                           "için korunacaktır.")
                                .arg(warehouse.name),
                            dialog);
    text->setObjectName(QStringLiteral("warehouseDialogText"));
    text->setWordWrap(true);
    column->addWidget(text);
    const QPointer<QDialog> held(dialog);
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    buttons.confirmLabel = QStringLiteral("Evet, Depoyu Sil");
    buttons.isDestructive = true;
    // There is no typed input to lose here, so cancel rejects the dialog directly without a form
    // guard.
    buttons.onCancel = [held] {
        if (held) held->reject();
    };
    const QString id = warehouse.id;
    const QString name = warehouse.name;
    buttons.onConfirm = [&container, held, id, name, onDeleted = std::move(onDeleted)] {
        if (!held) return;
        // Unlike submit(), this closes the dialog before the write. A failure can then only be
        // shown as a notice, and the user has to start the deletion again.
        held->accept();
        try {
            controllerOf(container)->deleteWarehouse(id);
        } catch (const std::exception& error) {
            notifyFailure(error);
            return;
        }
        notify(name + QStringLiteral(" deposu başarıyla silindi."), kSuccessColour);
        // Reached after a successful deletion only, so a caller that leaves its screen here does
        // not do so on an error.
        if (onDeleted) onDeleted();
    };
    auto* footer = new PosDialogFooter(buttons, dialog);
    column->addWidget(footer);
    // Enter answers the question that was asked: the red button.
    return open(dialog, footer->confirmButton());
}

// Creates a warehouse from three empty fields. It follows the edit form but has no stored entity
// to start from or to compare with.
QDialog* openAdd(QWidget* context, ProviderContainer& container, WarehouseDialogOptions options) {
    Form form = makeForm(context, QStringLiteral("warehouseAddDialog"), QStringLiteral("Yeni Depo / Silo Ekle"),
                         titleLabel(QStringLiteral("+"), kSuccessColour, QStringLiteral("Yeni Depo / Silo Ekle"), nullptr), 420);
    const Field name = addField(form, {QStringLiteral("warehouseName"), QStringLiteral("Depo Adı *"),
                                       QStringLiteral("Örn: Silo 2, Çarşamba Depo"), {}, {}, {}});
    const Field location = addField(form, {QStringLiteral("warehouseLocation"), QStringLiteral("Konum / Adres"),
                                           QStringLiteral("Örn: Sanayi Mah. No: 12"), {}, {}, {}});
    const Field capacity = addField(form, {QStringLiteral("warehouseCapacity"), QStringLiteral("Kapasite (Kg)"),
                                           QStringLiteral("Örn: 50000"), QStringLiteral("kg"), {}, {}});
    const QPointer<QDialog> held(form.dialog);
    auto footer = std::make_shared<QPointer<PosDialogFooter>>();
    const Clock* clock = &clockOf(options);
    UuidSource* uuids = options.uuids;
    addFooter(form, QStringLiteral("Kaydet"), false, [&container, held, footer, name, location, capacity, clock, uuids] {
        const std::optional<QString> nameRefusal = nameError(name.edit->text());
        // Called without a stock figure, as a new warehouse has no stock that the capacity would
        // have to hold.
        const std::optional<QString> capacityRefusal = capacityError(capacity.edit->text());
        name.show(nameRefusal);
        capacity.show(capacityRefusal);
        if (nameRefusal || capacityRefusal) return;
        // The id is made once the input has passed, from the given source if there is one. A
        // confirm repeated after a failed write runs this line again and so takes a new id.
        const QString id = uuids ? uuids->next() : uuidV4();
        const WarehouseEntity added =
            newWarehouse(id, name.edit->text(), location.edit->text(), capacity.edit->text(), clock->now());
        submit(
            held, *footer, [&] { controllerOf(container)->saveWarehouse(added); },
            [&] { return added.name + QStringLiteral(" deposu başarıyla eklendi."); });
    });
    *footer = form.footer;
    return open(form.dialog, name.edit);
}

}  // namespace

// Returns null when the gate did not grant access. The callback writes to a local variable by
// reference, so the dialog is returned only if the grant comes before gated() returns. The other
// show functions work the same way.
QDialog* WarehouseDialogs::showDispatchDialog(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse) {
    QDialog* opened = nullptr;
    gated(context, container, WarehouseFlow::dispatch, [&] { opened = openDispatch(context, container, warehouse); });
    return opened;
}

// Null can also mean that the warehouses could not be read, and the returned dialog may be the
// info dialog instead of the transfer form.
QDialog* WarehouseDialogs::showTransferDialog(QWidget* context, ProviderContainer& container, const WarehouseEntity& warehouse) {
    QDialog* opened = nullptr;
    gated(context, container, WarehouseFlow::transfer, [&] { opened = openTransfer(context, container, warehouse); });
    return opened;
}

QDialog* WarehouseDialogs::showEditWarehouseDialog(QWidget* context, ProviderContainer& container,
                                                   const WarehouseEntity& warehouse, WarehouseDialogOptions options) {
    QDialog* opened = nullptr;
    gated(context, container, WarehouseFlow::edit, [&] { opened = openEdit(context, container, warehouse, options); });
    return opened;
}

// onDeleted is moved on when the gate opens, so the granted callback must run no more than once. A
// caller gets the info dialog back when deletion is blocked; onDeleted is then not called.
QDialog* WarehouseDialogs::showDeleteWarehouseDialog(QWidget* context, ProviderContainer& container,
                                                     const WarehouseEntity& warehouse, std::function<void()> onDeleted) {
    QDialog* opened = nullptr;
    gated(context, container, WarehouseFlow::remove,
          [&] { opened = openDelete(context, container, warehouse, std::move(onDeleted)); });
    return opened;
}

QDialog* WarehouseDialogs::showAddWarehouseDialog(QWidget* context, ProviderContainer& container,
                                                  WarehouseDialogOptions options) {
    QDialog* opened = nullptr;
    gated(context, container, WarehouseFlow::add, [&] { opened = openAdd(context, container, options); });
    return opened;
}

// Builds a button whose menu opens on press. Entries are pairs of label and value: the label is
// shown, the value goes to chosen. chosen must not be empty, as it is called without a test.
QToolButton* makeWarehouseMenuButton(QWidget* parent, const QString& name, const QString& toolTip,
                                     const std::vector<std::pair<QString, QString>>& entries,
                                     std::function<void(const QString& value)> chosen) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("⋮"));
    button->setToolTip(toolTip);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(button);
    for (const auto& [label, value] : entries) {
        // An entry with an empty label becomes a separator and its value is ignored.
        if (label.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(label);
        action->setData(value);
        // The handler outlives the loop, so it takes its own copy of chosen and of the value.
        QObject::connect(action, &QAction::triggered, button, [chosen, value = value] { chosen(value); });
    }
    // The last entry is painted red whatever it is, so the order of the entries decides which one
    // stands out as the destructive one.
    menu->setStyleSheet(QStringLiteral("QMenu::item:last { color: #DC2626; }"));
    button->setMenu(menu);
    return button;
}

// Starts the push without waiting for it. Without a router in the container, nothing happens.
void pushWarehouseRoute(QObject* anchor, ProviderContainer& container, const QString& location) {
    if (const std::shared_ptr<Router> router = container.read(routerProvider)) {
        GuardedTaskRunner::start(anchor, pushOn(router, location), QStringLiteral("[WarehouseScreens] push"));
    }
}

}  // namespace korvala
