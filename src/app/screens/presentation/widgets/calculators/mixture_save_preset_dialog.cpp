/*
 * Builds a one-column dialog whose footer callbacks drive the QDialog result. It stores no recipe
 * itself; the caller reads name() after acceptance.
 */
#include "presentation/widgets/calculators/mixture_save_preset_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

MixtureSavePresetDialog::MixtureSavePresetDialog(QWidget* parent) : QDialog(parent), name_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("mixtureSavePresetDialog"));
    setProperty("posRole", QStringLiteral("sheet"));
    setWindowTitle(QStringLiteral("Özel Reçete Kaydet"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Özel Reçete Kaydet"), this);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    auto* text = new QLabel(QStringLiteral("Mevcut malzeme ve yüzdeler cihazınıza özel reçete olarak kaydedilir."), this);
    text->setProperty("posRole", QStringLiteral("secondaryText"));
    text->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("Reçete Adı"), this);
    label->setProperty("posRole", QStringLiteral("mutedText"));
    name_->setObjectName(QStringLiteral("mixturePresetName"));
    name_->setPlaceholderText(QStringLiteral("Örn: Ballı Fındık Ezmesi"));
    name_->setAccessibleName(QStringLiteral("Reçete Adı"));
    name_->setMinimumHeight(44);
    label->setBuddy(name_);
    // Filled in completely before it is moved into the footer. The callbacks capture this, and the
    // footer is a child of the dialog, so it is deleted along with it.
    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("Vazgeç");
    config.onCancel = [this] { reject(); };
    config.confirmLabel = QStringLiteral("Kaydet");
    config.onConfirm = [this] {
        // Tests the same trimmed text that callers get, so three spaces count as empty and the
        // dialog stays open.
        if (!name().isEmpty()) accept();
    };
    footer_ = new PosDialogFooter(std::move(config), this);
    for (QWidget* widget : std::initializer_list<QWidget*>{title, text, label, name_}) layout->addWidget(widget);
    layout->addSpacing(8);
    layout->addWidget(footer_);
}

QString MixtureSavePresetDialog::name() const { return name_->text().trimmed(); }

// Runs on each showing, so the field has focus on reopening too. The text is not cleared, so a
// dialog shown again still holds the last entry.
void MixtureSavePresetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    name_->setFocus();
}

}  // namespace korvala
