/*
 * Checks that listing the ports does not throw, and that both providers answer an unknown port
 * name with a SerialPortError instead of a port.
 */
#include <gtest/gtest.h>

#include "platform/serial_port.h"

namespace korvala {
namespace {

TEST(SystemSerialPorts, ListsAndRefusesAnUnknownName) {
    LibSerialPortProvider ports;
    EXPECT_NO_THROW(ports.listPorts());
    try {
        ports.portByName(QStringLiteral("/dev/ttyNO_SUCH_PORT"));
        ADD_FAILURE() << "an unknown port was found";
    } catch (const SerialPortError& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_THROW(TermiosSerialPortProvider({}).portByName(QStringLiteral("/dev/ttyNO_SUCH_PORT")), SerialPortError);
}

}  // namespace
}  // namespace korvala
