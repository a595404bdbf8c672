#pragma once
// The serial ports a Linux system has now, for the settings dialog, in the order it shows them:
//
//   1. DEVROOT/serial/by-id/* (udev's stable names), sorted by name. device: the link's full
//      path; description: the id name made readable (readableSerialId) and, in parentheses, the
//      node the link leads to: "FTDI FT232R USB UART A50285BI (ttyUSB0)".
//   2. DEVROOT/ttyUSB<n>, then DEVROOT/ttyACM<n>, each by number (ttyUSB2 before ttyUSB10),
//      listed by name alone. description: "same as <readable id>" when a by-id link leads to the
//      node, otherwise empty.
//   3. DEVROOT/ttyS<n> by number, only the character devices that answer: opened with
//      O_RDWR|O_NOCTTY|O_NONBLOCK (never waits for a carrier), TIOCGSERIAL succeeds and names a
//      UART type other than PORT_UNKNOWN (the kernel makes a ttyS node for every possible UART,
//      whether or not one is there). description: the port name that opens it ("COM1" for
//      ttyS0). A node that refuses the open with EACCES/EPERM (the user lacks the dialout
//      group) or EBUSY (another program holds it exclusively, as this program holds its scale
//      port) is asked through /sys/class/tty/<name>/type instead, which everyone may read; it
//      is listed when a UART is there, described "COM1, no access (dialout group?)" or
//      "COM1, in use".
//
// Names that are not the prefix followed by digits alone are left out. Listing never fails: a
// folder that cannot be read (a missing serial/by-id when no USB adapter is plugged in)
// contributes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "app/settings_session.h"

namespace tolvek {

std::vector<SystemPort> listSystemPorts(const std::string& devRoot = "/dev");

// A by-id name as the user reads it: the "usb-" prefix and the "-ifNN" / "-ifNN-portN" tail
// dropped, and the underscores udev put for blanks and other characters shown as single blanks:
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" gives "FTDI FT232R USB UART A50285BI".
std::string readableSerialId(std::string_view idName);

}  // namespace tolvek
