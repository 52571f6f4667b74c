/*
 * Keeps the full text apart from what QLabel shows and cuts it afresh whenever the text, width,
 * font or style changes.
 */
#include "presentation/widgets/elided_label.h"

#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

namespace korvala {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_ && !this->text().isEmpty()) return;
    fullText_ = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A style sheet or font change alters the width the text needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, contentsRect().width()));
    // Setting a label's text can make its layout run again, and a resize leads back here; skipping
    // an equal text ends that round.
    if (shown != text()) setText(shown);
}

}  // namespace korvala
