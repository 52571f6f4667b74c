/*
 * Turns recipe rows into grams, kuruş costs and pack counts, rescales ratio lists to 100 and
 * writes a result out as Turkish text. calculate() fills one result in stages: cleaned ratios,
 * grams per row, totals, costs and finally packs. Each stage reads what earlier ones left there,
 * so their order matters. Grams are rounded per row before they are summed, which keeps the total
 * equal to the rows shown.
 */
#include "domain/services/mixture_calculator_service.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/utils/calculator_numbers.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using calculator::cleanNonNegative;
using calculator::round2;

// The first row the reference id names; else the first with a positive ratio; else none.
std::optional<std::size_t> referenceRow(const std::vector<MixtureIngredientInput>& rows,
                                        const std::vector<double>& ratios, const std::optional<QString>& id) {
    // With duplicate ids the first row wins, and an id that matches no row falls through to the
    // ratio search. A named row is returned even when its ratio is 0; calculate() then gives every
    // row 0 g instead of choosing another reference.
    if (id) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == *id) return i;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (ratios[i] > 0) return i;
    }
    return std::nullopt;
}

// A price of zero counts as no price, so it can't switch costs on by itself.
bool hasPrice(const MixtureIngredientInput& row) { return row.costPerKg && row.costPerKg->value() > 0; }

// Row costs and their sum; false when a figure leaves the kuruş range.
bool priceRows(const std::vector<MixtureIngredientInput>& rows, MixtureCalculationResult& result) {
    // Costs are written row by row, so a false return leaves the result half filled; calculate()
    // must follow it with clearCosts().
    std::int64_t total = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MixtureIngredientResult& item = result.items[i];
        if (!hasPrice(rows[i])) {
            item.cost = MoneyCents::zero;
            continue;
        }
        // The price is per kilogram, hence the division: 250 g at 12000 kuruş is 12000 * 0.25 =
        // 3000 kuruş.
        item.cost = calculator::timesOrNone(*rows[i].costPerKg, item.grams / 1000);
        // The builtin reports an overflowing sum instead of running into undefined signed
        // overflow.
        if (!item.cost || __builtin_add_overflow(total, item.cost->value(), &total)) return false;
    }
    result.totalCost = MoneyCents(total);
    // Skipped at zero weight to avoid dividing by zero. Otherwise 3000 kuruş over 0.5 kg gives
    // 6000 kuruş per kg. A very small weight can push the quotient out of range; the catch turns
    // that into false, so the exception doesn't reach the caller.
    if (result.totalKg > 0) {
        try {
            result.costPerKg = MoneyCents(MoneyCents::roundHalfAwayFromZero(static_cast<double>(total) / result.totalKg));
        } catch (const ArgumentError&) {
            return false;
        }
    }
    return true;
}

// Runs before packRows(), which sees hasCost false and so leaves the cost per pack empty as well.
void clearCosts(MixtureCalculationResult& result) {
    result.hasCost = false;
    result.totalCost = MoneyCents::zero;
    result.costPerKg = MoneyCents::zero;
    for (MixtureIngredientResult& item : result.items) item.cost.reset();
}

void packRows(std::optional<double> packSizeGrams, MixtureCalculationResult& result) {
    if (!packSizeGrams || !std::isfinite(*packSizeGrams) || *packSizeGrams <= 0) return;
    const double pack = round2(*packSizeGrams);
    if (pack <= 0) return;  // below half a hundredth of a gram: no pack to fill
    result.packSizeGrams = pack;
    if (result.totalGrams > 0) {
        // A hair added so that a total typed as an exact multiple fills its last pack.
        const double count = std::floor((result.totalGrams + 0.0001) / pack);
        // Capped before the cast, because converting a double beyond the int range is undefined.
        // Example: 1000 g in packs of 300 g gives floor(3.33) = 3 packs.
        result.packCount = count >= 2147483647.0 ? 2147483647 : static_cast<int>(count);
        // 1000 - 3 * 300 leaves 100 g. The floor at 0 absorbs floating-point residue, as when 3 *
        // 0.1 comes out slightly above 0.3.
        result.leftoverGrams = round2(std::max(0.0, result.totalGrams - result.packCount * pack));
    }
    // Based on the rounded price per kg, so packs times this cost can differ a little from
    // totalCost. It is set even when the batch fills no pack.
    if (result.hasCost) result.costPerPack = calculator::timesOrNone(result.costPerKg, pack / 1000);
}

}  // namespace

