#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace korvala::testing {

// Texts of `root`'s shown labels, buttons, fields, text boxes, tabs, group titles, lists and
// tables (their headers and the rows in view) that cannot look right on the shop's screen: a
// sign their font has no glyph for (an empty box), or a text made only of shapes and pictographs
// standing in for an icon (blobs, or boxes on a till without an emoji font). Also a button or
// field showing one of the style's file-dialog pictures, which stand for nothing outside a file
// dialog.
inline QStringList signsWithoutPictures(QWidget& root) {
    const auto isPictograph = [](char32_t sign) {
        return (sign >= 0x25A0 && sign <= 0x25FF) || (sign >= 0x2600 && sign <= 0x27BF) || sign >= 0x1F000;
    };
    QStringList found;
    const auto checkIn = [&](QWidget* widget, const QFont& font, const QString& where, const QString& shown) {
        if (!widget->isVisibleTo(&root)) return;
        const QString text = Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
        if (text.trimmed().isEmpty()) return;
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        const QString place = where.isEmpty() ? name : name + QLatin1Char(' ') + where;
        const QFontMetrics metrics(font);
        bool onlyPictographs = true;
        for (const char32_t sign : text.toUcs4()) {
            // Spaces, joiners and variation selectors take no glyph of their own.
            if (QChar::isSpace(sign) || sign == 0x200D || (sign >= 0xFE00 && sign <= 0xFE0F)) continue;
            if (!metrics.inFontUcs4(sign)) {
                found << QStringLiteral("%1: U+%2 has no glyph in \"%3\"")
                             .arg(place)
                             .arg(std::uint32_t(sign), 4, 16, QLatin1Char('0'))
                             .arg(text);
            }
            onlyPictographs = onlyPictographs && isPictograph(sign);
        }
        // A lone close or tick sign is a known mark; two or more shapes are a stand-in picture.
        if (onlyPictographs && text.trimmed().toUcs4().size() > 1) found << place + QStringLiteral(": \"") + text + u'"';
    };
    const auto check = [&](QWidget* widget, const QString& text) { checkIn(widget, widget->font(), {}, text); };
    QList<QImage> fileDialogPictures;
    for (const QStyle::StandardPixmap kind : {QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView,
                                              QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogListView,
                                              QStyle::SP_FileDialogNewFolder}) {
        fileDialogPictures << QApplication::style()->standardIcon(kind).pixmap(16).toImage();
    }
    const auto checkPicture = [&](QWidget* widget, const QIcon& icon) {
        if (icon.isNull() || !widget->isVisibleTo(&root)) return;
        if (fileDialogPictures.contains(icon.pixmap(16).toImage())) {
            found << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName()) +
                         QStringLiteral(": a file dialog's picture");
        }
    };
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) check(label, label->text());
    }
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        check(button, button->text());
        checkPicture(button, button->icon());
    }
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
        check(field, field->placeholderText());
        check(field, field->text());
        for (QAction* action : field->actions()) checkPicture(field, action->icon());
    }
    for (QPlainTextEdit* editor : root.findChildren<QPlainTextEdit*>()) {
        check(editor, editor->placeholderText());
        check(editor, editor->toPlainText());
    }
    for (QTextEdit* editor : root.findChildren<QTextEdit*>()) {
        check(editor, editor->placeholderText());
        check(editor, editor->toPlainText());
    }
    // Every choice of a box: its list shows them all.
    for (QComboBox* box : root.findChildren<QComboBox*>()) {
        for (int index = 0; index < std::min(box->count(), 60); ++index) {
            checkIn(box, box->font(), QStringLiteral("item %1").arg(index), box->itemText(index));
        }
    }
    for (QGroupBox* group : root.findChildren<QGroupBox*>()) check(group, group->title());
    for (QTabBar* bar : root.findChildren<QTabBar*>()) {
        for (int index = 0; index < bar->count(); ++index) {
            checkIn(bar, bar->font(), QStringLiteral("tab %1").arg(index), bar->tabText(index));
            checkPicture(bar, bar->tabIcon(index));
        }
    }
    for (QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || !view->isVisibleTo(&root)) continue;
        if (auto* header = qobject_cast<QHeaderView*>(view)) {
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section)) continue;
                checkIn(header, header->font(), QStringLiteral("header %1").arg(section),
                        model->headerData(section, header->orientation(), Qt::DisplayRole).toString());
            }
            continue;
        }
        // The rows a person sees: the first screenful is enough to meet every kind of cell.
        const int rows = std::min(model->rowCount(view->rootIndex()), 60);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex cell = model->index(row, column, view->rootIndex());
                const QString where = QStringLiteral("row %1 column %2").arg(row).arg(column);
                checkIn(view, view->font(), where, cell.data(Qt::DisplayRole).toString());
                // A decoration given as text is drawn with the view's font.
                const QVariant decoration = cell.data(Qt::DecorationRole);
                if (decoration.typeId() == QMetaType::QString) checkIn(view, view->font(), where, decoration.toString());
            }
        }
    }
    return found;
}

}  // namespace korvala::testing
