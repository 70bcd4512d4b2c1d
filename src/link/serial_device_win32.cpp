// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The Win32 serial back-end: a synchronous COM handle configured through a DCB built from zero,
// with the receive and send bounds left to the driver's COMMTIMEOUTS.
//
// A port whose line settings or time-outs the driver refuses is not used: it would run at another
// speed or parity, or wait for ever. An adapter that goes away while open fails its sends and
// receives with one of a few errors; from the first of them nothing more is tried, so a pulled
// USB adapter ends the exchange at once instead of after the whole receive time-out.
//
// Under Wine on a Linux pseudo-terminal some of this does not reach a line: a pseudo-terminal has
// no parity bit, so Wine either drops even parity without an error or (once the terminal holds
// every other setting already) refuses the whole setting; EscapeCommFunction fails with
// ERROR_NOT_SUPPORTED (50), and a second CreateFileA of a port already open succeeds where Windows
// refuses it with ERROR_ACCESS_DENIED. Under Wine alone a refused parity is therefore taken as
// that line's lack of one (bytes pass unchanged) when the same settings without parity are
// accepted. DTR and RTS are not settings the line depends on, so EscapeCommFunction's result is
// ignored; Busy cannot be seen under Wine.
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/serial_device.h"

namespace vok {

namespace {

using Clock = std::chrono::steady_clock;

struct FailureOfError {
    DWORD error;
    OpenFailure failure;
};

// Windows reports a port held by another program as access denied.
constexpr std::array<FailureOfError, 5> FailureTable{{
    {ERROR_FILE_NOT_FOUND, OpenFailure::Missing},
    {ERROR_PATH_NOT_FOUND, OpenFailure::Missing},
    {ERROR_ACCESS_DENIED, OpenFailure::Busy},
    {ERROR_SHARING_VIOLATION, OpenFailure::Busy},
    {ERROR_PRIVILEGE_NOT_HELD, OpenFailure::NoPermission},
}};

// The errors with which Windows and the USB serial drivers fail I/O on a device that has gone.
constexpr std::array<DWORD, 6> GoneErrors{ERROR_NOT_READY,   ERROR_DEVICE_NOT_CONNECTED, ERROR_ACCESS_DENIED,
                                          ERROR_BAD_COMMAND, ERROR_OPERATION_ABORTED,    ERROR_GEN_FAILURE};

// The operator's words for the errors an open or a transfer can meet; others by their number.
struct ReasonRow {
    DWORD error;
    const char* text;
};
constexpr std::array<ReasonRow, 9> ReasonRows{{
    {ERROR_FILE_NOT_FOUND, "устройство не найдено"},
    {ERROR_PATH_NOT_FOUND, "устройство не найдено"},
    {ERROR_ACCESS_DENIED, "нет доступа к устройству"},
    {ERROR_SHARING_VIOLATION, "порт занят другой программой"},
    {ERROR_NOT_READY, "устройство не готово"},
    {ERROR_DEVICE_NOT_CONNECTED, "устройство отключено"},
    {ERROR_GEN_FAILURE, "устройство не работает"},
    {ERROR_INVALID_PARAMETER, "недопустимые параметры"},
    {ERROR_NOT_SUPPORTED, "действие не поддерживается драйвером"},
}};

std::string ReasonText(DWORD error) {
    for (const ReasonRow& row : ReasonRows) {
        if (row.error == error) return row.text;
    }
    char text[48];
    std::snprintf(text, sizeof text, "системная ошибка %lu", static_cast<unsigned long>(error));
    return text;
}

bool IsGoneError(DWORD error) {
    for (const DWORD gone : GoneErrors) {
        if (gone == error) return true;
    }
    return false;
}

constexpr char DC1 = 0x11;  // XON
constexpr char DC3 = 0x13;  // XOFF

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

OpenFailure FailureOf(DWORD error) {
    for (const FailureOfError& row : FailureTable) {
        if (row.error == error) return row.failure;
    }
    return OpenFailure::Other;
}

COMMTIMEOUTS ToWindows(const CommTimeouts& t) {
    return {t.readInterval, t.readTotalMultiplier, t.readTotalConstant, t.writeTotalMultiplier,
            t.writeTotalConstant};
}

// Whole milliseconds to the deadline, rounded up so that a wait never ends early; at most the
// longest total time-out Windows takes.
DWORD MsUntil(Clock::time_point deadline) {
    const Clock::time_point now = Clock::now();
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left >= MAXDWORD - 1 ? MAXDWORD - 1 : static_cast<DWORD>(left);
}

class Win32SerialDevice final : public SerialDevice {
public:
    ~Win32SerialDevice() override { close(); }

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        close();
        gone_ = false;
        step_.clear();
        handle_ = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) return Failed(GetLastError(), FailureOf(GetLastError()));
        error_ = ERROR_SUCCESS;
        failure_ = OpenFailure::None;

