#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace korvala {

class PosDialogFooter;

// Asks for the name of a custom recipe. "Kaydet" accepts only a name that is not blank (the
// dialog stays open otherwise); "Vazgeç" rejects. name() is the trimmed name once accepted.
class MixtureSavePresetDialog final : public QDialog {
    Q_OBJECT

public:
    explicit MixtureSavePresetDialog(QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameField() const { return name_; }
    PosDialogFooter* footer() const { return footer_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* name_;
    PosDialogFooter* footer_;
};

}  // namespace korvala
