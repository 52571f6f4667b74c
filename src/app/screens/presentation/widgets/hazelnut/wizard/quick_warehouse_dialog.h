#pragma once

class QDialog;

namespace korvala {

class HazelnutWizardView;

// "Hızlı Depo / Silo Ekle": behind the stock right, a name field and "Vazgeç" / "Ekle". A saved
// warehouse closes it and becomes the wizard's selected one; a failed save leaves it open. The
// dialog, or none when the right was refused (the refusal dialog is shown instead).
QDialog* openQuickWarehouseDialog(HazelnutWizardView& wizard);

}  // namespace korvala
