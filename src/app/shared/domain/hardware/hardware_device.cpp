/*
 * Converts registry devices to and from JSON and their enum members to and from text. One name
 * table per enum serves both directions, so what toJson writes is what fromJson looks up. Reading
 * goes through small helpers that either return a checked value or throw through refuseDevice,
 * which names the field and the broken rule. copyWith derives an altered device and leaves the
 * source as it is.
 */
#include "domain/hardware/hardware_device.h"

#include <array>
#include <utility>

#include "platform/errors.h"

namespace korvala {

namespace {

// The entry count is part of the type, so a new enum member needs a new row and a larger count.
// Without its row the member still compiles, but is written as empty text and refused on reading.
template <class E, std::size_t N>
using NameTable = std::array<std::pair<E, const char*>, N>;

constexpr NameTable<HardwareDeviceType, 5> kTypeNames{{
    {HardwareDeviceType::receiptPrinter, "receiptPrinter"},
    {HardwareDeviceType::labelPrinter, "labelPrinter"},
    {HardwareDeviceType::scale, "scale"},
    {HardwareDeviceType::paymentTerminal, "paymentTerminal"},
    {HardwareDeviceType::barcodeScanner, "barcodeScanner"},
}};
constexpr NameTable<HardwareConnectionType, 7> kConnectionNames{{
    {HardwareConnectionType::embedded, "embedded"},
    {HardwareConnectionType::windows, "windows"},
    {HardwareConnectionType::bluetooth, "bluetooth"},
    {HardwareConnectionType::serial, "serial"},
    {HardwareConnectionType::tcp, "tcp"},
    {HardwareConnectionType::keyboard, "keyboard"},
    {HardwareConnectionType::cloud, "cloud"},
}};
constexpr NameTable<HardwareDeviceStatus, 6> kStatusNames{{
    {HardwareDeviceStatus::unverified, "unverified"},
    {HardwareDeviceStatus::testing, "testing"},
    {HardwareDeviceStatus::ready, "ready"},
    {HardwareDeviceStatus::offline, "offline"},
    {HardwareDeviceStatus::error, "error"},
    {HardwareDeviceStatus::disabled, "disabled"},
}};

// Gives a null QString for a value that has no row, for example one cast from an integer outside
// the enum.
template <class E, std::size_t N>
QString nameIn(const NameTable<E, N>& table, E value) {
    for (const auto& [member, name] : table) {
        if (member == value) return QString::fromLatin1(name);
    }
    return {};
}

// The comparison is exact and case-sensitive: "tcp" finds its member, "TCP" and " tcp" give
// nullopt.
template <class E, std::size_t N>
std::optional<E> valueIn(const NameTable<E, N>& table, const QString& name) {
    for (const auto& [member, memberText] : table) {
        if (name == QLatin1String(memberText)) return member;
    }
    return std::nullopt;
}

// Being noreturn, it lets the callers use an iterator or optional right after the check without an
// else branch. The rule text is Turkish and so is read as UTF-8, while field names are plain
// ASCII. Both arguments go into one arg call, which fills %1 and %2 in a single pass.
[[noreturn]] void refuseDevice(const char* field, const char* rule) {
    throw ArgumentError(QStringLiteral("Cihaz kaydı okunamadı: \"%1\" alanı %2.")
                            .arg(QString::fromLatin1(field), QString::fromUtf8(rule)));
}

// A missing key, a null and a non-text value are all refused alike. Empty text passes, so a device
// with an empty id or name can be read.
QString requiredText(const Json& object, const char* field) {
    const auto found = object.find(field);
    if (found == object.end() || !found->is_string()) refuseDevice(field, "eksik ya da metin değil");
    return fromStd(found->get<std::string>());
}

// Takes the name lookup as a function pointer, from which E is deduced. That works without a cast
// because each lookup has its own name; turning them into overloads would make the argument
// ambiguous.
template <class E>
E requiredMember(const Json& object, const char* field, std::optional<E> (*read)(const QString&)) {
    const std::optional<E> value = read(requiredText(object, field));
    if (!value) refuseDevice(field, "tanınmayan bir değer taşıyor");
    return *value;
}

// A missing key and an explicit null both mean absent, which matches the nulls toJson writes.
// Empty text is kept as a present value, and a number or boolean is refused instead of being
// ignored.
std::optional<QString> optionalText(const Json& object, const char* field) {
    const auto found = object.find(field);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) refuseDevice(field, "metin değil");
    return fromStd(found->get<std::string>());
}

// Both branches are spelled as Json because the conditional operator needs a common type for text
// and null.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

}  // namespace

