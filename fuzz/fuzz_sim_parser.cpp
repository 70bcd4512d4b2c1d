// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Arbitrary bytes to the simulated instrument's side of the line: the framer that cuts the byte
// stream into requests (in chunks as a serial line delivers them, with line silences between
// some) and the simulator's parser and answers, with and without the byte faults.
//
// Besides sanitizer reports it checks what the master relies on: an answer is a whole frame with
// a correct CRC from the instrument's own address (or a 12-byte service answer summing to zero),
// and nothing but a configuration write that was answered as done changes the memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/com_port.h"
#include "rtu_framer.h"
#include "simulator.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

constexpr uint8_t Address = 1;

bool CrcIntact(const std::vector<uint8_t>& a) {
    if (a.size() < 2) return false;
    const uint16_t crc = vok::Crc16(a.data(), static_cast<int16_t>(a.size() - 2));
    return a[a.size() - 2] == static_cast<uint8_t>(crc) && a[a.size() - 1] == static_cast<uint8_t>(crc >> 8);
}

void CheckAnswer(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& answer, bool memoryChanged) {
    const bool service =
        frame.size() == vok::sim::ServiceFrameSize &&
        vok::sim::ClassifyServiceFrame(frame.data(), frame.size()) != vok::sim::ServiceFrame::None;
    if (service) {
        Require(answer.size() == vok::sim::ServiceFrameSize, "a service answer has 12 bytes");
        unsigned sum = 0;
        for (uint8_t b : answer) sum += b;
        Require(sum % 256 == 0, "a service answer sums to zero");
        Require(!memoryChanged, "a service frame leaves the memory alone");
        return;
    }
    if (answer.empty()) {
        Require(!memoryChanged, "an unanswered frame leaves the memory alone");
        return;
    }
    Require(CrcIntact(answer), "an answer carries its CRC");
    Require(answer[0] == Address, "an answer comes from the instrument's address");
    Require(answer.size() <= 5 + 2 * 125, "an answer fits a Modbus frame");
    const bool exception = (answer[1] & 0x80) != 0;
    if (exception) Require(answer.size() == 5, "an exception reply has 5 bytes");
    if (memoryChanged) {
        Require(!exception && frame[1] == 16 && frame[2] == 0x00 && frame[3] == 0x48,
                "only a configuration write answered as done changes the memory");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vok::sim;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::size_t chunk = 1 + (mode & 0x0F);          // bytes per read of the line
    const std::size_t silenceEvery = (mode >> 4) & 0x07;  // a silence after every n chunks; 0 never
    const bool faulty = (mode & 0x80) != 0;
    ++data;
    --size;

    Simulator simulator(Address);
    // Straight into the parser as one frame.
    Memory before = simulator.GetMemory();
    const std::vector<uint8_t> whole(data, data + size);
    CheckAnswer(whole, simulator.Answer(data, size), simulator.GetMemory() != before);

    // Through the framer, in chunks.
    RtuFramer framer;
    RtuFramer::Frames frames;
    std::size_t chunks = 0;
    for (std::size_t at = 0; at < size; at += chunk) {
        framer.Push(data + at, std::min(chunk, size - at), frames);
        if (silenceEvery != 0 && ++chunks % silenceEvery == 0) framer.Flush(frames);
        Require(framer.Pending() <= RtuFramer::MaxPending, "the framer holds a bounded backlog");
    }
    framer.Flush(frames);
    Require(framer.Pending() == 0, "a silence ends everything pending");

    for (const auto& frame : frames) {
        Require(!frame.empty() && frame.size() <= MaxFrameSize, "a frame has a plausible length");
        before = simulator.GetMemory();
        const auto answer = simulator.Answer(frame.data(), frame.size());
        CheckAnswer(frame, answer, simulator.GetMemory() != before);
    }

    // The byte faults on the same frames: whatever they do, the result stays bounded.
    if (faulty) {
        Faults faults;
        faults.dropEvery = 3;
        faults.badCrc = (mode & 0x01) != 0;
        faults.truncate = (mode & 0x02) != 0;
        faults.garbage = (mode & 0x04) != 0 ? 7 : 0;
        faults.exceptions[0x0048] = 4;
        simulator.SetFaults(faults);
        for (const auto& frame : frames) {
            const auto answer = simulator.Respond(frame.data(), frame.size());
            Require(answer.size() <= 7 + 5 + 2 * 125, "a faulty answer stays bounded");
        }
    }
    return 0;
}
