/*
 * Builds the small widgets and helpers a device editor form is put together from. Tone and icon
 * names become colours and glyphs here, and the widgets bake them into style sheets while they are
 * built, so a later palette change does not reach a widget that already stands. EditorProgress and
 * ResponsiveFieldRow compare their own width with a threshold in resizeEvent and lay themselves
 * out again only when it is crossed. SettingsToggle and SelectionCard keep the caller's callback
 * and pass user input to it.
 */
#include "presentation/pages/settings/widgets/device_editor_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/drawn_icons.h"

namespace korvala {

// The muted tone is taken from the palette that applies to the context widget; the other tones
// have one fixed hex value and ignore the context.
QColor hardwareToneColor(HardwareTone tone, const QWidget* context) {
    if (tone == HardwareTone::muted) return posColors(context).textSecondary;
    return QColor(hardwareToneHex(tone));
}

// The table is built once, on the first call. A name it lacks comes back unchanged, so the caller
// sees that text instead of an empty label.
QString hardwareGlyph(const QString& icon) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("printer"), QStringLiteral("▤")},   {QStringLiteral("label"), QStringLiteral("◈")},
        {QStringLiteral("scale"), QStringLiteral("⚖")},      {QStringLiteral("card"), QStringLiteral("▬")},
        {QStringLiteral("scanner"), QStringLiteral("▥")},    {QStringLiteral("check"), QStringLiteral("✓")},
        {QStringLiteral("cloud"), QStringLiteral("☁")},      {QStringLiteral("cable"), QStringLiteral("⌁")},
        {QStringLiteral("tune"), QStringLiteral("☰")},       {QStringLiteral("category"), QStringLiteral("◆")},
        {QStringLiteral("badge"), QStringLiteral("▣")},      {QStringLiteral("phone"), QStringLiteral("▯")},
        {QStringLiteral("keyboard"), QStringLiteral("⌨")},   {QStringLiteral("network"), QStringLiteral("⇄")},
        {QStringLiteral("usb"), QStringLiteral("⏚")},        {QStringLiteral("bluetooth"), QStringLiteral("ᛒ")},
        {QStringLiteral("desktop"), QStringLiteral("▭")},    {QStringLiteral("error"), QStringLiteral("⚠")},
        {QStringLiteral("info"), QStringLiteral("ℹ")},       {QStringLiteral("devices"), QStringLiteral("▦")},
    };
    return glyphs.value(icon, icon);
}

// The Bluetooth icon is a pixmap already painted in the given colour and size. The other icons are
// plain text, for which colour and size are not applied here: the caller sets them with a style
// sheet on the returned label, as formSectionTitle does.
QLabel* hardwareGlyphLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    if (icon == QLatin1String("bluetooth")) {
        label->setObjectName(QStringLiteral("bluetoothIcon"));
        label->setPixmap(bluetoothIcon(colour, size));
    } else {
        label->setText(hardwareGlyph(icon));
    }
    return label;
}

QLabel* hardwareBadge(const QString& text, HardwareTone tone, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    const QColor colour = hardwareToneColor(tone, parent);
    QColor tint = colour;
    // The alpha survives only because the tint is written with HexArgb below; the default name()
    // gives #RRGGBB, which would fill the pill with the solid tone and hide the text.
    tint.setAlphaF(0.12);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:9px;padding:2px 8px;font-size:11px;font-weight:600;}")
                             .arg(colour.name(), tint.name(QColor::HexArgb)));
    // Maximum keeps the pill from growing past its text when a layout has width to spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// The step is clamped before anything reads it, so a step of 5 shows as the last one (2) and -1 as
// the first (0). Both caption() and rebuild() rely on step_ being in that range. Without a parent
// the narrow form is built first.
EditorProgress::EditorProgress(int step, QWidget* parent) : QWidget(parent), step_(std::clamp(step, 0, 2)) {
    setObjectName(QStringLiteral("editorProgress"));
    setAccessibleName(caption());
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // Shown at once with the parent's width; a resize corrects the form.
    wide_ = parent && parent->width() >= wideWidth;
    rebuild();
}

// Only crossing 560 px costs a rebuild: going from 600 to 570 keeps the boxes, going on to 550
// swaps them for circles.
void EditorProgress::resizeEvent(QResizeEvent* event) {
    const bool wide = event->size().width() >= wideWidth;
    if (!built_ || wide != wide_) {
        wide_ = wide;
        rebuild();
    }
    QWidget::resizeEvent(event);
}

