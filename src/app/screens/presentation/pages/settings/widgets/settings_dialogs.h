#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QDialog;

namespace korvala {

class ProviderContainer;

// One choice of the appearance dialogs: a symbol in a coloured circle, the title in bold over
// its description, and a green check when selected (with a 2-pixel green border). A click,
// Enter or Space chooses it.
class AppearanceOption final : public QWidget {
    Q_OBJECT

public:
    AppearanceOption(const QString& symbol, const QColor& circle, const QColor& symbolColor, const QString& title,
                     const QString& description, bool isSelected, std::function<void()> onChoose,
                     QWidget* parent = nullptr);
    bool isSelected() const { return isSelected_; }
    QString title() const { return title_; }
    void choose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const bool isSelected_;
    const QString title_;
    const std::function<void()> onChoose_;
};

// The theme and text size dialogs, opened without waiting over `parent`. The choice shown
// selected is read once, when the dialog opens; a choice is stored and closes the dialog,
// any other way out changes nothing. Each deletes itself when closed.
QDialog* openThemeDialog(QWidget* parent, ProviderContainer& container);
QDialog* openFontScaleDialog(QWidget* parent, ProviderContainer& container);

// "Oturumu Kapat": `answer` hears true for "Çıkış Yap" and false for "Vazgeç" or any other
// way the dialog closes, once.
QDialog* openLogoutQuestion(QWidget* parent, std::function<void(bool isConfirmed)> answer);

// A question with `cancelLabel` and `confirmLabel` (red when destructive, else green);
// `answer` hears true only for the confirm button, once, after the dialog closed. Focus
// starts on the cancel button, the safe answer for a stray Enter.
QDialog* openConfirmQuestion(QWidget* parent, const QString& name, const QString& title, const QString& message,
                             const QString& confirmLabel, bool isDestructive, std::function<void(bool isConfirmed)> answer,
                             const QString& cancelLabel = QStringLiteral("Vazgeç"));

}  // namespace korvala
