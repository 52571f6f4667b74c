#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace korvala::testing {

// Texts of `root`'s shown labels, buttons and fields that cannot look right on the shop's
// screen: a sign their font has no glyph for (an empty box), or a text made only of shapes
// and pictographs standing in for an icon (blobs, or boxes on a till without an emoji font).
inline QStringList signsWithoutPictures(QWidget& root) {
    const auto isPictograph = [](char32_t sign) {
        return (sign >= 0x25A0 && sign <= 0x25FF) || (sign >= 0x2600 && sign <= 0x27BF) || sign >= 0x1F000;
    };
    QStringList found;
    const auto check = [&](QWidget* widget, const QString& text) {
        if (!widget->isVisibleTo(&root) || text.trimmed().isEmpty() || Qt::mightBeRichText(text)) return;
        const QFontMetrics metrics(widget->font());
        bool onlyPictographs = true;
        for (const char32_t sign : text.toUcs4()) {
            if (QChar::isSpace(sign)) continue;
            if (!metrics.inFontUcs4(sign)) {
                found << QStringLiteral("%1: U+%2 has no glyph").arg(widget->objectName()).arg(std::uint32_t(sign), 4, 16, QLatin1Char('0'));
            }
            onlyPictographs = onlyPictographs && isPictograph(sign);
        }
        // A lone close or tick sign is a known mark; two or more shapes are a stand-in picture.
        if (onlyPictographs && text.trimmed().toUcs4().size() > 1) found << widget->objectName() + QStringLiteral(": \"") + text + u'"';
    };
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) check(label, label->text());
    }
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) check(button, button->text());
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) check(field, field->placeholderText());
    return found;
}

}  // namespace korvala::testing
