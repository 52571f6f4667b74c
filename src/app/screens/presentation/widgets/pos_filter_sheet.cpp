/*
 * Builds a window-modal dialog around a caller's filter widget and ties its footer to the caller's
 * apply and clear callbacks. The static open constructs the sheet, sizes and positions it, then
 * shows it; show goes through open and suspends its coroutine until the sheet has closed. The
 * sheet owns itself from then on, so callers hold a pointer that dies with the closing.
 */
#include "presentation/widgets/pos_filter_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/pos_dialog_footer.h"

namespace korvala {

PosFilterSheet* PosFilterSheet::open(QWidget* content, QWidget* parent, std::function<void()> onApply,
                                     std::function<void()> onClear, PosFilterSheetOptions options) {
    auto* sheet = new PosFilterSheet(content, parent, std::move(onApply), std::move(onClear), std::move(options));
    // Comes before showing because place may call setWindowFlags, which hides a widget that is
    // already visible.
    sheet->place();
    // The static open hides the base class's method of that name, hence the qualified call.
    sheet->QDialog::open();
    sheet->footer_->confirmButton()->setFocus();
    return sheet;
}

QCoro::Task<> PosFilterSheet::show(QWidget* content, QWidget* parent, std::function<void()> onApply,
                                   std::function<void()> onClear, PosFilterSheetOptions options) {
    PosFilterSheet* sheet = open(content, parent, std::move(onApply), std::move(onClear), std::move(options));
    DialogClosed closed{sheet};
    co_await closed;
}

PosFilterSheet::PosFilterSheet(QWidget* content, QWidget* parent, std::function<void()> onApply,
                               std::function<void()> onClear, PosFilterSheetOptions options)
    : QDialog(parent ? parent->window() : nullptr),
      onApply_(std::move(onApply)),
      onClear_(std::move(onClear)),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("posFilterSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setProperty("posRole", QStringLiteral("sheet"));
    setWindowModality(Qt::WindowModal);

    auto* heading = new QLabel(title, this);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("posFilterSheetClose"));
    close->setProperty("posRole", QStringLiteral("textAction"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    close_ = close;
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(close);

    auto* scroll = new QScrollArea(this);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership: content is deleted with the sheet and cannot be reused for
    // the next one.
    if (content) scroll->setWidget(content);

    PosDialogFooterConfig buttons;
    buttons.cancelLabel = options_.clearLabel;
    buttons.confirmLabel = QStringLiteral("Uygula");
    // The footer's cancel side carries clear here, while leaving unchanged is left to the ✕ and
    // Esc. The callback runs before reject, so it can still read or reset the content's widgets.
    buttons.onCancel = [this] {
        if (onClear_) onClear_();
        if (options_.autoCloseOnClear) reject();
    };
    buttons.onConfirm = [this] {
        if (onApply_) onApply_();
        accept();
    };
    footer_ = new PosDialogFooter(buttons, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    layout->addWidget(footer_);
}

void PosFilterSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    isBottomSheet_ = area.width() < wideWindowWidth;
    if (isBottomSheet_) {
        // In a window 700 × 1000 the cap is 850, so a hint of 900 gives 850 and a hint of 400
        // stays 400.
        const int height = std::min(sizeHint().height(), int(area.height() * sheetMaxHeightShare));
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        setFixedSize(area.width(), height);
        // QRect::bottom() is the last row inside, so the 1 makes the sheet end flush: y 0 and
        // height 1000 give 999 + 1 - 850 = 150.
        move(area.x(), area.bottom() + 1 - height);
        return;
    }
    setMaximumSize(dialogMaxWidth, dialogMaxHeight);
    // The floors of 420 and 300 apply first and the caps win over them: a hint of 300 × 800 over a
    // window 600 high becomes 420 × 600.
    const QSize size(std::min(std::max(sizeHint().width(), 420), dialogMaxWidth),
                     std::min(std::max(sizeHint().height(), 300), std::min(dialogMaxHeight, area.height())));
    resize(size);
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace korvala