        // A device that has no line settings to read is no serial port (NUL, a disk, a printer).
        DCB current{};
        current.DCBlength = sizeof(DCB);
        if (!GetCommState(handle_, &current)) {
            const DWORD error = GetLastError();
            close();
            return Failed(error, OpenFailure::NotSerial);
        }

        // Every field not named here stays zero: no flow control of any kind, no error replacement,
        // received parity not checked. XON and XOFF must differ for SetCommState to accept the
        // record; with flow control off they are never sent.
        dcb_ = DCB{};
        dcb_.DCBlength = sizeof(DCB);
        dcb_.BaudRate = baud;
        dcb_.ByteSize = 8;
        dcb_.Parity = EVENPARITY;
        dcb_.fParity = 0;
        dcb_.StopBits = ONESTOPBIT;
        dcb_.fBinary = 1;
        dcb_.fDtrControl = DTR_CONTROL_ENABLE;
        dcb_.fRtsControl = RTS_CONTROL_ENABLE;
        dcb_.XonChar = DC1;
        dcb_.XoffChar = DC3;
        if (!SetCommState(handle_, &dcb_) && !AcceptedWithoutParityUnderWine()) {
            return FailedStep("драйвер не принял настройки линии");
        }
        // The queue sizes are only a wish: drivers keep their own.
        SetupComm(handle_, 32, 32);
        timeouts_ = ToWindows(timeouts);
        if (!SetCommTimeouts(handle_, &timeouts_)) return FailedStep("драйвер не принял времена ожидания");
        return true;
    }

    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    void purgeInput() override {
        if (isOpen()) PurgeComm(handle_, PURGE_RXCLEAR);
    }
    void purgeOutput() override {
        if (isOpen()) PurgeComm(handle_, PURGE_TXCLEAR);
    }
    // Wine on a pseudo-terminal answers these with FALSE; the line states do not matter there.
    void setDtr(bool raised) override {
        if (isOpen()) EscapeCommFunction(handle_, raised ? SETDTR : CLRDTR);
    }
    void setRts(bool raised) override {
        if (isOpen()) EscapeCommFunction(handle_, raised ? SETRTS : CLRRTS);
    }

    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(handle_, bytes, count, &written, nullptr)) {
            NoteIoError(GetLastError());
            return 0;
        }
        return written;
    }

    // With a cancel to look at, the receive runs in slices of at most CancelSliceMs, each one
    // returning with the bytes that are in; the total and interval bounds of the open's
    // time-outs are kept across the slices, so the rules stay those of COMMTIMEOUTS.
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        DWORD got = 0;
        if (cancel_ == nullptr) {
            // A failed read may still have delivered bytes; the count says how many are in.
            if (!ReadFile(handle_, buffer, count, &got, nullptr)) NoteIoError(GetLastError());
            return got;
        }
        const Clock::time_point deadline = TotalDeadline(Clock::now(), timeouts_.ReadTotalTimeoutMultiplier,
                                                         timeouts_.ReadTotalTimeoutConstant, count);
        const auto interval = std::chrono::milliseconds(timeouts_.ReadIntervalTimeout);
        Clock::time_point lastByte{};
        bool sliced = false;
        while (got < count && !gone_ && !cancelled()) {
            Clock::time_point until = deadline;
            if (got > 0 && timeouts_.ReadIntervalTimeout != 0 && lastByte + interval < until)
                until = lastByte + interval;
            const Clock::time_point now = Clock::now();
            if (now >= until) break;
            const Clock::time_point sliceEnd = until - now > std::chrono::milliseconds(CancelSliceMs)
                                                   ? now + std::chrono::milliseconds(CancelSliceMs)
                                                   : until;
            const DWORD ms = MsUntil(sliceEnd);
            if (!UseReadTimeouts(MAXDWORD, ms == 0 ? 0 : MAXDWORD, ms)) {
                std::this_thread::sleep_until(sliceEnd);
                continue;
            }
            sliced = true;
            DWORD n = 0;
            if (!ReadFile(handle_, buffer + got, count - got, &n, nullptr)) NoteIoError(GetLastError());
            if (n > 0) {
                got += n;
                lastByte = Clock::now();
            }
        }
        if (sliced && !gone_) RestoreTimeouts();
        return got;
    }

    // Reads what is waiting with the "return at once" time-outs (interval MAXDWORD, totals 0) and
    // puts the open set back; unlike PurgeComm this can say how many bytes were thrown away.
    uint32_t discardPending() override {
        if (!isOpen() || gone_) return 0;
        if (!UseReadTimeouts(MAXDWORD, 0, 0)) {
            PurgeComm(handle_, PURGE_RXCLEAR);
            return 0;
        }
        uint32_t discarded = 0;
        std::array<uint8_t, 64> chunk{};
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(handle_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
                NoteIoError(GetLastError());
                break;
            }
            if (got == 0) break;
            discarded += got;
        }
        RestoreTimeouts();
        return discarded;
    }

    // Interval and multiplier MAXDWORD with a total constant: the driver returns at once with the
    // bytes that are waiting, else with the first that arrive within the constant, else with none.
    uint32_t readUntil(uint8_t* buffer, uint32_t count, Clock::time_point deadline) override {
        if (!isOpen() || gone_ || count == 0) return 0;
        // In slices, so that a cancel is seen within one.
        for (;;) {
            if (cancelled()) return 0;
            const Clock::time_point now = Clock::now();
            const Clock::time_point sliceEnd = deadline - now > std::chrono::milliseconds(CancelSliceMs)
                                                   ? now + std::chrono::milliseconds(CancelSliceMs)
                                                   : deadline;
            const DWORD ms = MsUntil(sliceEnd);
            if (!UseReadTimeouts(MAXDWORD, ms == 0 ? 0 : MAXDWORD, ms)) {
                std::this_thread::sleep_until(sliceEnd);
                if (sliceEnd >= deadline) return 0;
                continue;
            }
            DWORD got = 0;
            if (!ReadFile(handle_, buffer, count, &got, nullptr)) NoteIoError(GetLastError());
            RestoreTimeouts();
            if (got > 0 || gone_ || sliceEnd >= deadline) return got;
        }
    }

    OpenFailure lastFailure() const override { return failure_; }
    std::string lastFailureText() const override {
        if (failure_ == OpenFailure::None && !gone_) return {};
        const std::string reason = ReasonText(error_);
        return step_.empty() ? reason : step_ + " (" + reason + ")";
    }
    bool gone() const override { return gone_; }

