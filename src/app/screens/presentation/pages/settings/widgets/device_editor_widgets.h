#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <functional>
#include <vector>

#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "presentation/widgets/elided_label.h"

class QCheckBox;

namespace korvala {

QColor hardwareToneColor(HardwareTone tone, const QWidget* context);

// A one-line pill in a tone colour on a faint tint of it.
QLabel* hardwareBadge(const QString& text, HardwareTone tone, QWidget* parent = nullptr);

// The editor's three steps: boxes from 560 px, else circles and the "2/3 · …" caption.
class EditorProgress final : public QWidget {
public:
    static constexpr int wideWidth = 560;
    explicit EditorProgress(int step, QWidget* parent = nullptr);
    QString caption() const { return editorProgressCaption(step_); }
    bool isWideLayout() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    int step_;
    bool wide_ = true;
    bool built_ = false;
};

// A green icon, the title in heavy type and a rule over the rest of the row.
QWidget* formSectionTitle(const QString& icon, const QString& title, QWidget* parent = nullptr);

// A switch row in a bordered card.
class SettingsToggle final : public QFrame {
public:
    SettingsToggle(const QString& title, const QString& subtitle, bool value, std::function<void(bool)> onChange,
                   QWidget* parent = nullptr);
    QCheckBox* control() const { return box_; }

private:
    QCheckBox* box_;
};

// A faint green information box.
QWidget* connectionNotice(const QString& icon, const QString& text, QWidget* parent = nullptr);

// Side by side by weight from 500 px; narrower one under the other.
class ResponsiveFieldRow final : public QWidget {
public:
    static constexpr int wideWidth = 500;
    ResponsiveFieldRow(std::vector<QWidget*> children, std::vector<int> weights = {}, QWidget* parent = nullptr);
    bool isSideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);
    std::vector<QWidget*> children_;
    std::vector<int> weights_;
    bool sideBySide_ = false;
    bool arranged_ = false;
};

// A tappable card with an icon tile, title over subtitle, and a check circle when selected.
class SelectionCard final : public QFrame {
public:
    SelectionCard(bool selected, const QString& icon, const QColor& accent, const QString& title, const QString& subtitle,
                  std::function<void()> onTap, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QString title() const { return title_; }
    // Greyed out and deaf to taps (an offline owner's printer).
    void setAvailable(bool available);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool selected_;
    QString title_;
    std::function<void()> onTap_;
    bool available_ = true;
};

// The editor's message line, red on the error tint.
QWidget* inlineError(const QString& message, QWidget* parent = nullptr);

// A glyph for an icon name; the screens use text glyphs so no icon theme is needed.
QString hardwareGlyph(const QString& icon);
// A label showing the icon: drawn where the fonts lack its glyph, else the glyph as text.
QLabel* hardwareGlyphLabel(const QString& icon, const QColor& colour, int size, QWidget* parent);

}  // namespace korvala
