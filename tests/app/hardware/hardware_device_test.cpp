/*
 * Fixes the JSON form of a hardware device, the rules for copying one with changes, the text forms
 * of enumerations and failures, and the readers that take single values out of a device's
 * configuration. Everything works on values in memory, without files or hardware. Several tests
 * start from one small accepted object and alter it field by field, so a failure points at the
 * field that was changed.
 */
#include <gtest/gtest.h>

#include "domain/hardware/device_configuration.h"
#include "domain/hardware/hardware_device.h"
#include "domain/hardware/hardware_status.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Leaves out enabled, status and the three last_ fields, so that reading it shows the defaults.
// Each call parses a new object, which the caller may edit freely.
Json minimalDevice() {
    return Json::parse(R"({"id":"scale-primary","name":"Terazi","type":"scale","connection_type":"serial","configuration":{}})");
}

TEST(HardwareDeviceJson, WritesTenKeysInOrderWithNullsAndReadsBack) {
    HardwareDevice device;
    device.id = QStringLiteral("payment-terminal-primary");
    device.name = QStringLiteral("Kasa POS");
    device.type = HardwareDeviceType::paymentTerminal;
    device.connectionType = HardwareConnectionType::tcp;
    device.configuration = Json::parse(R"({"host":"10.0.0.5","port":4100,"isActive":true})");

    const Json json = device.toJson();
    // The comparison is on the written text, so it covers key order and the nulls: an unset
    // optional field is written as null and not left out.
    EXPECT_EQ(dumpJson(json),
              QStringLiteral(R"({"id":"payment-terminal-primary","name":"Kasa POS","type":"paymentTerminal",)"
                             R"("connection_type":"tcp","configuration":{"host":"10.0.0.5","port":4100,"isActive":true},)"
                             R"("enabled":true,"status":"unverified","last_tested_at":null,"last_message":null,"last_error":null})"));
    // Both sides are compared as JSON, so a field that fromJson() dropped or altered would show up
    // as a difference in what toJson() writes.
    EXPECT_EQ(HardwareDevice::fromJson(json).toJson(), json);

    HardwareDevice tested = device;
    tested.status = HardwareDeviceStatus::ready;
    tested.enabled = false;
    // A local time is written without a zone suffix and with all six decimals, as the expected
    // text below shows; losing the last three digits would break the round trip.
    tested.lastTestedAt = Timestamp::fromLocal(2025, 3, 1, 10, 15, 30, 123456);
    tested.lastMessage = QStringLiteral("Hazır");
    tested.lastError = QStringLiteral("eski hata");
    const Json testedJson = tested.toJson();
    EXPECT_EQ(testedJson["last_tested_at"], "2025-03-01T10:15:30.123456");
    EXPECT_EQ(HardwareDevice::fromJson(testedJson).toJson(), testedJson);
}

TEST(HardwareDeviceJson, MissingEnabledAndStatusReadAsDefaults) {
    const HardwareDevice device = HardwareDevice::fromJson(minimalDevice());
    EXPECT_TRUE(device.enabled);
    EXPECT_EQ(device.status, HardwareDeviceStatus::unverified);
    EXPECT_FALSE(device.lastTestedAt);

    // An explicit null must read the same as a missing key, since toJson() itself writes nulls for
    // unset fields.
    Json withNulls = minimalDevice();
    withNulls["enabled"] = nullptr;
    withNulls["status"] = nullptr;
    withNulls["last_tested_at"] = nullptr;
    const HardwareDevice fromNulls = HardwareDevice::fromJson(withNulls);
    EXPECT_TRUE(fromNulls.enabled);
    EXPECT_EQ(fromNulls.status, HardwareDeviceStatus::unverified);
    EXPECT_FALSE(fromNulls.lastTestedAt);

    Json disabled = minimalDevice();
    disabled["status"] = "disabled";
    EXPECT_EQ(HardwareDevice::fromJson(disabled).status, HardwareDeviceStatus::disabled);
}

TEST(HardwareDeviceJson, EachBrokenRuleIsRefusedNamingTheField) {
    struct Case {
        const char* field;
        Json value;
        // Tells a missing key from one that holds null: when set, the key is erased and value is
        // ignored.
        bool isRemoved;
    };
    // Covers missing required fields, values of the wrong JSON type, names outside the
    // enumerations and text that is not a date. The string "true" is refused for enabled: nothing
    // is converted on the way in.
    const std::vector<Case> cases{
        {"id", nullptr, true},
        {"name", 5, false},
        {"type", "printer", false},
        {"connection_type", "usb", false},
        {"configuration", nullptr, true},
        {"configuration", Json::array(), false},
        {"enabled", "true", false},
        {"status", "broken", false},
        {"last_tested_at", "dün", false},
        {"last_message", 3, false},
        {"last_error", Json::object(), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.field);
        Json object = minimalDevice();
        if (item.isRemoved) {
            object.erase(item.field);
        } else {
            object[item.field] = item.value;
        }
        try {
            HardwareDevice::fromJson(object);
            // Records the failure without leaving the loop, so one accepted value does not hide
            // the cases after it.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            // The message has to name the JSON key, which is how someone reading the error finds
            // the broken entry.
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(item.field))) << error.what();
        }
    }
    EXPECT_THROW(HardwareDevice::fromJson(Json::array()), ArgumentError);
}