private:
    bool Failed(DWORD error, OpenFailure failure) {
        error_ = error;
        failure_ = failure;
        return false;
    }

    // A setting the driver refused: the port is closed again and the open fails with the reason.
    bool FailedStep(const char* step) {
        const DWORD error = GetLastError();
        close();
        step_ = step;
        return Failed(error, OpenFailure::Other);
    }

    // Wine on a pseudo-terminal: the settings are tried again without parity; the error of the
    // first try is kept for the report should that fail as well.
    bool AcceptedWithoutParityUnderWine() {
        const DWORD error = GetLastError();
        if (!RunningUnderWine()) return false;
        DCB withoutParity = dcb_;
        withoutParity.Parity = NOPARITY;
        if (SetCommState(handle_, &withoutParity)) return true;
        SetLastError(error);
        return false;
    }

    // Read time-outs for one transfer; the send bounds stay those of the open.
    bool UseReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
        COMMTIMEOUTS set{interval, multiplier, constant, timeouts_.WriteTotalTimeoutMultiplier,
                         timeouts_.WriteTotalTimeoutConstant};
        return SetCommTimeouts(handle_, &set) != 0;
    }

    // A port whose own time-outs cannot be put back is given up: its receives would no longer wait.
    void RestoreTimeouts() {
        if (SetCommTimeouts(handle_, &timeouts_)) return;
        error_ = GetLastError();
        step_ = "драйвер не вернул времена ожидания";
        gone_ = true;
    }

    // Time-outs are no error (a short read returns TRUE); what fails here is the device itself.
    void NoteIoError(DWORD error) {
        if (!IsGoneError(error)) return;
        error_ = error;
        step_ = "устройство отключено";
        gone_ = true;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    DWORD error_ = ERROR_SUCCESS;
    OpenFailure failure_ = OpenFailure::None;
    std::string step_;  // what failed, in the operator's words; empty when the reason says it all
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<SerialDevice> MakePlatformSerialDevice() { return std::make_unique<Win32SerialDevice>(); }

}  // namespace vok
