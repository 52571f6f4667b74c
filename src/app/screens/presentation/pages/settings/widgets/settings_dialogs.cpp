/*
 * Builds the settings dialogs: theme choice, font size choice, the logout question and a general
 * yes/no question. They share one sheet with a title and lead text, to which each opener adds
 * option cards or a footer with two buttons. The openers show the dialog with open() and return at
 * once, so the result arrives later through a callback. A choice goes straight to its notifier and
 * closes the dialog; a question reports through the finished signal. The dialogs delete themselves
 * on closing, so a returned pointer must not be kept beyond that.
 */
#include "presentation/pages/settings/widgets/settings_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

namespace {

constexpr int kDialogWidth = 440;

// Creates the common sheet without showing it. The body parameter is an output: it receives the
// dialog's layout, already holding the title and text, and callers append their own widgets below.
QDialog* makeSheet(QWidget* parent, const QString& name, const QString& title, const QString& text,
                   QVBoxLayout*& body) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setProperty("posRole", QStringLiteral("sheet"));
    dialog->setMaximumWidth(kDialogWidth);
    dialog->setMinimumWidth(std::min(kDialogWidth, 360));
    body = new QVBoxLayout(dialog);
    body->setContentsMargins(22, 20, 22, 20);
    body->setSpacing(10);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    body->addWidget(heading);
    auto* lead = new QLabel(text, dialog);
    lead->setObjectName(QStringLiteral("sheetText"));
    lead->setProperty("posRole", QStringLiteral("secondaryText"));
    lead->setWordWrap(true);
    body->addWidget(lead);
    body->addSpacing(4);
    return dialog;
}

}  // namespace

// The selection is fixed when the card is built. No card needs to lose its mark later, because a
// choice closes the dialog and the next opening builds new cards.
AppearanceOption::AppearanceOption(const QString& symbol, const QColor& circle, const QColor& symbolColor,
                                   const QString& title, const QString& description, bool isSelected,
                                   std::function<void()> onChoose, QWidget* parent)
    : QWidget(parent), isSelected_(isSelected), title_(title), onChoose_(std::move(onChoose)) {
    setObjectName(QStringLiteral("appearanceOption"));
    // Lets Tab and clicks give the card focus; without it keyPressEvent() would not be reached.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    const PosColorPalette& colors = posColors(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(symbol, this);
    icon->setFixedSize(38, 38);
    icon->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed size of 38, which makes the square label a circle. The mark
    // below does the same with 24 and 12.
    icon->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:19px;font-weight:700;font-size:18px;")
                            .arg(circle.name(), symbolColor.name()));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    auto* detail = new QLabel(description, this);
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("color:%1;").arg(colors.textSecondary.name()));
    texts->addWidget(heading);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    auto* mark = new QLabel(isSelected ? QStringLiteral("✓") : QString(), this);
    mark->setObjectName(QStringLiteral("appearanceOptionMark"));
    mark->setFixedSize(24, 24);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(isSelected ? QStringLiteral("background:#11875D;color:white;border-radius:12px;font-weight:700;")
                                   : QStringLiteral("border:2px solid %1;border-radius:12px;").arg(colors.border.name()));
    row->addWidget(mark);
}

// Mouse and keyboard both end here. An empty callback makes the card do nothing.
void AppearanceOption::choose() {
    if (onChoose_) onChoose_();
}

// Draws the card behind its child labels. Selection wins over focus: a selected card keeps its
// tint and green border, while another one takes the hover fill and accent border when focused.
void AppearanceOption::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green(0x11, 0x87, 0x5D);
    QColor fill = isSelected_ ? colors.success.tint : colors.surface;
    if (hasFocus() && !isSelected_) fill = colors.hover;
    const int pen = isSelected_ ? 2 : 1;
    painter.setPen(QPen(isSelected_ ? green : (hasFocus() ? colors.accent : colors.border), pen));
    painter.setBrush(fill);
    // A stroke is centred on its path, so the rectangle shrinks by half the pen: 1 for the
    // selected width of 2, 0.5 for a width of 1. Otherwise the outer half would be clipped at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0), 12, 12);
}

