/*
 * Asks for one amount in a dialog and hands the result back through a coroutine. The caller's
 * co_await resumes once the dialog has closed; until then typed text is filtered by
 * CollectionForm, and the confirm button reads it through CashCountModel. Because the dialog
 * deletes itself, the result travels in a shared cell that both the button's callback and the
 * coroutine hold.
 */
#include "presentation/pages/end_of_day_opening_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/cash_count_model.h"
#include "presentation/controllers/collection_form.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

QCoro::Task<std::optional<MoneyCents>> askOpeningCash(QWidget* parent, MoneyCents current) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("openingCashDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Sabah Kasa Devri (Avans)"));
    dialog->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(dialog);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("₺"), dialog);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(PosFixedColors::brandGreen.name()));
    auto* title = new QLabel(QStringLiteral("Sabah Kasa Devri (Avans)"), dialog);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto* text = new QLabel(
        QStringLiteral("Güne başlarken kasada bırakılan bozuk para veya devir avansı tutarını girin:"), dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("Açılış Avansı (₺)"), dialog));
    auto* field = new QLineEdit(CashCountModel::openingFieldText(current), dialog);
    field->setObjectName(QStringLiteral("openingCashField"));
    field->setPlaceholderText(QStringLiteral("0,00 ₺"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for the user's typing and not for setText, so writing the filtered text
    // back does not call this slot again. Text that already passes is left alone, because setText
    // would move the cursor to the end.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
        const QString kept = CollectionForm::typeable(typed);
        if (kept != typed) field->setText(kept);
    });
    layout->addWidget(field);
    // Starts empty and is filled only by the confirm button, so cancelling leaves none. A
    // confirmed 0 is still an answer and differs from none.
    const auto answer = std::make_shared<std::optional<MoneyCents>>();
    PosDialogFooterConfig footer;
    footer.onCancel = [dialog] { dialog->reject(); };
    footer.confirmLabel = QStringLiteral("Uygula");
    footer.onConfirm = [dialog, field, answer] {
        *answer = CashCountModel::readAmount(field->text());
        dialog->accept();
    };
    layout->addWidget(new PosDialogFooter(footer, dialog));
    dialog->open();
    field->setFocus();
    // The field may be gone when the wait ends, so what follows reads `answer` and not the dialog.
    DialogClosed closed{dialog};
    co_await closed;
    co_return std::optional<MoneyCents>(*answer);
}

}  // namespace korvala
