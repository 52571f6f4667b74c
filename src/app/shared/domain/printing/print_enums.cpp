/*
 * Maps the printing enumerations to their stored names and back through one constant table per
 * enumeration. Names, message texts, lookups and member lists are all derived from these tables,
 * so a renamed entry changes both what is written and what can be read back. Lookup comes in two
 * strengths: the FromName functions return none for an unknown name, and the parse functions pass
 * that result to required, which throws. requiredLanguage ties each document kind to a printer
 * language.
 */
#include "domain/printing/print_enums.h"

#include <array>
#include <utility>

#include "platform/errors.h"

namespace korvala {

namespace {

// The size is spelled out at each table, so it has to grow with the enumeration. Too many pairs
// fail to compile, but a size larger than the list leaves trailing entries with the zero
// enumerator and a null name, and membersOf would then list the first member again.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

constexpr NameTable<PrintDocumentKind, 3> documentKindNames{{
    {PrintDocumentKind::receipt, "receipt"},
    {PrintDocumentKind::productLabel, "productLabel"},
    {PrintDocumentKind::orderLabel, "orderLabel"},
}};

constexpr NameTable<PrinterLanguage, 2> languageNames{{
    {PrinterLanguage::escPos, "escPos"},
    {PrinterLanguage::tspl, "tspl"},
}};

constexpr NameTable<PrinterTransportKind, 6> transportKindNames{{
    {PrinterTransportKind::tcp, "tcp"},
    {PrinterTransportKind::windowsSpooler, "windowsSpooler"},
    {PrinterTransportKind::usb, "usb"},
    {PrinterTransportKind::bluetooth, "bluetooth"},
    {PrinterTransportKind::embedded, "embedded"},
    {PrinterTransportKind::cloudRelay, "cloudRelay"},
}};

// These strings are what a job's state column holds; changing one makes rows stored under the old
// name throw in parsePrintJobState.
constexpr NameTable<PrintJobState, 11> jobStateNames{{
    {PrintJobState::created, "created"},
    {PrintJobState::queued, "queued"},
    {PrintJobState::rendering, "rendering"},
    {PrintJobState::sending, "sending"},
    {PrintJobState::delivered, "delivered"},
    {PrintJobState::retryWait, "retryWait"},
    {PrintJobState::awaitingUserCheck, "awaitingUserCheck"},
    {PrintJobState::confirmed, "confirmed"},
    {PrintJobState::rejected, "rejected"},
    {PrintJobState::failed, "failed"},
    {PrintJobState::cancelled, "cancelled"},
}};

// Event types are only turned into names; no lookup back or member list uses this table.
constexpr NameTable<PrintCoordinatorEventType, 6> eventTypeNames{{
    {PrintCoordinatorEventType::claimed, "claimed"},
    {PrintCoordinatorEventType::rendered, "rendered"},
    {PrintCoordinatorEventType::delivered, "delivered"},
    {PrintCoordinatorEventType::failed, "failed"},
    {PrintCoordinatorEventType::retryScheduled, "retryScheduled"},
    {PrintCoordinatorEventType::awaitingUserCheck, "awaitingUserCheck"},
}};

template <typename Enum, std::size_t N>
QString nameIn(const NameTable<Enum, N>& table, Enum value) {
    for (const auto& [member, name] : table) {
        if (member == value) return QString::fromLatin1(name);
    }
    // Reached when a value has no table entry. Debug builds stop here; with assertions off the
    // caller gets a null string.
    Q_ASSERT(false);
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> findIn(const NameTable<Enum, N>& table, const QString& name) {
    for (const auto& [member, memberName] : table) {
        // The comparison is case-sensitive and takes the whole name: "tspl" matches, "TSPL" does
        // not.
        if (name == QLatin1String(memberName)) return member;
    }
    return std::nullopt;
}

// The result follows table order, so the tables must list their entries as the enumeration
// declares them for the member lists to keep declaration order.
template <typename Enum, std::size_t N>
std::vector<Enum> membersOf(const NameTable<Enum, N>& table) {
    std::vector<Enum> members;
    for (const auto& entry : table) members.push_back(entry.first);
    return members;
}

// enumName serves only the error text: the name "fax" for a document kind gives "PrintDocumentKind
// için geçersiz değer: fax".
template <typename Enum>
Enum required(std::optional<Enum> found, const char* enumName, const QString& name) {
    if (!found) {
        throw ArgumentError(QStringLiteral("%1 için geçersiz değer: %2").arg(QLatin1String(enumName), name));
    }
    return *found;
}

}  // namespace

const std::vector<PrintDocumentKind>& allPrintDocumentKinds() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto members = membersOf(documentKindNames);
    return members;
}
const std::vector<PrinterTransportKind>& allPrinterTransportKinds() {
    static const auto members = membersOf(transportKindNames);
    return members;
}
const std::vector<PrintJobState>& allPrintJobStates() {
    static const auto members = membersOf(jobStateNames);
    return members;
}

QString printingName(PrintDocumentKind value) { return nameIn(documentKindNames, value); }
QString printingName(PrinterLanguage value) { return nameIn(languageNames, value); }
QString printingName(PrinterTransportKind value) { return nameIn(transportKindNames, value); }
QString printingName(PrintJobState value) { return nameIn(jobStateNames, value); }
QString printingName(PrintCoordinatorEventType value) { return nameIn(eventTypeNames, value); }

QString printingText(PrintDocumentKind value) { return QStringLiteral("PrintDocumentKind.") + printingName(value); }
QString printingText(PrinterLanguage value) { return QStringLiteral("PrinterLanguage.") + printingName(value); }
QString printingText(PrinterTransportKind value) {
    return QStringLiteral("PrinterTransportKind.") + printingName(value);
}
QString printingText(PrintJobState value) { return QStringLiteral("PrintJobState.") + printingName(value); }
QString printingText(PrintCoordinatorEventType value) {
    return QStringLiteral("PrintCoordinatorEventType.") + printingName(value);
}

std::optional<PrintDocumentKind> printDocumentKindFromName(const QString& name) {
    return findIn(documentKindNames, name);
}
std::optional<PrinterLanguage> printerLanguageFromName(const QString& name) { return findIn(languageNames, name); }
std::optional<PrinterTransportKind> printerTransportKindFromName(const QString& name) {
    return findIn(transportKindNames, name);
}
std::optional<PrintJobState> printJobStateFromName(const QString& name) { return findIn(jobStateNames, name); }

PrintDocumentKind parsePrintDocumentKind(const QString& name) {
    return required(printDocumentKindFromName(name), "PrintDocumentKind", name);
}
PrinterLanguage parsePrinterLanguage(const QString& name) {
    return required(printerLanguageFromName(name), "PrinterLanguage", name);
}
PrinterTransportKind parsePrinterTransportKind(const QString& name) {
    return required(printerTransportKindFromName(name), "PrinterTransportKind", name);
}
PrintJobState parsePrintJobState(const QString& name) {
    return required(printJobStateFromName(name), "PrintJobState", name);
}

PrinterLanguage requiredLanguage(PrintDocumentKind kind) {
    // With no default label, compilers can warn about a new kind that has no case; the return
    // after the switch would give such a kind ESC/POS.
    switch (kind) {
        case PrintDocumentKind::receipt: return PrinterLanguage::escPos;
        case PrintDocumentKind::productLabel:
        case PrintDocumentKind::orderLabel: return PrinterLanguage::tspl;
    }
    return PrinterLanguage::escPos;
}

}  // namespace korvala