TEST(HardwareDeviceCopy, KeepsIdentityAndClearLastErrorWins) {
    HardwareDevice device = HardwareDevice::fromJson(minimalDevice());
    device.lastError = QStringLiteral("Port açılamadı");
    device.lastMessage = QStringLiteral("eski");

    // A change set with nothing filled in gives back an equal device, existing error and message
    // included.
    EXPECT_EQ(device.copyWith({}).toJson(), device.toJson());

    HardwareDevice::Changes changes;
    // The new text and the clear flag are set together on purpose: the flag wins and the copy has
    // no error. The flag is needed because an empty lastError in the changes means "keep the old
    // one".
    changes.lastError = QStringLiteral("yeni hata");
    changes.clearLastError = true;
    changes.status = HardwareDeviceStatus::ready;
    changes.configuration = Json::parse(R"({"baudRate":9600})");
    const HardwareDevice copy = device.copyWith(changes);
    EXPECT_FALSE(copy.lastError);
    EXPECT_EQ(copy.lastMessage, QStringLiteral("eski"));
    EXPECT_EQ(copy.status, HardwareDeviceStatus::ready);
    EXPECT_EQ(copy.configuration["baudRate"], 9600);
    EXPECT_EQ(copy.id, device.id);
    // The copy received a new configuration while the source still has its empty one, so the two
    // do not share it.
    EXPECT_TRUE(device.configuration.empty());

    HardwareDevice::Changes replaceError;
    replaceError.lastError = QStringLiteral("yeni hata");
    EXPECT_EQ(device.copyWith(replaceError).lastError, QStringLiteral("yeni hata"));
}

TEST(HardwareEnums, TextFormsNameTheEnumeration) {
    EXPECT_EQ(enumText(HardwareDeviceStatus::ready), QStringLiteral("HardwareDeviceStatus.ready"));
    EXPECT_EQ(enumText(HardwareConnectionType::keyboard), QStringLiteral("HardwareConnectionType.keyboard"));
    EXPECT_EQ(enumText(HardwareDeviceType::barcodeScanner), QStringLiteral("HardwareDeviceType.barcodeScanner"));
    // Lookup by name is case-sensitive: "scale" is accepted in the JSON above, "Scale" gives no
    // value. It also takes the bare name, without the enumeration prefix that enumText() writes.
    EXPECT_FALSE(hardwareDeviceTypeFromName(QStringLiteral("Scale")));
}

TEST(HardwareFailureText, IsCodeColonMessage) {
    // text() and what() both join code and message, so a handler that knows just the standard
    // exception still sees the code; message() keeps the plain part for display.
    const HardwareFailure failure(QStringLiteral("POS_TIMEOUT"), QStringLiteral("zaman aşımı"));
    EXPECT_EQ(failure.text(), QStringLiteral("POS_TIMEOUT: zaman aşımı"));
    EXPECT_STREQ(failure.what(), "POS_TIMEOUT: zaman aşımı");
    EXPECT_EQ(failure.message(), QStringLiteral("zaman aşımı"));
}

TEST(DeviceConfigurationReaders, IntegersAreLenientBoolsAndTextsAreStrict) {
    const Json configuration = Json::parse(
        R"({"a":4001,"b":"4001","c":4001.0,"d":"4001.0","e":"dört","f":null,"g":true,"h":" 12 ","i":-3})");
    struct Case {
        const char* key;
        std::int64_t expected;
    };
    // The fallback is 7, so a 7 here means that the value was not accepted. Whole numbers count,
    // and so does text holding one, with spaces around it ignored: " 12 " gives 12. A real number
    // does not, even when it has no fraction: 4001.0 gives 7. Null, a boolean and a missing key
    // fall back too, without an error.
    for (const Case& item : std::vector<Case>{{"a", 4001}, {"b", 4001}, {"c", 7}, {"d", 7}, {"e", 7}, {"f", 7},
                                              {"g", 7}, {"h", 12}, {"i", -3}, {"missing", 7}}) {
        SCOPED_TRACE(item.key);
        EXPECT_EQ(readConfigInt(configuration, item.key, 7), item.expected);
    }

    EXPECT_TRUE(readConfigBool(configuration, "g", false));
    // Null gives the fallback, here true, whereas a value of the wrong type, such as the text
    // "4001" below, throws.
    EXPECT_TRUE(readConfigBool(configuration, "f", true));
    EXPECT_THROW(readConfigBool(configuration, "b", false), ArgumentError);
    EXPECT_EQ(readConfigText(configuration, "b"), QStringLiteral("4001"));
    EXPECT_EQ(readConfigText(configuration, "missing", QStringLiteral("kg")), QStringLiteral("kg"));
    EXPECT_THROW(readConfigText(configuration, "a"), ArgumentError);
    // The same number 4001 that readConfigText() refuses is turned into text by this reader.
    EXPECT_EQ(readConfigTextForm(configuration, "a"), QStringLiteral("4001"));
}

}  // namespace
}  // namespace korvala
