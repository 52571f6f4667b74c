/*
 * Tests the catalogue's filter and sort choice on two levels. The first tests work on
 * ProductFilterSortChoices alone: which values are handed back, and how categories are sorted and
 * searched. The fixture then opens the real dialog in a sheet over a window, presses its chips,
 * entries and footer buttons, and records every choice handed to the apply callback. On both
 * levels "no choice" is an empty optional, and the default sort counts as no choice.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/shared_screens/themed_fixture.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_filter_sheet.h"
#include "presentation/widgets/sales/product_filter_sort_dialog.h"

namespace korvala::testing {
namespace {

// Lets the tables below be written as plain literals; fromUtf8 is needed for the Turkish letters.
std::vector<QString> names(std::initializer_list<const char*> texts) {
    std::vector<QString> result;
    for (const char* text : texts) result.push_back(QString::fromUtf8(text));
    return result;
}

TEST(ProductFilterSortChoicesTest, TheDefaultSortIsHandedBackAsNone) {
    const ProductFilterSortChoices untouched({}, std::nullopt, std::nullopt, std::nullopt);
    // The screen always needs a selected sort, so none is shown as "name_asc" and turned back into
    // none by applied().
    EXPECT_EQ(untouched.selectedSort(), QStringLiteral("name_asc"));
    EXPECT_EQ(untouched.applied(), ProductFilterChoice{});

    ProductFilterSortChoices choices({}, std::nullopt, QStringLiteral("price_desc"), std::nullopt);
    // Choosing the default by hand has to give the same result as never touching the sort,
    // otherwise the catalogue would count as sorted by choice.
    choices.selectSort(QStringLiteral("name_asc"));
    EXPECT_EQ(choices.applied().sortBy, std::nullopt);
    choices.selectSort(QStringLiteral("best_selling"));
    choices.selectStock(QStringLiteral("critical"));
    choices.selectCategory(QStringLiteral("Çay"));
    EXPECT_EQ(choices.applied(), (ProductFilterChoice{QStringLiteral("Çay"), QStringLiteral("best_selling"),
                                                      QStringLiteral("critical")}));
    // These two choices come with an explanation for the user, which the dialog shows in its note
    // labels.
    EXPECT_FALSE(choices.sortNote().isEmpty());
    EXPECT_FALSE(choices.stockNote().isEmpty());
    // "Tümü" and "Tüm Kategoriler" carry the empty key.
    choices.selectStock(QString());
    choices.selectCategory(QString());
    // The empty key clears its own field and nothing else: the sort picked earlier is still there.
    EXPECT_EQ(choices.applied(), (ProductFilterChoice{std::nullopt, QStringLiteral("best_selling"), std::nullopt}));
}

TEST(ProductFilterSortChoicesTest, CategoriesSortAndMatchTheTurkishWay) {
    ProductFilterSortChoices choices(names({"Ürün", "Içki", "İlaç", "Cam", "Çorap"}), std::nullopt, std::nullopt,
                                     std::nullopt);
    // In the Turkish alphabet "ç" follows "c", "ı" comes before "i" and "ü" follows "u". Sorting
    // by character code would move the accented capitals behind all plain ones.
    EXPECT_EQ(choices.candidateCategories(), names({"Cam", "Çorap", "Içki", "İlaç", "Ürün"}));
    // Both sides are folded before matching, and the query may stand anywhere in the name. "ic"
    // finds "Içki", folded to "icki", but not "ilac"; "c" also finds "İlaç" through its last
    // letter. An empty query brings the full list back.
    const std::vector<std::pair<const char*, std::vector<QString>>> queries = {
        {"ilac", names({"İlaç"})}, {"İLAÇ", names({"İlaç"})}, {"ic", names({"Içki"})},
        {"c", names({"Cam", "Çorap", "Içki", "İlaç"})},    {"zz", {}},  {"", names({"Cam", "Çorap", "Içki", "İlaç", "Ürün"})},
    };
    for (const auto& [query, expected] : queries) {
        choices.setCategoryQuery(QString::fromUtf8(query));
        EXPECT_EQ(choices.candidateCategories(), expected) << query;
    }

    // Repeats and blanks go; a chosen category the caller no longer offers stays.
    const ProductFilterSortChoices stale(names({"Un", "Şeker", "Un", "  ", "", "çay", "Içecek"}), QStringLiteral("Eski"),
                                         std::nullopt, std::nullopt);
    // Case does not count in the order, so the lower-case "çay" comes before "Eski". The chosen
    // "Eski" is sorted in like the others, because the user could not see or keep the current
    // filter if it were missing.
    EXPECT_EQ(stale.candidateCategories(), names({"çay", "Eski", "Içecek", "Şeker", "Un"}));
}

// Keeps a shown window as the parent of the sheet, since the window's width decides which form the
// sheet takes.
class ProductFilterSortDialogTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        window_ = std::make_unique<QWidget>();
        window_->resize(1152, 800);
        window_->show();
    }
    void TearDown() override {
        // The sheet is closed and its events are processed while the parent window still exists. A
        // test may have closed it already, hence the null check.
        if (sheet_) sheet_->reject();
        QCoreApplication::processEvents();
        window_.reset();
        ThemedTest::TearDown();
    }
    // Opens the sheet and returns the dialog inside it, found by type among the sheet's children.
    // The reference is good as long as the sheet lives, so a test that opens a second one has to
    // use the newly returned dialog.
    ProductFilterSortDialog& open(std::vector<QString> categories, std::optional<QString> category = std::nullopt,
                                  std::optional<QString> sort = std::nullopt, std::optional<QString> stock = std::nullopt) {
        ProductFilterSortDialog::Inputs inputs;
        inputs.categoryOptions = std::move(categories);
        inputs.currentCategory = std::move(category);
        inputs.currentSort = std::move(sort);
        inputs.currentStockFilter = std::move(stock);
        inputs.onApplyFilters = [this](const ProductFilterChoice& choice) { applied_.push_back(choice); };
        sheet_ = ProductFilterSortDialog::open(window_.get(), std::move(inputs));
        QCoreApplication::processEvents();
        auto* dialog = sheet_->findChild<ProductFilterSortDialog*>();
        EXPECT_TRUE(dialog);
        return *dialog;
    }
    bool saveSheet(const QString& name) {
        QCoreApplication::processEvents();
        return sheet_->grab().save(screenPath(name));
    }
    // Events are processed after the click so that labels, checked states and a closing sheet are
    // up to date for the next check.
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // What the screen shows as chosen: the sort, the stock chips checked and the category.
    static QStringList shownChoice(ProductFilterSortDialog& dialog) {
        QStringList shown{dialog.sortBox()->currentText()};
        for (const char* label : {"Tümü", "Stokta", "Tükenen", "Kritik Stok"}) {
            if (dialog.stockChip(QString::fromUtf8(label))->isChecked()) shown.append(QString::fromUtf8(label));
        }
        for (const QString& label : dialog.categoryLabels()) {
            if (dialog.categoryEntry(label)->isChecked()) shown.append(label);
        }
        return shown;
    }

    std::unique_ptr<QWidget> window_;
    // A QPointer turns null when the sheet is deleted, so the tests can still ask about it after
    // closing.
    QPointer<PosFilterSheet> sheet_;
    std::vector<ProductFilterChoice> applied_;
};

TEST_F(ProductFilterSortDialogTest, ApplyWithoutChangesHandsBackThreeNonesAndCloses) {
    ProductFilterSortDialog& dialog = open(names({"Cam", "Un"}));
    EXPECT_EQ(shownChoice(dialog), (QStringList{"Ürün Adı (A → Z)", "Tümü", "Tüm Kategoriler"}));
    EXPECT_EQ(sheet_->footer()->cancelButton()->text(), QStringLiteral("Temizle"));
    EXPECT_TRUE(saveSheet(QStringLiteral("product_filter_dialog_default")));
    press(sheet_->footer()->confirmButton());
    // Exactly one call is expected, holding three empty optionals, although the screen shows a
    // sort, a stock chip and a category as chosen.
    EXPECT_EQ(applied_, std::vector<ProductFilterChoice>{ProductFilterChoice{}});
    // Closed may mean deleted or just hidden, and either is accepted.
    EXPECT_TRUE(!sheet_ || !sheet_->isVisible());
}

TEST_F(ProductFilterSortDialogTest, ClearResetsTheScreenOnlyAndTheSheetStaysOpen) {
    ProductFilterSortDialog& dialog =
        open(names({"Cam", "Un", "Çorap"}), QStringLiteral("Un"), QStringLiteral("price_desc"), QStringLiteral("out_of_stock"));
    EXPECT_EQ(shownChoice(dialog), (QStringList{"Fiyat: Yüksekten Düşüğe", "Tükenen", "Un"}));
    // The sheet's cancel button carries the text "Temizle" here: it resets the choices and does
    // not close the sheet.
    press(sheet_->footer()->cancelButton());
    EXPECT_TRUE(sheet_ && sheet_->isVisible());
    EXPECT_TRUE(applied_.empty());
    EXPECT_EQ(shownChoice(dialog), (QStringList{"Ürün Adı (A → Z)", "Tümü", "Tüm Kategoriler"}));

    // Choosing again after the reset, then closing without "Uygula": still nothing handed back.
    press(dialog.stockChip(QStringLiteral("Kritik Stok")));
    EXPECT_TRUE(dialog.stockNoteLabel()->isVisible());
    // A second press on the same chip must leave it checked; it does not switch back to "Tümü".
    press(dialog.stockChip(QStringLiteral("Kritik Stok")));
    EXPECT_EQ(shownChoice(dialog), (QStringList{"Ürün Adı (A → Z)", "Kritik Stok", "Tüm Kategoriler"}));
    sheet_->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(applied_.empty());
}

TEST_F(ProductFilterSortDialogTest, ChoicesMadeOnScreenAreWhatApplyHandsBack) {
    ProductFilterSortDialog& dialog = open(names({"Cam", "Un"}));
    dialog.sortBox()->setFocus();
    const int bestSelling = dialog.sortBox()->findText(QStringLiteral("En Çok Satanlar"));
    dialog.sortBox()->setCurrentIndex(bestSelling);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand to stand for that choice.
    emit dialog.sortBox()->activated(bestSelling);
    EXPECT_TRUE(dialog.sortNoteLabel()->isVisible());
    EXPECT_EQ(dialog.sortNoteLabel()->text(), QStringLiteral("Satış ve siparişlerdeki toplam satılan miktara göre."));
    press(dialog.stockChip(QStringLiteral("Stokta")));
    // On the mark: the entry is as wide as the sheet, its text is not.
    QRadioButton* un = dialog.categoryEntry(QStringLiteral("Un"));
    QTest::mouseClick(un, Qt::LeftButton, {}, QPoint(8, un->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.categoryEntry(QStringLiteral("Un"))->isChecked());
    press(sheet_->footer()->confirmButton());
    // The fields are in the order category, sort, stock.
    EXPECT_EQ(applied_, (std::vector<ProductFilterChoice>{{QStringLiteral("Un"), QStringLiteral("best_selling"),
                                                           QStringLiteral("in_stock")}}));
}

TEST_F(ProductFilterSortDialogTest, TheCategorySearchAppearsFromSevenCategoriesAndFoldsTurkish) {
    // Six categories are one too few: the search field is not created at all, so the accessor
    // gives null and not a hidden field.
    EXPECT_EQ(open(names({"Ürün", "Içki", "İlaç", "Cam", "Çorap", "Un"})).categorySearch(), nullptr);
    sheet_->reject();
    QCoreApplication::processEvents();

    ProductFilterSortDialog& dialog = open(names({"Ürün", "Içki", "İlaç", "Cam", "Çorap", "Un", "Şeker"}));
    ASSERT_NE(dialog.categorySearch(), nullptr);
    // Eight labels for seven categories, as "Tüm Kategoriler" always leads the list.
    EXPECT_EQ(dialog.categoryLabels(),
              (QStringList{"Tüm Kategoriler", "Cam", "Çorap", "Içki", "İlaç", "Şeker", "Un", "Ürün"}));
    EXPECT_FALSE(dialog.noCategoryLabel()->isVisible());
    EXPECT_TRUE(saveSheet(QStringLiteral("product_filter_dialog_seven")));
    QTest::keyClicks(dialog.categorySearch(), QStringLiteral("ilac"));
    // "Tüm Kategoriler" is not subject to the search, so the way back to no category stays open
    // even when nothing matches.
    EXPECT_EQ(dialog.categoryLabels(), (QStringList{"Tüm Kategoriler", "İlaç"}));
    // Empties the field first, since keyClicks would otherwise add to the "ilac" already there.
    dialog.categorySearch()->clear();
    QTest::keyClicks(dialog.categorySearch(), QStringLiteral("kahve"));
    EXPECT_EQ(dialog.categoryLabels(), QStringList{"Tüm Kategoriler"});
    EXPECT_TRUE(dialog.noCategoryLabel()->isVisible());
    EXPECT_TRUE(saveSheet(QStringLiteral("product_filter_dialog_nothing_found")));

    // The reset covers the category search too. With "kahve" left in the field, the list would
    // still be cut down to one label.
    press(sheet_->footer()->cancelButton());
    EXPECT_TRUE(dialog.categorySearch()->text().isEmpty());
    EXPECT_EQ(dialog.categoryLabels().size(), 8);
}

TEST_F(ProductFilterSortDialogTest, ANarrowWindowGetsTheBottomSheet) {
    // The window is made narrow before opening, so that the sheet finds this width when it picks
    // its form.
    window_->resize(390, 800);
    open(names({"Ürün", "Içki", "İlaç", "Cam", "Çorap", "Un", "Şeker"}), QStringLiteral("İlaç"),
         QStringLiteral("best_selling"), QStringLiteral("critical"));
    EXPECT_TRUE(sheet_->isBottomSheet());
    EXPECT_TRUE(saveSheet(QStringLiteral("product_filter_dialog_narrow")));
}

}  // namespace
}  // namespace korvala::testing