void EditorProgress::rebuild() {
    built_ = true;
    // The former holder has to leave the layout before the new one is added at the end, or the two
    // forms would stand one under the other.
    clearLayoutLater(layout());
    const QColor green(hardwareToneHex(HardwareTone::green));
    const auto& colours = posColors(this);
    const QStringList icons{QStringLiteral("category"), QStringLiteral("cable"), QStringLiteral("tune")};
    auto* holder = new QWidget(this);
    if (wide_) {
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (int i = 0; i < 3; ++i) {
            // With step_ 1, box 0 gets the check mark and green text, box 1 keeps its own icon but
            // has the green border, tint and heavy type, and box 2 stays plain.
            const bool done = i < step_;
            const bool current = i == step_;
            auto* box = new QLabel(hardwareGlyph(done ? QStringLiteral("check") : icons[i]) + QStringLiteral("  ") + editorStepTitle(i), holder);
            box->setWordWrap(true);
            box->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;border-radius:10px;padding:8px;background:%2;font-weight:%3;color:%4;}")
                                   .arg((current ? green : colours.border).name(), current ? colours.accentTint.name() : colours.surface.name(),
                                        current ? QStringLiteral("700") : QStringLiteral("400"),
                                        (done ? green : colours.textPrimary).name()));
            // Equal stretch gives the three boxes the same claim on the width, however long their
            // titles are.
            row->addWidget(box, 1);
        }
    } else {
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            // Circles are green up to and including the current step, but only finished ones show
            // the check mark. With step_ 1, circles 0 and 1 are green and only circle 0 is
            // checked.
            const bool on = i <= step_;
            auto* circle = new QLabel(hardwareGlyph(i < step_ ? QStringLiteral("check") : icons[i]), holder);
            // The size and the radius of 14 belong together: half of 28 makes the square a circle.
            circle->setFixedSize(28, 28);
            circle->setAlignment(Qt::AlignCenter);
            circle->setStyleSheet(QStringLiteral("QLabel{border-radius:14px;background:%1;color:%2;}")
                                      .arg((on ? green : colours.mutedSurface).name(), on ? QStringLiteral("white") : colours.textSecondary.name()));
            row->addWidget(circle);
            // There is a line after each circle but the last. It turns green once the step on its
            // left is done, so with step_ 1 the first line is green and the second is not.
            if (i < 2) {
                auto* line = new QFrame(holder);
                line->setFixedHeight(2);
                line->setStyleSheet(QStringLiteral("background:%1;").arg((i < step_ ? green : colours.border).name()));
                row->addWidget(line, 1);
            }
        }
        column->addLayout(row);
        // The circles carry no titles, so the narrow form needs the caption to name the current
        // step.
        auto* label = new QLabel(caption(), holder);
        label->setObjectName(QStringLiteral("progressCaption"));
        column->addWidget(label);
    }
    layout()->addWidget(holder);
}

QWidget* formSectionTitle(const QString& icon, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 4);
    auto* glyph = hardwareGlyphLabel(icon, hardwareToneColor(HardwareTone::green, parent), 16, row);
    // Colours a text glyph; a drawn icon already has the colour in its pixmap.
    glyph->setStyleSheet(QStringLiteral("color:%1;").arg(hardwareToneHex(HardwareTone::green)));
    auto* text = new QLabel(title, row);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-weight:800;"));
    auto* rule = new QFrame(row);
    rule->setFrameShape(QFrame::HLine);
    // A plain HLine frame is drawn in the foreground colour, which is why this sets color and not
    // background.
    rule->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(parent).divider.name()));
    layout->addWidget(glyph);
    layout->addWidget(text);
    // The rule alone has a stretch factor, so it takes the width the title leaves.
    layout->addWidget(rule, 1);
    return row;
}

SettingsToggle::SettingsToggle(const QString& title, const QString& subtitle, bool value, std::function<void(bool)> onChange,
                               QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("settingsToggle"));
    // Selecting by object name keeps the border on the card; a bare rule would be inherited by the
    // labels inside.
    setStyleSheet(QStringLiteral("#settingsToggle{border:1px solid %1;border-radius:10px;}").arg(posColors(parent).border.name()));
    auto* row = new QHBoxLayout(this);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        sub->setWordWrap(true);
        sub->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(posColors(parent).textSecondary.name()));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    box_ = new QCheckBox(this);
    // The value is set before the signal is connected, so building the row does not report a
    // change. After that onChange hears each toggle, including one made in code through control().
    // It is called without a check and must hold a function.
    box_->setChecked(value);
    // The title is a separate label and the check box has no text, so assistive tools need the
    // name given here.
    box_->setAccessibleName(title);
    QObject::connect(box_, &QCheckBox::toggled, this, [onChange = std::move(onChange)](bool on) { onChange(on); });
    row->addWidget(box_);
}

