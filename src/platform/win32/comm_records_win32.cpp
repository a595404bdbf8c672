/*
 * Turns the port's own settings into the records that the Win32 serial calls take. Four small
 * switches map each enumeration to its Windows constant, and buildDeviceControlBlock calls them
 * while filling a zeroed DCB. Neither builder touches a device or keeps state, so the result
 * depends on the argument alone.
 */
#include "platform/win32/comm_records_win32.h"

namespace tolvek {

namespace {

// A value outside the enumeration leaves the switch and reaches the last return, which holds the
// line off. The three mappings below end the same way: RTS off, no parity, one stop bit.
DWORD dtrControl(TDTRFlowControl mode) {
    switch (mode) {
        case dtrDisable:
            return DTR_CONTROL_DISABLE;
        case dtrEnable:
            return DTR_CONTROL_ENABLE;
        case dtrHandshake:
            return DTR_CONTROL_HANDSHAKE;
    }
    return DTR_CONTROL_DISABLE;
}

DWORD rtsControl(TRTSFlowControl mode) {
    switch (mode) {
        case rtsDisable:
            return RTS_CONTROL_DISABLE;
        case rtsEnable:
            return RTS_CONTROL_ENABLE;
        case rtsHandshake:
            return RTS_CONTROL_HANDSHAKE;
        case rtsToggle:
            return RTS_CONTROL_TOGGLE;
    }
    return RTS_CONTROL_DISABLE;
}

BYTE parity(TParityBits bits) {
    switch (bits) {
        case prNone:
            return NOPARITY;
        case prOdd:
            return ODDPARITY;
        case prEven:
            return EVENPARITY;
        case prMark:
            return MARKPARITY;
        case prSpace:
            return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE stopBits(TStopBits bits) {
    switch (bits) {
        case sbOneStopBit:
            return ONESTOPBIT;
        case sbOne5StopBits:
            return ONE5STOPBITS;
        case sbTwoStopBits:
            return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

}  // namespace

DCB buildDeviceControlBlock(const LineSettings& line) {
    const bool replaceErrors = line.parityCheck && line.parityReplace;
    // One value serves both limits: a 4096-byte queue gives 1024, so XOFF goes out when fewer than
    // 1024 bytes are free and XON when fewer than 1024 are waiting.
    const auto flowLimit = static_cast<WORD>(line.inputQueueSize / 4);

    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = line.baudRate;
    dcb.fBinary = 1;
    dcb.fParity = line.parityCheck;
    dcb.fOutxCtsFlow = line.outCtsFlow;
    dcb.fOutxDsrFlow = line.outDsrFlow;
    dcb.fDtrControl = dtrControl(line.dtrControl);
    dcb.fDsrSensitivity = line.dsrSensitivity;
    dcb.fTXContinueOnXoff = line.txContinueOnXoff;
    dcb.fOutX = line.xonXoffOut;
    dcb.fInX = line.xonXoffIn;
    dcb.fErrorChar = replaceErrors;
    dcb.fNull = line.discardNull;
    dcb.fRtsControl = rtsControl(line.rtsControl);
    // Were this set, the driver would end all reads and writes at a line error and accept no more
    // until ClearCommError is called.
    dcb.fAbortOnError = 0;
    dcb.XonLim = flowLimit;
    dcb.XoffLim = flowLimit;
    dcb.ByteSize = static_cast<BYTE>(dataBitsValue(line.dataBits));
    dcb.Parity = parity(line.parity);
    dcb.StopBits = stopBits(line.stopBits);
    dcb.XonChar = static_cast<char>(line.xonChar);
    dcb.XoffChar = static_cast<char>(line.xoffChar);
    dcb.ErrorChar = replaceErrors ? static_cast<char>(line.parityReplaceChar) : '\0';
    dcb.EofChar = '\0';
    dcb.EvtChar = static_cast<char>(line.eventChar);
    return dcb;
}

COMMTIMEOUTS buildCommTimeouts(const CommTimeouts& timeouts) {
    COMMTIMEOUTS record{};
    record.ReadIntervalTimeout = static_cast<DWORD>(timeouts.readInterval);
    // Multiplier and constant combine per request: with 10 and 100, a read of 8 bytes may take 10
    // * 8 + 100 = 180 ms.
    record.ReadTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.readTotalMultiplier);
    record.ReadTotalTimeoutConstant = static_cast<DWORD>(timeouts.readTotalConstant);
    record.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.writeTotalMultiplier);
    record.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeTotalConstant);
    return record;
}

}  // namespace tolvek