void AppearanceOption::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        choose();
        return;
    }
    // Other keys go on to the dialog, so Esc still closes it.
    QWidget::keyPressEvent(event);
}

void AppearanceOption::mouseReleaseEvent(QMouseEvent* event) {
    // Chooses on release and only inside the card, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        choose();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Reads the current mode once to mark its card. The cards hold the notifier by shared pointer,
// since they are used long after this function has returned.
QDialog* openThemeDialog(QWidget* parent, ProviderContainer& container) {
    const std::shared_ptr<ThemeModeNotifier> notifier = container.read(themeModeProvider.notifier);
    const ThemeMode current = notifier->state();
    QVBoxLayout* body = nullptr;
    QDialog* dialog = makeSheet(parent, QStringLiteral("themeDialog"), QStringLiteral("Görünüm ve Tema"),
                                QStringLiteral("Uygulamanın renk temasını işletmenizin aydınlatma koşullarına göre ayarlayın."),
                                body);
    struct Choice {
        ThemeMode mode;
        const char* symbol;
        QColor circle;
        QColor symbolColor;
        const char* title;
        const char* description;
    };
    const Choice choices[] = {
        {ThemeMode::light, "☀", QColor(0xFE, 0xF3, 0xC7), QColor(0xB4, 0x53, 0x09), "Aydınlık Tema (Varsayılan & Önerilen)",
         "Yüksek kontrastlı standart perakende, satış ve kantar görünümü"},
        {ThemeMode::dark, "☾", QColor(0x1E, 0x29, 0x3B), QColor(0xE2, 0xE8, 0xF0), "Koyu Tema",
         "Karanlık ortamlar için yüksek kontrastlı koyu arayüz"},
        {ThemeMode::system, "◑", QColor(0xE6, 0xEE, 0xFB), QColor(0x25, 0x63, 0xEB), "Sistemle Uyumlu",
         "Cihazın Windows/Android tema ayarını takip eder"},
    };
    // The dialog deletes itself, so the handlers watch it through a QPointer and skip accept() if
    // it is already gone.
    const QPointer<QDialog> guard(dialog);
    for (const Choice& choice : choices) {
        // Copied for the handler: the choices array is local and ends when this function returns,
        // before a card can be clicked.
        const ThemeMode mode = choice.mode;
        body->addWidget(new AppearanceOption(QString::fromUtf8(choice.symbol), choice.circle, choice.symbolColor,
                                             QString::fromUtf8(choice.title), QString::fromUtf8(choice.description),
                                             mode == current,
                                             [notifier, mode, guard] {
                                                 // The mode is applied first and the dialog closed
                                                 // afterwards; cancelling with Esc never gets here
                                                 // and leaves the theme as it was.
                                                 notifier->setThemeMode(mode);
                                                 if (guard) guard->accept();
                                             },
                                             dialog));
    }
    dialog->open();
    return dialog;
}

// Works like openThemeDialog(), with one card for each entry of AppFontScaleInfo::all, in that
// order.
QDialog* openFontScaleDialog(QWidget* parent, ProviderContainer& container) {
    const std::shared_ptr<FontScaleNotifier> notifier = container.read(fontScaleProvider.notifier);
    const AppFontScale current = notifier->state();
    QVBoxLayout* body = nullptr;
    QDialog* dialog = makeSheet(parent, QStringLiteral("fontScaleDialog"), QStringLiteral("Yazı Boyutu"),
                                QStringLiteral("Ekran yazılarını gözünüze en rahat gelecek boyuta ayarlayın."), body);
    const QPointer<QDialog> guard(dialog);
    for (const AppFontScale scale : AppFontScaleInfo::all) {
        // A scale other than normal or large falls to the last text, so a new scale would need its
        // own branch here.
        const QString description = scale == AppFontScale::normal  ? QStringLiteral("Standart ekran yoğunluğu")
                                    : scale == AppFontScale::large ? QStringLiteral("Daha belirgin ve ferah yazılar")
                                                                   : QStringLiteral("En büyük punto ile maksimum okunabilirlik");
        body->addWidget(new AppearanceOption(QStringLiteral("Aa"), QColor(0xCC, 0xFB, 0xF1), QColor(0x0D, 0x94, 0x88),
                                             AppFontScaleInfo::labelOf(scale), description, scale == current,
                                             [notifier, scale, guard] {
                                                 notifier->setScale(scale);
                                                 if (guard) guard->accept();
                                             },
                                             dialog));
    }
    dialog->open();
    return dialog;
}

// The answer must hold a callable, as it is called without a test. It comes after this function
// has returned, so it must not refer to the caller's locals.
QDialog* openLogoutQuestion(QWidget* parent, std::function<void(bool isConfirmed)> answer) {
    QVBoxLayout* body = nullptr;
    QDialog* dialog = makeSheet(parent, QStringLiteral("logoutQuestion"), QStringLiteral("⎋  Oturumu Kapat"),
                                QStringLiteral("Oturumu kapatmak istediğinize emin misiniz? Kaydedilmemiş değişiklikleriniz "
                                               "korunacaktır."),
                                body);
    // Replaces the title set by makeSheet(), so the window title goes without the symbol shown in
    // the heading.
    dialog->setWindowTitle(QStringLiteral("Oturumu Kapat"));
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    buttons.confirmLabel = QStringLiteral("Çıkış Yap");
    buttons.isDestructive = true;
    // The buttons only close the dialog; the answer is given in one place, by the finished
    // handler.
    buttons.onCancel = [dialog] { dialog->reject(); };
    buttons.onConfirm = [dialog] { dialog->accept(); };
    auto* footer = new PosDialogFooter(buttons, dialog);
    body->addSpacing(8);
    body->addWidget(footer);
    // finished covers the buttons as well as Esc, which rejects. Anything but Accepted therefore
    // counts as no.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    dialog->open();
    // Staying is the safe answer for a stray Enter.
    footer->cancelButton()->setFocus();
    return dialog;
}

// The general form of openLogoutQuestion(), with texts, object name and button style from the
// caller. The same rule holds for answer: it must be callable and runs later, when the dialog
// finishes.
QDialog* openConfirmQuestion(QWidget* parent, const QString& name, const QString& title, const QString& message,
                             const QString& confirmLabel, bool isDestructive, std::function<void(bool isConfirmed)> answer,
                             const QString& cancelLabel) {
    QVBoxLayout* body = nullptr;
    QDialog* dialog = makeSheet(parent, name, title, message, body);
    PosDialogFooterConfig buttons;
    buttons.cancelLabel = cancelLabel;
    buttons.confirmLabel = confirmLabel;
    buttons.isDestructive = isDestructive;
    buttons.onCancel = [dialog] { dialog->reject(); };
    buttons.onConfirm = [dialog] { dialog->accept(); };
    auto* footer = new PosDialogFooter(buttons, dialog);
    body->addSpacing(8);
    body->addWidget(footer);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
    dialog->open();
    // A window takes its wrapped text's height from the label's first guess: a long question
    // would be cut off below its third line.
    if (QLayout* layout = dialog->layout(); layout && layout->hasHeightForWidth()) {
        // Measured after open(), at the width the dialog really has. As a minimum it only ever
        // raises the height: if 310 is needed, a dialog 250 high grows to 310 and one 400 high
        // stays.
        dialog->setMinimumHeight(layout->totalHeightForWidth(dialog->width()));
    }
    // Focus starts on cancel whatever isDestructive says, so an Enter typed too early does not
    // confirm.
    footer->cancelButton()->setFocus();
    return dialog;
}

}  // namespace korvala
