#include <gtest/gtest.h>

#include "platform/file_name_rule.h"

namespace korvala::testing {
namespace {

TEST(FileNameRule, OutsideNamesBecomeNamesSafeInAFolderOnEveryDesktop) {
    const QString longStem(200, u'a');
    const struct {
        QString name;
        QString reduced;  // empty: nothing usable
    } cases[] = {
        {QStringLiteral("8690000000017"), QStringLiteral("8690000000017")},
        {QStringLiteral("Ürün Kataloğu.xlsx"), QStringLiteral("Ürün_Kataloğu.xlsx")},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {QStringLiteral("C:\\temp\\x"), QStringLiteral("C__temp_x")},
        {QStringLiteral("a\tb\nc\x01" "d\x7f"), QStringLiteral("a_b_c_d_")},
        {QStringLiteral("...gizli"), QStringLiteral("gizli")},
        {QStringLiteral("..."), QString()},
        {QStringLiteral(":"), QString()},
        {QString(), QString()},
        // Windows opens a device for these, whatever the case and the extension.
        {QStringLiteral("CON"), QStringLiteral("_CON")},
        {QStringLiteral("nul"), QStringLiteral("_nul")},
        {QStringLiteral("Aux.backup"), QStringLiteral("_Aux.backup")},
        {QStringLiteral("prn.tar.gz"), QStringLiteral("_prn.tar.gz")},
        {QStringLiteral("COM1"), QStringLiteral("_COM1")},
        {QStringLiteral("com9.png"), QStringLiteral("_com9.png")},
        {QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {QStringLiteral("lpt9.txt"), QStringLiteral("_lpt9.txt")},
        {QStringLiteral(".nul"), QStringLiteral("_nul")},
        {QStringLiteral("nul:"), QStringLiteral("nul_")},
        {QStringLiteral("COM10"), QStringLiteral("COM10")},
        {QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
        {QStringLiteral("ACON"), QStringLiteral("ACON")},
        // Long names are cut, keeping a short extension.
        {longStem, QString(120, u'a')},
        {longStem + QStringLiteral(".pdf"), QString(116, u'a') + QStringLiteral(".pdf")},
        {longStem + QStringLiteral(".") + QString(30, u'b'), (longStem + QStringLiteral(".") + QString(30, u'b')).left(120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString reduced = file_name_rule::reduce(c.name);
        EXPECT_EQ(reduced, c.reduced);
        EXPECT_LE(reduced.size(), file_name_rule::kMaxLength);
        EXPECT_FALSE(file_name_rule::isWindowsDeviceName(reduced));
    }
}

}  // namespace
}  // namespace korvala::testing
