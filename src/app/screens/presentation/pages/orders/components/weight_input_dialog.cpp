#include "presentation/pages/orders/components/weight_input_dialog.h"

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "presentation/widgets/dialog_closed.h"

namespace korvala {

WeightInputDialog::WeightInputDialog(const ProductEntity& product, double currentQuantity, QWidget* parent)
    : QDialog(parent), price_(product.price), model_(currentQuantity) {
    setObjectName(QStringLiteral("weightInputDialog"));
    setWindowTitle(product.name);
    setMaximumWidth(maxWidth);
    const PosColorPalette& colors = posColors(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* scale = new QLabel(QStringLiteral("⚖"), this);
    scale->setStyleSheet(QStringLiteral("font-size: 22px; color: %1;").arg(PosFixedColors::brandGreen.name()));
    auto* titles = new QVBoxLayout;
    auto* name = new QLabel(product.name, this);
    name->setObjectName(QStringLiteral("weightProductName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* perKilogram = new QLabel(NumberFormatting::toTurkishCurrency(product.price) + QStringLiteral(" / kg"), this);
    perKilogram->setProperty("posRole", QStringLiteral("secondaryText"));
    titles->addWidget(name);
    titles->addWidget(perKilogram);
    header->addWidget(scale, 0, Qt::AlignTop);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* chipGrid = new QGridLayout;
    chipGrid->setSpacing(8);
    const auto& presets = WeightInputModel::chips();
    for (std::size_t index = 0; index < presets.size(); ++index) {
        auto* chip = new QPushButton(presets[index].label, this);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setMinimumHeight(34);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 8px; }"
                                           "QPushButton:checked { background: %2; color: white; border-color: %2; "
                                           "font-weight: bold; }")
                                .arg(colors.border.name(), PosFixedColors::brandGreen.name()));
        connect(chip, &QPushButton::clicked, this, [this, index] {
            model_.chooseChip(index);
            field_->setText(model_.fieldText());
            render();
        });
        chipGrid->addWidget(chip, int(index / 3), int(index % 3));
        chips_.push_back(chip);
    }
    column->addLayout(chipGrid);

    auto* fieldLabel = new QLabel(QStringLiteral("Miktar (Kilogram)"), this);
    fieldLabel->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(fieldLabel);
    auto* fieldRow = new QHBoxLayout;
    field_ = new QLineEdit(model_.fieldText(), this);
    field_->setObjectName(QStringLiteral("weightField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setMinimumHeight(40);
    field_->setStyleSheet(QStringLiteral("QLineEdit { font-size: 20px; font-weight: bold; }"));
    fieldLabel->setBuddy(field_);
    auto* suffix = new QLabel(QStringLiteral("kg"), this);
    fieldRow->addWidget(field_, 1);
    fieldRow->addWidget(suffix);
    column->addLayout(fieldRow);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.type(typed);
        if (field_->text() != model_.fieldText()) {
            const int cursor = std::min(field_->cursorPosition(), int(model_.fieldText().size()));
            field_->setText(model_.fieldText());
            field_->setCursorPosition(cursor);
        }
        render();
    });

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Kalem Tutarı:"), this), 1);
    lineTotal_ = new QLabel(this);
    lineTotal_->setObjectName(QStringLiteral("weightLineTotal"));
    lineTotal_->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(PosFixedColors::brandGreen.name()));
    totalRow->addWidget(lineTotal_);
    column->addLayout(totalRow);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setAutoDefault(false);
    add_ = new QPushButton(QStringLiteral("✓ Sepete Ekle"), this);
    add_->setObjectName(QStringLiteral("weightAddButton"));
    add_->setDefault(true);
    add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: none; "
                                       "border-radius: 8px; padding: 8px 16px; } QPushButton:disabled { background: %2; }")
                            .arg(PosFixedColors::brandGreen.name(), colors.border.name()));
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(add_, 1);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this] {
        if (model_.canAdd()) accept();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (model_.canAdd()) accept();
    });
    field_->selectAll();
    render();
}

void WeightInputDialog::render() {
    for (std::size_t index = 0; index < chips_.size(); ++index) chips_[index]->setChecked(model_.isChipSelected(index));
    lineTotal_->setText(NumberFormatting::toTurkishCurrency(model_.lineTotal(price_)));
    add_->setEnabled(model_.canAdd());
}

QCoro::Task<std::optional<double>> WeightInputPrompt::askWeight(ProductEntity entry, double currentQuantity) {
    auto* dialog = new WeightInputDialog(entry, currentQuantity, parent_ ? parent_->window() : nullptr);
    open_ = dialog;
    const QPointer<WeightInputDialog> held(dialog);
    dialog->open();
    const QPointer<QDialog> shown(dialog);
    DialogClosed closed{shown};
    co_await closed;
    if (!held) co_return std::nullopt;
    const std::optional<double> answer =
        held->result() == QDialog::Accepted ? std::optional<double>(held->model().kilograms()) : std::nullopt;
    held->deleteLater();
    co_return answer;
}

}  // namespace korvala
