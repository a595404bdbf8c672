#pragma once
// The scale port's setting enumerations (values in their fixed order) and its error type.

#include <cstdint>
#include <string>

#include "base/failure.h"

namespace tolvek {

enum TBaudRate {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };

// The error kinds the program's path can meet, each with its fixed text.
enum TComExceptions {
    CE_OpenFailed,
    CE_ReadFailed,
    CE_PurgeFailed,
    CE_SetStateFailed,
    CE_TimeoutsFailed,
    CE_SetupComFailed,
    CE_ClearComFailed,
    CE_ModemStatFailed,
    CE_WriteFailed,
    CEPortNotOpen
};

// Bit rate of a TBaudRate; brCustom gives `customBaudRate`.
std::uint32_t baudRateValue(TBaudRate rate, std::int32_t customBaudRate);
int dataBitsValue(TDataBits bits);

const char* comExceptionText(TComExceptions kind);

// A port error. With a system error number above zero the message is the kind's text
// followed by " (Error: N)"; otherwise the text alone, and the number carried is -1.
// `call` names the OS call that failed (Failure::call), for standard error and tests; the
// message never shows it.
class EComPort : public Failure {
  public:
    EComPort(TComExceptions kind, int systemError, std::string call = {});
    TComExceptions kind() const { return kind_; }
    int systemError() const { return systemError_; }

  private:
    TComExceptions kind_;
    int systemError_;
};

// A read failed because the device has gone away (adapter unplugged, line hung up).
// The port closes itself on it so that a later open can reattach.
class EComPortDeviceGone : public EComPort {
  public:
    using EComPort::EComPort;
};

}  // namespace tolvek