MixtureCalculationResult MixtureCalculatorService::calculate(const std::vector<MixtureIngredientInput>& ingredients,
                                                             MixtureCalculationMode mode,
                                                             std::optional<double> packSizeGrams,
                                                             const std::optional<QString>& referenceIngredientId,
                                                             double referenceWeightGrams, double batchWeightGrams) {
    const double batch = cleanNonNegative(batchWeightGrams);
    const double reference = cleanNonNegative(referenceWeightGrams);
    MixtureCalculationResult result;
    std::vector<double> ratios;
    ratios.reserve(ingredients.size());
    double sum = 0;
    for (const MixtureIngredientInput& row : ingredients) {
        ratios.push_back(cleanNonNegative(row.ratioPercent));
        sum += ratios.back();
        // One priced row is enough to turn costs on for the whole result; clearCosts() can still
        // turn them off later.
        result.hasCost = result.hasCost || hasPrice(row);
    }
    result.ratioSum = round2(sum);

    std::optional<double> gramsPerPercent;
    if (mode == MixtureCalculationMode::byIngredientWeight) {
        const std::optional<std::size_t> row = referenceRow(ingredients, ratios, referenceIngredientId);
        // Example: a reference row of 25 % weighing 500 g gives 20 g per percent, so a 60 % row
        // gets 1200 g. Without a usable row or weight this stays empty and all rows get 0 g.
        if (row && ratios[*row] > 0 && reference > 0) gramsPerPercent = reference / ratios[*row];
    }

    double gramsSum = 0;
    result.items.reserve(ingredients.size());
    for (std::size_t i = 0; i < ingredients.size(); ++i) {
        MixtureIngredientResult item;
        item.id = ingredients[i].id;
        item.name = ingredients[i].name.trimmed();
        if (item.name.isEmpty()) item.name = QStringLiteral("Malzeme ") + QString::number(i + 1);
        item.ratioPercent = round2(ratios[i]);
        // A ratio of 40 in a sum of 80 is a share of 50 %. The check avoids dividing by zero when
        // all ratios are 0.
        item.sharePercent = result.ratioSum > 0 ? round2(ratios[i] / result.ratioSum * 100) : 0;
        switch (mode) {
            // Divided by 100 and not by the ratio sum: 85 % of a 2000 g batch is 1700 g whatever
            // the other rows add up to.
            case MixtureCalculationMode::byBatchWeight: item.grams = round2(ratios[i] / 100 * batch); break;
            case MixtureCalculationMode::byIngredientWeight:
                item.grams = gramsPerPercent ? round2(*gramsPerPercent * ratios[i]) : 0;
                break;
        }
        item.kg = item.grams / 1000;
        gramsSum += item.grams;
        result.items.push_back(std::move(item));
    }
    result.totalGrams = round2(gramsSum);
    result.totalKg = result.totalGrams / 1000;
    if (result.hasCost && !priceRows(ingredients, result)) clearCosts(result);

    // At most one of these two is above 0: a sum of 80 gives 20 missing and 0 excess.
    result.missingPercent = round2(std::max(0.0, 100 - result.ratioSum));
    result.excessPercent = round2(std::max(0.0, result.ratioSum - 100));
    // ratioSum already has two decimals, so the tolerance only absorbs floating-point residue;
    // 99.99 is not balanced. An empty recipe never is.
    result.isBalanced = !ingredients.empty() && std::abs(result.ratioSum - 100) < 0.01;
    packRows(packSizeGrams, result);
    return result;
}

