#pragma once

#include <QCoro/QCoroTask>
#include <optional>

#include "domain/models/money_cents.h"

class QWidget;

namespace korvala {

// "Sabah Kasa Devri (Avans)" over `parent`, prefilled with `current` when it is above 0:
// none for "İptal" or Esc, else the field read (0 when empty or unreadable). Opened with
// open() and awaited; it deletes itself when closed, also when `parent` goes.
QCoro::Task<std::optional<MoneyCents>> askOpeningCash(QWidget* parent, MoneyCents current);

}  // namespace korvala