QWidget* connectionNotice(const QString& icon, const QString& text, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("connectionNotice"));
    // Qt reads eight hex digits as AARRGGBB: the leading 0F is the alpha, 15 of 255, which makes
    // the green faint.
    box->setStyleSheet(QStringLiteral("#connectionNotice{border:1px solid %1;border-radius:10px;background:#0F11875D;}")
                           .arg(hardwareToneHex(HardwareTone::green)));
    auto* row = new QHBoxLayout(box);
    auto* glyph = hardwareGlyphLabel(icon, hardwareToneColor(HardwareTone::green, parent), 16, box);
    glyph->setStyleSheet(QStringLiteral("color:%1;").arg(hardwareToneHex(HardwareTone::green)));
    auto* label = new QLabel(text, box);
    label->setWordWrap(true);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return box;
}

// The row becomes the parent of the given widgets, which must not be null, and deletes them with
// itself. It starts stacked; the first resize to 500 px or more puts them side by side.
ResponsiveFieldRow::ResponsiveFieldRow(std::vector<QWidget*> children, std::vector<int> weights, QWidget* parent)
    : QWidget(parent), children_(std::move(children)), weights_(std::move(weights)) {
    for (QWidget* child : children_) child->setParent(this);
    arrange(false);
}

void ResponsiveFieldRow::resizeEvent(QResizeEvent* event) {
    const bool wide = event->size().width() >= wideWidth;
    if (wide != sideBySide_) arrange(wide);
    QWidget::resizeEvent(event);
}

void ResponsiveFieldRow::arrange(bool sideBySide) {
    // sideBySide_ is already false when the constructor asks for the stacked form, so arranged_ is
    // what lets that first call through.
    if (arranged_ && sideBySide == sideBySide_) return;
    // A widget holds one layout at a time, so the old one must go before the new one is created on
    // this. Deleting a layout does not delete the widgets in it.
    delete layout();
    sideBySide_ = sideBySide;
    arranged_ = true;
    QBoxLayout* box = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    // Weights count only side by side, and a child without one gets 1: three children with weights
    // {2, 1} share the width 2:1:1.
    for (std::size_t i = 0; i < children_.size(); ++i)
        box->addWidget(children_[i], sideBySide ? (i < weights_.size() ? weights_[i] : 1) : 0);
}

// The selected look is fixed here and nothing changes it later; to show another choice, build the
// card again.
SelectionCard::SelectionCard(bool selected, const QString& icon, const QColor& accent, const QString& title,
                             const QString& subtitle, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), selected_(selected), title_(title), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("selectionCard"));
    // Lets the card take focus by Tab and by click, without which keyPressEvent would not be
    // reached.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    const auto& colours = posColors(parent);
    QColor fill = accent;
    fill.setAlphaF(0.07);
    setStyleSheet(QStringLiteral("#selectionCard{border:%1px solid %2;border-radius:12px;background:%3;}")
                      .arg(selected ? 2 : 1)
                      .arg((selected ? accent : colours.border).name(), selected ? fill.name(QColor::HexArgb) : colours.surface.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    QColor tileTint = accent;
    tileTint.setAlphaF(0.15);
    auto* tile = hardwareGlyphLabel(icon, accent, 20, this);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;font-size:16px;}").arg(tileTint.name(QColor::HexArgb), accent.name()));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setStyleSheet(QStringLiteral("font-weight:700;color:%1;").arg((selected ? accent : colours.textPrimary).name()));
    auto* sub = new QLabel(subtitle, this);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(colours.textSecondary.name()));
    texts->addWidget(titleLabel);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto* mark = new QLabel(selected ? QStringLiteral("●") : QStringLiteral("○"), this);
    mark->setStyleSheet(QStringLiteral("color:%1;font-size:16px;").arg((selected ? accent : colours.border).name()));
    row->addWidget(mark);
}

void SelectionCard::setAvailable(bool available) {
    available_ = available;
    setEnabled(available);
}

// A tap counts on release and only inside the card, so dragging off before letting go cancels it.
// onTap_ runs before the base handler, so the card must still exist when it returns: a rebuild
// started by the tap has to delete it later.
void SelectionCard::mouseReleaseEvent(QMouseEvent* event) {
    if (available_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QFrame::mouseReleaseEvent(event);
}

void SelectionCard::keyPressEvent(QKeyEvent* event) {
    if (available_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
        onTap_();
        // Returning without the base call leaves the event accepted, so Return does not travel on
        // to the parent and press a dialog's default button.
        return;
    }
    QFrame::keyPressEvent(event);
}

QWidget* inlineError(const QString& message, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("inlineError"));
    const QString red = hardwareToneHex(HardwareTone::red);
    // The QLabel rule colours both the icon and the message, while the background is tied to the
    // box by name.
    box->setStyleSheet(QStringLiteral("#inlineError{background:#14DC2626;border-radius:10px;} QLabel{color:%1;}").arg(red));
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(hardwareGlyph(QStringLiteral("error")), box), 0, Qt::AlignTop);
    auto* label = new QLabel(message, box);
    label->setObjectName(QStringLiteral("inlineErrorText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

}  // namespace korvala