std::vector<double> MixtureCalculatorService::normalizeToHundred(const std::vector<double>& values) {
    if (values.empty()) return {};
    std::vector<double> result;
    result.reserve(values.size());
    double sum = 0;
    for (const double value : values) sum += cleanNonNegative(value);
    if (sum > 0) {
        double newSum = 0;
        for (const double value : values) {
            result.push_back(round2(cleanNonNegative(value) / sum * 100));
            newSum += result.back();
        }
        // Rounding each entry can miss 100 in either direction. Values 1, 1, 1 give 33.33 each and
        // a remainder of 0.01, so the first becomes 33.34; six equal values give 16.67 each and
        // -0.02, so the first becomes 16.65.
        const double remainder = round2(100 - newSum);
        if (remainder != 0) {
            const auto largest = std::max_element(result.begin(), result.end());  // first of equals
            *largest = round2(std::max(0.0, *largest + remainder));
        }
        return result;
    }
    // No usable value to scale from, so all entries get an equal share: four zeros become 25 each.
    // The early return for an empty list protects this division and front() below.
    const double share = round2(100.0 / static_cast<double>(values.size()));
    double shares = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        result.push_back(share);
        shares += share;
    }
    result.front() = round2(share + round2(100 - shares));
    return result;
}

QString MixtureCalculatorService::buildShareSummary(const MixtureCalculationResult& result) {
    const auto q = [](double value, int digits) { return NumberFormatting::toTurkishQuantity(value, digits); };
    const auto money = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); };
    const QString dot = QStringLiteral(" \u00B7 ");
    QString text;
    const auto line = [&text](const QString& content) { text += content + QLatin1Char('\n'); };

    line(QStringLiteral("Karışım Reçete Özeti"));
    line(QStringLiteral("Toplam Parti: ") + q(result.totalKg, 3) + QStringLiteral(" kg (") + q(result.totalGrams, 1) +
         QStringLiteral(" g)") + dot + QStringLiteral("Oran Toplamı: %") + q(result.ratioSum, 2));
    line(QStringLiteral("---"));
    for (const MixtureIngredientResult& item : result.items) {
        const QString weight = item.grams >= 1000 ? q(item.kg, 3) + QStringLiteral(" kg") : q(item.grams, 1) + QStringLiteral(" g");
        QString row = QStringLiteral("\u2022 ") + item.name + QStringLiteral(": %") + q(item.ratioPercent, 2) +
                      QStringLiteral(" -> ") + weight;
        // An unpriced row beside priced ones has a cost of zero, not none, so its zero amount is
        // printed too.
        if (result.hasCost && item.cost) row += QStringLiteral(" (") + money(*item.cost) + QStringLiteral(")");
        line(row);
    }
    if (result.packSizeGrams && *result.packSizeGrams > 0) {
        line(QStringLiteral("---"));
        QString packs = QStringLiteral("Paket/Kavanoz (") + q(*result.packSizeGrams, 1) + QStringLiteral(" g): ") +
                        QString::number(result.packCount) + QStringLiteral(" adet");
        // Leftovers of 0.1 g or less are not mentioned.
        if (result.leftoverGrams > 0.1) packs += dot + QStringLiteral("Artan: ") + q(result.leftoverGrams, 1) + QStringLiteral(" g");
        line(packs);
        if (result.hasCost && result.costPerPack) line(QStringLiteral("1 Paket Maliyeti: ") + money(*result.costPerPack));
    }
    if (result.hasCost) {
        line(QStringLiteral("---"));
        line(QStringLiteral("1 kg Maliyeti: ") + money(result.costPerKg));
        line(QStringLiteral("Toplam Maliyet: ") + money(result.totalCost));
    }
    // Removes the line break that the last line() call added.
    return text.trimmed();
}

}  // namespace korvala
