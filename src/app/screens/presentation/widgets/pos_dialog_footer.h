#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace korvala {

struct PosDialogFooterConfig {
    QString cancelLabel = QStringLiteral("İptal");
    std::function<void()> onCancel;
    QString confirmLabel = QStringLiteral("Kaydet");
    // None disables the confirm button.
    std::function<void()> onConfirm;
    // Red confirm (#DC2626) instead of green (#11875D).
    bool isDestructive = false;
    // Both disabled, a white spinner in place of the confirm label.
    bool isBusy = false;
};

// The two buttons at the foot of a dialog: an outlined cancel (two parts of the width) and a
// filled confirm (three parts), both 50 high. Enter anywhere in its window confirms while the
// confirm button is enabled; on a focused cancel button Enter cancels.
class PosDialogFooter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int buttonHeight = 50;

    explicit PosDialogFooter(PosDialogFooterConfig config = {}, QWidget* parent = nullptr);

    void setConfig(PosDialogFooterConfig config);
    void setBusy(bool isBusy);
    const PosDialogFooterConfig& config() const { return config_; }

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The spinner shown while busy.
    QWidget* spinner() const { return spinner_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    PosDialogFooterConfig config_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    QWidget* spinner_;
    QPointer<QWidget> filteredWindow_;
};

}  // namespace korvala
