/*
 * Builds a modal dialog that shows recorded logouts from a ready-made view. The constructor does
 * the whole job: it reads the view once and lays it out as a fixed title, a scrolling column and a
 * close button. It keeps no reference to the view, so later changes to the view don't show. Two
 * helpers make the wrapped labels and the bordered boxes under the object names they are given.
 * Parents own the widgets, so nothing is deleted by hand.
 */
#include "presentation/pages/settings/widgets/logout_history_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

// PlainText shows recorded text as it stands: a reason holding "<b>" appears with its brackets
// instead of turning bold. Bold goes through a copy of the label's own font, which keeps its
// family and size.
QLabel* text(const QString& content, const QString& name, QWidget* parent, bool isBold = false, bool isSecondary = false) {
    auto* label = new QLabel(content, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (isSecondary) label->setProperty("posRole", QStringLiteral("secondaryText"));
    if (isBold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The selector needs the object name. QLabel is itself a QFrame, so a plain QFrame rule would also
// put a border round the labels inside the box.
QFrame* box(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; }")
                             .arg(name, posColors(parent).border.name()));
    return frame;
}

}  // namespace

LogoutHistoryDialog::LogoutHistoryDialog(const LogoutHistoryView& view, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("logoutHistoryDialog"));
    setWindowTitle(QStringLiteral("Oturum & Çıkış Geçmişi"));
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    setMaximumWidth(maximumWidth);
    setMinimumWidth(std::min(maximumWidth, 380));
    const PosColorPalette& colors = posColors(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 20, 22, 16);
    outer->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("<span style='color:%1'>⟲</span>&nbsp;&nbsp;<b>Oturum &amp; Çıkış Geçmişi</b>")
                                 .arg(PosFixedColors::brandGreen.name()),
                             this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    // The column follows the viewport's width, so long reasons wrap instead of running out of
    // sight sideways, where no scroll bar would reach them.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    // Without a last reason there is no box, even when lastLine has text.
    if (view.lastReason) {
        QFrame* last = box(content, QStringLiteral("lastLogoutBox"));
        auto* lines = new QVBoxLayout(last);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(4);
        QLabel* heading = text(QStringLiteral("Son Kaydedilen Çıkış Bilgisi"), QStringLiteral("lastLogoutHeading"), last, true, true);
        QFont small = heading->font();
        // Scaled from the current font: 10 points become 9.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        heading->setFont(small);
        lines->addWidget(heading);
        QLabel* reason = text(*view.lastReason, QStringLiteral("lastLogoutReason"), last);
        QFont semiBold = reason->font();
        semiBold.setWeight(QFont::DemiBold);
        reason->setFont(semiBold);
        lines->addWidget(reason);
        if (!view.lastLine.isEmpty()) lines->addWidget(text(view.lastLine, QStringLiteral("lastLogoutLine"), last, false, true));
        column->addWidget(last);
    }
    column->addWidget(text(QStringLiteral("Geçmiş Oturum Kapanma Olayları"), QStringLiteral("historyHeading"), content, true));
    // The heading above stays for an empty list; this line then takes the place of the entries.
    if (view.rows.empty()) {
        QLabel* empty = text(QStringLiteral("Henüz kayıtlı çıkış geçmişi bulunmuyor."), QStringLiteral("historyEmpty"), content, false, true);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    // Entries appear in the order of the view's rows; nothing is sorted here.
    for (const LogoutHistoryRow& row : view.rows) {
        QFrame* entry = box(content, QStringLiteral("historyEntry"));
        auto* lines = new QVBoxLayout(entry);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(4);
        auto* first = new QHBoxLayout;
        QLabel* label = text(row.label, QStringLiteral("historyLabel"), entry, true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.accent.name()));
        first->addWidget(label, 1);
        QLabel* time = text(row.time, QStringLiteral("historyTime"), entry, false, true);
        // The time stays on one line at its full width, while the label beside it has the stretch
        // and wraps in what is left.
        time->setWordWrap(false);
        first->addWidget(time, 0, Qt::AlignRight | Qt::AlignTop);
        lines->addLayout(first);
        lines->addWidget(text(row.reason, QStringLiteral("historyReason"), entry));
        if (!row.details.isEmpty()) lines->addWidget(text(row.details, QStringLiteral("historyDetails"), entry, false, true));
        column->addWidget(entry);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("historyClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    // Runs last because the size hint depends on the finished layout. A hint of 300 opens at 340,
    // while 700 is held to 560 and the list scrolls.
    resize(maximumWidth, std::min(560, sizeHint().height() + 40));
}

}  // namespace korvala
