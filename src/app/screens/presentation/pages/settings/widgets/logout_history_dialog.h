#pragma once

#include <QDialog>

#include "presentation/controllers/logout_history_view.h"

namespace korvala {

// "Oturum & Çıkış Geçmişi": the last recorded logout and the earlier ones, read once by the
// caller. Only reads; closed by "Kapat" or Esc.
class LogoutHistoryDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 480;

    explicit LogoutHistoryDialog(const LogoutHistoryView& view, QWidget* parent = nullptr);
};

}  // namespace korvala
