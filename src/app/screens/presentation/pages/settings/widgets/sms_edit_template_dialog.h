#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "platform/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvala {

class PosDialogFooter;

// Edits one template's name, event and WhatsApp text, with buttons that put placeholders at
// the caret. "Kaydet" hands the finished entry to `onSave` and closes; the list is the page's.
class SmsEditTemplateDialog final : public QDialog {
    Q_OBJECT

public:
    SmsEditTemplateDialog(std::optional<Json> entry, std::function<void(Json)> onSave,
                          QString channel = QStringLiteral("whatsapp"), QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* eventBox() const { return event_; }
    QPlainTextEdit* messageField() const { return message_; }
    QLabel* nameError() const { return nameError_; }
    QLabel* messageError() const { return messageError_; }
    PosDialogFooter* footer() const { return footer_; }
    QPushButton* placeholderButton(const QString& placeholder) const;
    QString selectedEvent() const { return selectedEvent_; }

    void insertPlaceholder(const QString& placeholder);
    // "Kaydet": nothing happens while a field is invalid.
    void trySave();

private:
    const std::optional<Json> opened_;
    const std::function<void(Json)> onSave_;
    const QString channel_;
    QString selectedEvent_;
    QLabel* title_;
    QLineEdit* name_;
    QLabel* nameError_;
    QComboBox* event_;
    QPlainTextEdit* message_;
    QLabel* messageError_;
    PosDialogFooter* footer_;
};

}  // namespace korvala
