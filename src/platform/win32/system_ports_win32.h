#pragma once
// The COM ports a Windows system has now, for the settings dialog.
//
// listSystemPorts: every port named in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (each value's data is
//   a port name, "COM12"; the drivers of present ports write them), each name once, "COM<n>"
//   by number (COM2 before COM10), then any other names by name. description: the friendly
//   name ("USB Serial Port (COM12)") of the present device whose "PortName" is that port,
//   looked up through SetupAPI in the Ports class and among the devices with a COM-port
//   interface; empty when none has it. Texts are turned into the program's 8-bit bytes as the
//   window shows them (Windows-1252, '?' for a character it lacks). Listing never fails: what
//   cannot be read contributes nothing (no SERIALCOMM key when no port is present).

#include <vector>

#include "app/settings_session.h"

namespace tolvek {

std::vector<SystemPort> listSystemPorts();

}  // namespace tolvek
