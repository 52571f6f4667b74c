/*
 * Two modal dialogs of the cart, one that edits a quantity and one that confirms emptying it. Both
 * hand their buttons to a PosDialogFooter as callbacks and close themselves before they call back
 * into the cart. The quantity dialog runs refresh() on every text change, which checks the text
 * and rebuilds the hint and the footer together, so the two cannot disagree.
 */
#include "presentation/widgets/sales/cart_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

CartQuantityDialog::CartQuantityDialog(const ProductEntity& product, std::int64_t current,
                                       std::function<void(std::int64_t)> onApply, QWidget* parent)
    : QDialog(parent), input_(product.quantity), current_(current), onApply_(std::move(onApply)) {
    setObjectName(QStringLiteral("cartQuantityDialog"));
    setWindowTitle(product.name);
    setModal(true);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(product.name, this);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    stock_ = new QLabel(input_.stockLine(), this);
    stock_->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    auto* label = new QLabel(QStringLiteral("Miktar"), this);
    field_ = new QLineEdit(QString::number(current), this);
    field_->setObjectName(QStringLiteral("cartQuantityField"));
    // This only suggests a keyboard to input methods and blocks no typed character; the check in
    // refresh() does the refusing.
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setMinimumHeight(44);
    label->setBuddy(field_);
    hint_ = new QLabel(this);
    // Starts empty; the first refresh() gives it its labels and callbacks.
    footer_ = new PosDialogFooter({}, this);
    column->addWidget(title);
    column->addWidget(stock_);
    column->addWidget(label);
    column->addWidget(field_);
    column->addWidget(hint_);
    column->addSpacing(6);
    column->addWidget(footer_);
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The initial text was set before the signal was connected, so the first check has to be
    // called by hand.
    refresh();
    // With the old quantity selected, the first key typed replaces it.
    field_->selectAll();
    field_->setFocus();
}

void CartQuantityDialog::refresh() {
    const std::optional<QString> error = input_.errorFor(field_->text());
    const PosColorPalette& colours = posColors(this);
    hint_->setText(error.value_or(input_.limitLine()));
    hint_->setVisible(!hint_->text().isEmpty());
    hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                             .arg((error ? colours.danger.text : colours.textSecondary).name()));
    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("İptal");
    config.onCancel = [this] { reject(); };
    config.confirmLabel = QStringLiteral("Güncelle");
    // With an error onConfirm stays empty, so the footer holds no callback that could apply the
    // text.
    if (!error) {
        config.onConfirm = [this] {
            // The value is read before accept(), whose accepted and finished signals run their
            // direct slots ahead of onApply_.
            const std::int64_t value = CartQuantityInput::valueFor(field_->text(), current_);
            accept();
            if (onApply_) onApply_(value);
        };
    }
    footer_->setConfig(std::move(config));
}

// The dialog keeps no copy of onClear: it is moved into the footer's callback.
ClearCartDialog::ClearCartDialog(std::function<void()> onClear, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("clearCartDialog"));
    setWindowTitle(QStringLiteral("Sepeti Temizle"));
    setModal(true);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Sepeti Temizle"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    auto* text = new QLabel(QStringLiteral("Sepetteki tüm ürünler kaldırılacak. Emin misiniz?"), this);
    text->setWordWrap(true);
    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("İptal");
    config.onCancel = [this] { reject(); };
    config.confirmLabel = QStringLiteral("Evet, Temizle");
    config.isDestructive = true;
    config.onConfirm = [this, clear = std::move(onClear)] {
        // The dialog is closed by the time the cart is cleared; an empty callback makes this a
        // plain close.
        accept();
        if (clear) clear();
    };
    footer_ = new PosDialogFooter(std::move(config), this);
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(6);
    column->addWidget(footer_);
}

}  // namespace korvala