QString memberName(HardwareDeviceType value) { return nameIn(kTypeNames, value); }
QString memberName(HardwareConnectionType value) { return nameIn(kConnectionNames, value); }
QString memberName(HardwareDeviceStatus value) { return nameIn(kStatusNames, value); }
QString enumText(HardwareDeviceType value) { return QStringLiteral("HardwareDeviceType.") + memberName(value); }
QString enumText(HardwareConnectionType value) {
    return QStringLiteral("HardwareConnectionType.") + memberName(value);
}
QString enumText(HardwareDeviceStatus value) { return QStringLiteral("HardwareDeviceStatus.") + memberName(value); }
std::optional<HardwareDeviceType> hardwareDeviceTypeFromName(const QString& name) { return valueIn(kTypeNames, name); }
std::optional<HardwareConnectionType> hardwareConnectionTypeFromName(const QString& name) {
    return valueIn(kConnectionNames, name);
}
std::optional<HardwareDeviceStatus> hardwareDeviceStatusFromName(const QString& name) {
    return valueIn(kStatusNames, name);
}

// Enums are written by member name, not by number, so reordering an enum does not change stored
// records. The key names here must stay equal to those fromJson looks up.
Json HardwareDevice::toJson() const {
    Json object = Json::object();
    object["id"] = toStd(id);
    object["name"] = toStd(name);
    object["type"] = toStd(memberName(type));
    object["connection_type"] = toStd(memberName(connectionType));
    object["configuration"] = configuration;
    object["enabled"] = enabled;
    object["status"] = toStd(memberName(status));
    object["last_tested_at"] = lastTestedAt ? Json(toStd(lastTestedAt->toLocalIso())) : Json(nullptr);
    object["last_message"] = textOrNull(lastMessage);
    object["last_error"] = textOrNull(lastError);
    return object;
}

// Checks the fields in order and throws at the first one that breaks a rule, so a record with
// several faults reports one. The device is a local, so a caller never receives a half-filled one.
// Keys not looked up here are ignored, and do not survive a later toJson.
HardwareDevice HardwareDevice::fromJson(const Json& object) {
    if (!object.is_object()) throw ArgumentError(QStringLiteral("Cihaz kaydı okunamadı: kayıt bir nesne değil."));
    HardwareDevice device;
    device.id = requiredText(object, "id");
    device.name = requiredText(object, "name");
    device.type = requiredMember(object, "type", &hardwareDeviceTypeFromName);
    device.connectionType = requiredMember(object, "connection_type", &hardwareConnectionTypeFromName);
    // Unlike enabled and status, the configuration has no fallback: a missing key or a null is
    // refused. Its contents are copied without being looked at, so whoever uses them has to check
    // them.
    const auto configuration = object.find("configuration");
    if (configuration == object.end() || !configuration->is_object()) refuseDevice("configuration", "eksik ya da nesne değil");
    device.configuration = *configuration;
    const auto enabled = object.find("enabled");
    // Missing or null leaves the default true. Numbers and text such as 1 or "true" are refused,
    // not converted.
    if (enabled != object.end() && !enabled->is_null()) {
        if (!enabled->is_boolean()) refuseDevice("enabled", "doğru/yanlış değeri değil");
        device.enabled = enabled->get<bool>();
    }
    // An absent status leaves the device unverified, but a status that is present and unknown
    // rejects the whole record.
    if (const std::optional<QString> status = optionalText(object, "status")) {
        const std::optional<HardwareDeviceStatus> member = hardwareDeviceStatusFromName(*status);
        if (!member) refuseDevice("status", "tanınmayan bir değer taşıyor");
        device.status = *member;
    }
    if (const std::optional<QString> testedAt = optionalText(object, "last_tested_at")) {
        device.lastTestedAt = Timestamp::parse(*testedAt);
        if (!device.lastTestedAt) refuseDevice("last_tested_at", "bir tarih değil");
    }
    device.lastMessage = optionalText(object, "last_message");
    device.lastError = optionalText(object, "last_error");
    return device;
}

// An empty optional in changes means keep the old value, not erase it. So lastTestedAt and
// lastMessage can be replaced but not emptied here, and id, name, type and connectionType are
// carried over unchanged.
HardwareDevice HardwareDevice::copyWith(const Changes& changes) const {
    HardwareDevice copy = *this;
    if (changes.configuration) copy.configuration = *changes.configuration;
    if (changes.enabled) copy.enabled = *changes.enabled;
    if (changes.status) copy.status = *changes.status;
    if (changes.lastTestedAt) copy.lastTestedAt = changes.lastTestedAt;
    if (changes.lastMessage) copy.lastMessage = changes.lastMessage;
    // The flag exists because an empty lastError already means keep. With an old error "A" and a
    // new error "B", the copy holds "B"; with the flag also set it holds none.
    if (changes.clearLastError) {
        copy.lastError.reset();
    } else if (changes.lastError) {
        copy.lastError = changes.lastError;
    }
    return copy;
}

}  // namespace korvala
