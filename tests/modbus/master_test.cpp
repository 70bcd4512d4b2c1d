// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The Modbus master over a real pseudo-terminal with the test as the instrument: the frames on
// the wire, the request statuses, the traffic log and its rules, stale bytes, the password mask.
#ifndef _WIN32
#include "modbus/master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <ostream>

#include "support/master_rig.h"
#include "support/skipping_clock.h"

namespace vok::test {
namespace {

// A function-3 answer of the given total length: the address, byte count, data 0x10, 0x11, ...
Bytes ReadAnswer(std::size_t length, uint8_t address = 0x01) {
    Bytes frame{address, 0x03, static_cast<uint8_t>(length - 5)};
    for (std::size_t i = 0; i < length - 5; ++i) frame.push_back(static_cast<uint8_t>(0x10 + i));
    return WithCrc(frame);
}

// The version read at address 1, as every request of these tables goes out.
Bytes peerRequest() { return {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}; }

Bytes FirstBytes(const Bytes& frame, std::size_t count) {
    return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<uint16_t> Words(std::size_t count) {
    std::vector<uint16_t> words(count);
    for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(0xA000 + i * 0x0101);
    return words;
}

const std::vector<uint16_t> ConfigWords = Words(54);
const std::vector<uint16_t> ThreeWords = Words(3);
// The calibration "stop" command: eleven bytes, the master adds the zero-sum check.
const std::array<uint8_t, 11> StopFrame{0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x17};

Bytes WriteManyFrame(Bytes head, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        head.push_back(static_cast<uint8_t>(w >> 8));
        head.push_back(static_cast<uint8_t>(w));
    }
    return WithCrc(head);
}

struct FrameCase {
    const char* name;
    std::function<uint8_t(ModbusMaster&)> call;
    Bytes request;            // as it must appear on the wire
    std::size_t replyLength;  // the answer the master waits for
    bool read;                // a read logs its answer twice, a write once
};
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, GoOnTheWireByteExactAndWaitForTheirAnswer) {
    const FrameCase& c = GetParam();
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes answer = c.read ? ReadAnswer(c.replyLength, c.request[0]) : WithCrc(FirstBytes(c.request, 6));
    ASSERT_EQ(answer.size(), c.replyLength);
    ScriptedPeer peer(rig.pty, {{c.request.size(), answer}});

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(c.call(rig.master), E_noer);
    const double elapsed = MsBetween(start, Clock::now());
    peer.join();

    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], c.request);
    EXPECT_EQ(Bytes(rig.master.SendBuffer().begin(),
                    rig.master.SendBuffer().begin() + static_cast<std::ptrdiff_t>(c.request.size())),
              c.request);
    // The whole answer ends the receive at once; a wrong expected length would wait for a
    // time-out (longer) or end with a failed check (shorter).
    EXPECT_LT(elapsed, 1500.0);
    std::vector<std::string> expected{Sent(c.request)};
    if (c.read) expected.push_back(Received(answer, c.replyLength));
    expected.push_back(Received(answer, answer.size()));
    EXPECT_EQ(rig.lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Frames,
    ::testing::Values(
        FrameCase{"version",
                  [](ModbusMaster& m) { return m.ReadRegisters(1, RegVersion, 2, 3); },
                  {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9},
                  9,
                  true},
        FrameCase{"linkCheck",
                  [](ModbusMaster& m) { return m.ReadRegisters(1, RegLinkCheck, 2, 3); },
                  {0x01, 0x03, 0x00, 0x29, 0x00, 0x02, 0x15, 0xC3},
                  9,
                  true},
        FrameCase{"firstBlock",
                  [](ModbusMaster& m) { return m.ReadRegisters(1, RegConfigWindow, 0x0020, 0x83); },
                  {0x01, 0x03, 0x00, 0x48, 0x00, 0x20, 0xC4, 0x04},
                  133,
                  true},
        FrameCase{"lastBlock",
                  [](ModbusMaster& m) { return m.ReadRegisters(1, RegConfigWindow, 0xE020, 0x83); },
                  {0x01, 0x03, 0x00, 0x48, 0xE0, 0x20, 0x8D, 0xC4},
                  133,
                  true},
        // Only the option makes a read count 4-byte units, not the register.
        FrameCase{"windowWithoutLongCount",
                  [](ModbusMaster& m) { return m.ReadRegisters(1, RegConfigWindow, 0x0020, 3); },
                  {0x01, 0x03, 0x00, 0x48, 0x00, 0x20, 0xC4, 0x04},
                  5 + 2 * 0x20,
                  true},
        FrameCase{"otherAddress", [](ModbusMaster& m) { return m.ReadRegisters(0xF7, RegMeasured, 2, 3); },
                  WithCrc({0xF7, 0x03, 0x00, 0x31, 0x00, 0x02}), 9, true},
        FrameCase{"restart",
                  [](ModbusMaster& m) { return m.WriteRegister(1, RegReset, 1, 3); },
                  {0x01, 0x06, 0x00, 0x33, 0x00, 0x01, 0xB8, 0x05},
                  8,
                  false},
        FrameCase{"configWrite",
                  [](ModbusMaster& m) {
                      return m.WriteRegisters(1, RegConfigWindow, 0x241B, ConfigWords.data(), 0x83);
                  },
                  WriteManyFrame({0x01, 0x10, 0x00, 0x48, 0x24, 0x1B, 0x6C}, ConfigWords), 8, false},
        // Elsewhere the quantity is the number of words.
        FrameCase{"plainWriteMany",
                  [](ModbusMaster& m) { return m.WriteRegisters(2, 0x0100, 3, ThreeWords.data(), 3); },
                  WriteManyFrame({0x02, 0x10, 0x01, 0x00, 0x00, 0x03, 0x06}, ThreeWords), 8, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Frames, TheConfigWriteIs117BytesWithFiftyFourWords) {
    const Bytes frame = WriteManyFrame({0x01, 0x10, 0x00, 0x48, 0x24, 0x1B, 0x6C}, ConfigWords);
    EXPECT_EQ(frame.size(), 117u);
    EXPECT_EQ(frame[6], 0x6C);
    EXPECT_EQ(frame[7], 0xA0);  // the first word, high byte first
    EXPECT_EQ(frame[8], 0x00);
}

struct StatusCase {
    const char* name;
    Bytes answer;
    uint8_t status;
    // The request: the version read (8 bytes, 9 expected back) unless given.
    std::function<uint8_t(ModbusMaster&)> call = [](ModbusMaster& m) {
        return m.ReadRegisters(1, RegVersion, 2, 3);
    };
    std::size_t requestLength = 8;
};
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class Statuses : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Statuses, AreJudgedByWhatTheRequestAsked) {
    const StatusCase& c = GetParam();
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    ScriptedPeer peer(rig.pty, {{c.requestLength, c.answer}});
    EXPECT_EQ(c.call(rig.master), c.status);
    peer.join();
    // The buffer holds the answer as it came, with zeros behind it.
    const auto& buffer = rig.master.ReceiveBuffer();
    EXPECT_EQ(FirstBytes(Bytes(buffer.begin(), buffer.end()), c.answer.size()), c.answer);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(c.answer.size()), buffer.end(),
                            [](uint8_t b) { return b == 0; }));
}

Bytes Damaged(Bytes frame, std::size_t at) {
    frame[at] ^= 0x01;
    return frame;
}

uint8_t FirstBlock(ModbusMaster& m) { return m.ReadRegisters(1, RegConfigWindow, 0x0020, 0x83); }
uint8_t Commit(ModbusMaster& m) { return m.WriteRegister(1, RegCommit, 1, 3); }
uint8_t WriteThree(ModbusMaster& m) { return m.WriteRegisters(1, 0x0100, 3, ThreeWords.data(), 3); }

INSTANTIATE_TEST_SUITE_P(
    Answers, Statuses,
    ::testing::Values(
        StatusCase{"success", WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02}), E_noer},
        StatusCase{"illegalAddress", {0x01, 0x83, 0x02, 0xC0, 0xF1}, E_addr},
        StatusCase{"codeNine", WithCrc({0x01, 0x83, 0x09}), 9},
        StatusCase{"codeTwoHundred", WithCrc({0x01, 0x83, 0xC8}), 200},
        // An exception that names no error carries no data either: nothing to take as success.
        StatusCase{"exceptionCodeZero", WithCrc({0x01, 0x83, 0x00}), E_nrpl},
        StatusCase{"exceptionTooLong", WithCrc({0x01, 0x83, 0x02, 0x00}), E_nrpl},
        // Another instrument's answer, or a late one of another address: not this request's.
        StatusCase{"otherAddress", WithCrc({0x07, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}), E_nrpl},
        StatusCase{"broadcastAddress", WithCrc({0x00, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}), E_nrpl},
        // Only the commit of an instrument known to move may answer from its new address.
        StatusCase{"commitFromTheNewAddress", WithCrc({0x07, 0x06, 0x00, 0x34, 0x00, 0x01}), E_noer,
                   [](ModbusMaster& m) { return m.WriteRegister(1, RegCommit, 1, 3, 7); }},
        StatusCase{"commitFromTheOldAddress", WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01}), E_noer,
                   [](ModbusMaster& m) { return m.WriteRegister(1, RegCommit, 1, 3, 7); }},
        StatusCase{"commitFromAThirdAddress", WithCrc({0x05, 0x06, 0x00, 0x34, 0x00, 0x01}), E_nrpl,
                   [](ModbusMaster& m) { return m.WriteRegister(1, RegCommit, 1, 3, 7); }},
        StatusCase{"commitFromAnotherAddress", WithCrc({0x07, 0x06, 0x00, 0x34, 0x00, 0x01}), E_nrpl, Commit},
        StatusCase{"rangeFromAnotherAddress", WithCrc({0x07, 0x10, 0x01, 0x00, 0x00, 0x03}), E_nrpl,
                   WriteThree, 15},
        StatusCase{"otherFunction", WithCrc({0x01, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00}), E_nrpl},
        StatusCase{"byteCountWrong", WithCrc({0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00}), E_nrpl},
        StatusCase{"oneRegisterOfTwo", WithCrc({0x01, 0x03, 0x02, 0x01, 0x5B}), E_nrpl},
        StatusCase{"crcOfNothing", {0xFF, 0xFF}, E_nrpl},
        StatusCase{"damagedByte", Damaged(WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02}), 5), E_nrpl},
        StatusCase{"damagedException", Damaged({0x01, 0x83, 0x02, 0xC0, 0xF1}, 2), E_nrpl},
        StatusCase{"oneByte", {0x01}, E_nrpl},
        // Block 0 answered with 7 bytes whose CRC is right: the 128 data bytes never came.
        StatusCase{"shortBlock", {0x01, 0x03, 0x80, 0x00, 0x03, 0x58, 0x6D}, E_nrpl, FirstBlock},
        StatusCase{"blockException", WithCrc({0x01, 0x83, 0x02}), E_addr, FirstBlock},
        StatusCase{"blockCrcOfNothing", {0xFF, 0xFF}, E_nrpl, FirstBlock},
        StatusCase{"writeEcho", WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01}), E_noer, Commit},
        StatusCase{"writeEchoOtherFunction", WithCrc({0x01, 0x10, 0x00, 0x34, 0x00, 0x01}), E_nrpl, Commit},
        StatusCase{"writeEchoShort", WithCrc({0x01, 0x06, 0x00}), E_nrpl, Commit},
        StatusCase{"writeCrcOfNothing", {0xFF, 0xFF}, E_nrpl, Commit},
        StatusCase{"writeException", WithCrc({0x01, 0x86, 0x03}), E_data, Commit},
        StatusCase{"writeManyAnswer", WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x03}), E_noer, WriteThree, 15},
        StatusCase{"writeManyAsSingle", WithCrc({0x01, 0x06, 0x01, 0x00, 0x00, 0x03}), E_nrpl, WriteThree,
                   15},
        StatusCase{"writeManyCrcOfNothing", {0xFF, 0xFF}, E_nrpl, WriteThree, 15},
        // The echo of some other write (a gateway that mixes up its connections): this one did
        // not happen.
        StatusCase{"writeEchoOtherRegister", WithCrc({0x01, 0x06, 0x00, 0x21, 0x00, 0x01}), E_nrpl, Commit},
        StatusCase{"writeEchoOtherValue", WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x02}), E_nrpl, Commit},
        StatusCase{"writeManyOtherStart", WithCrc({0x01, 0x10, 0x01, 0x01, 0x00, 0x03}), E_nrpl, WriteThree,
                   15},
        StatusCase{"writeManyOtherQuantity", WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x04}), E_nrpl,
                   WriteThree, 15}),
    [](const auto& row) { return std::string(row.param.name); });

// What became of a request, and why an answer that came was refused: an answer of another
// address and one that came twice are no answer (the request may still have been carried out), an
// exception or the echo of another write is one (the instrument said no).
struct DeliveryCase {
    const char* name;
    Bytes answer;  // empty: silence
    std::function<uint8_t(ModbusMaster&)> call;
    std::size_t requestLength;
    Delivery delivery;
    const char* refusal;
};
void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }

class Deliveries : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Deliveries, TellSentFromAnsweredAndSayWhyAnAnswerWasRefused) {
    const DeliveryCase& c = GetParam();
    MasterRig rig;
    ASSERT_TRUE(rig.open(true));
    ScriptedPeer peer(rig.pty, {{c.requestLength, c.answer}});
    const uint8_t status = c.call(rig.master);
    peer.join();
    EXPECT_EQ(rig.master.LastDelivery(), c.delivery);
    EXPECT_EQ(rig.master.Refusal(), c.refusal);
    if (c.delivery != Delivery::Answered) {
        EXPECT_EQ(status, E_nrpl);
    }
    if (*c.refusal != 0) {
        // The traffic log says it under the frame.
        EXPECT_EQ(rig.lines().back(), std::string("Ответ не принят: ") + c.refusal);
    }
}

const Bytes VersionAnswer = WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02});
Bytes Twice(const Bytes& frame) {
    Bytes both = frame;
    both.insert(both.end(), frame.begin(), frame.end());
    return both;
}
uint8_t ReadVersion(ModbusMaster& m) { return m.ReadRegisters(1, RegVersion, 2, 3); }

INSTANTIATE_TEST_SUITE_P(
    Refusals, Deliveries,
    ::testing::Values(
        DeliveryCase{"answered", VersionAnswer, ReadVersion, 8, Delivery::Answered, ""},
        DeliveryCase{"silence", {}, Commit, 8, Delivery::Unanswered, ""},
        DeliveryCase{"exception", WithCrc({0x01, 0x86, 0x04}), Commit, 8, Delivery::Answered, ""},
        DeliveryCase{"echoOfAnotherWrite", WithCrc({0x01, 0x06, 0x00, 0x21, 0x00, 0x01}), Commit, 8,
                     Delivery::Answered, ""},
        DeliveryCase{"damaged", Damaged(WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01}), 3), Commit, 8,
                     Delivery::Unanswered, ""},
        DeliveryCase{"otherAddress", WithCrc({0x05, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02}), ReadVersion, 8,
                     Delivery::Unanswered, "ответ пришёл с адреса 5, а запрос послан на адрес 1"},
        DeliveryCase{"commitOfAnotherAddress", WithCrc({0x05, 0x06, 0x00, 0x34, 0x00, 0x01}), Commit, 8,
                     Delivery::Unanswered, "ответ пришёл с адреса 5, а запрос послан на адрес 1"},
        DeliveryCase{"readAnsweredTwice", Twice(VersionAnswer), ReadVersion, 8, Delivery::Unanswered,
                     "ответ пришёл дважды"},
        DeliveryCase{"commitAnsweredTwice", Twice(WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01})), Commit, 8,
                     Delivery::Unanswered, "ответ пришёл дважды"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Deliveries, ARequestNeverSentIsNotSent) {
    MasterRig rig;
    ASSERT_TRUE(rig.open(true));
    rig.port.Cancel().Cancel();
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_nrpl);
    EXPECT_EQ(rig.master.LastDelivery(), Delivery::NotSent);
    rig.port.Cancel().Clear();
    std::vector<uint16_t> tooMany(128);
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 128, tooMany.data(), 3), E_nrpl);
    EXPECT_EQ(rig.master.LastDelivery(), Delivery::NotSent);
    rig.port.CloseCom();
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_nrpl);
    EXPECT_EQ(rig.master.LastDelivery(), Delivery::NotSent);
    EXPECT_TRUE(rig.pty.drain(milliseconds(100)).empty());
}

// A reply that runs on past its length answers something else, even when its bytes up to the
// length end in a right CRC: status 255, logged with every byte that came.
TEST(Statuses, AReplyThatRunsOnPastItsLengthIsNoReply) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes reply = WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02});
    Bytes longer = reply;
    longer.insert(longer.end(), {0x00, 0x00, 0x41});
    // The same shape with its CRC at its own end: the first nine bytes fail the check.
    const Bytes longFrame = WithCrc({0x01, 0x03, 0x06, 0x01, 0x5B, 0x00, 0x02, 0x00, 0x00});
    ScriptedPeer peer(rig.pty, {{8, longer}, {8, longFrame}, {8, reply}});
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{Sent(peerRequest()), Received(longer, 9),
                                                     Received(longer, longer.size())}));
    rig.log.log.clear();
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{Sent(peerRequest()), Received(longFrame, 9)}));
    // What was left of the long frame does not reach the next request.
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_noer);
    peer.join();
    EXPECT_EQ(peer.requests().size(), 3u);
}

// What the echo of another write said instead, for the operator: the password's value stays out
// of it as it stays out of the traffic log. The next request clears it.
TEST(Statuses, AnEchoOfAnotherWriteSaysWhatItConfirmed) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const std::vector<uint16_t> range(32, 0x5555);
    ScriptedPeer peer(rig.pty, {{8, WithCrc({0x01, 0x06, 0x00, 0x21, 0x00, 0x01})},
                                {8, WithCrc({0x01, 0x06, 0x00, 0x21, 0x04, 0xD3})},
                                {9 + 64, WithCrc({0x01, 0x10, 0x00, 0x48, 0x24, 0x1B})},
                                {8, WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01})}});
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_nrpl);
    EXPECT_EQ(rig.master.EchoMismatch(), "подтверждена запись в регистр 0x0021, а послана в 0x0034");
    EXPECT_EQ(rig.master.WriteRegister(1, RegPassword, 1234, 3), E_nrpl);
    EXPECT_EQ(rig.master.EchoMismatch(), "подтверждено другое значение регистра 0x0021");
    EXPECT_EQ(rig.master.WriteRegisters(1, RegConfigWindow, 0x0010, range.data(), 0x83), E_nrpl);
    EXPECT_EQ(rig.master.EchoMismatch(),
              "подтверждена запись с регистра 0x0048, количество 0x241B, а посланы 0x0048, 0x0010");
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_noer);
    EXPECT_EQ(rig.master.EchoMismatch(), "");
    peer.join();
}

TEST(Statuses, WritesTakeTheExceptionCodeOfTheirAnswerToo) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    ScriptedPeer peer(rig.pty, {{8, WithCrc({0x01, 0x86, 0x03})}, {9 + 2 * 3, WithCrc({0x01, 0x90, 0x04})}});
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_data);
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 3, ThreeWords.data(), 3), E_fail);
}

// No answer at all: status 255 from every request, the read's answer logged once with the
// expected length (zeros), a write's not at all.
TEST(NoAnswer, EveryRequestGives255AndOnlyReadsLogTheMissingAnswer) {
    MasterRig rig;
    ASSERT_TRUE(rig.open(true));
    EXPECT_EQ(rig.master.ReadRegisters(1, RegConfigWindow, 0x2020, 0x83), E_nrpl);
    ASSERT_EQ(rig.lines().size(), 2u);
    EXPECT_EQ(rig.lines()[1], Received({}, 133));
    EXPECT_EQ(rig.lines()[1].substr(0, 10), "PC < 85   ") << "133 is printed in hexadecimal";

    rig.log.log.clear();
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_nrpl);
    EXPECT_EQ(rig.lines(),
              (std::vector<std::string>{Sent({0x01, 0x06, 0x00, 0x34, 0x00, 0x01, 0x09, 0xC4})}));

    rig.log.log.clear();
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 3, ThreeWords.data(), 3), E_nrpl);
    EXPECT_EQ(rig.lines().size(), 1u);
    EXPECT_EQ(rig.lines()[0].substr(0, 10), "PC > 0f   ");
}

// On the clock that skips the silence: the time-out comes at its own moment, in no time.
TEST(NoAnswer, AReadWaitsTheWholeNormalTotal) {
    MasterRig rig;
    test::SkippingClock clock;
    rig.port.Device().setClock(clock);
    ASSERT_TRUE(rig.open());
    const Clock::time_point start = clock.Now();
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    const double elapsed = MsBetween(start, clock.Now());
    EXPECT_GE(elapsed, 5900.0);
    EXPECT_LT(elapsed, 5900.0 + 2500.0);
    EXPECT_GT(clock.Skipped(), std::chrono::seconds(5)) << "waited in real time";
}

TEST(NoAnswer, AClosedPortGives255AtOnceAndSendsNothing) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    rig.port.CloseCom();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    EXPECT_EQ(rig.master.WriteRegister(1, RegReset, 1, 3), E_nrpl);
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 3, ThreeWords.data(), 3), E_nrpl);
    rig.master.SendServiceFrame(0x83, StopFrame, ModbusMaster::ServiceCheck::ZeroSum);
    EXPECT_LT(MsBetween(start, Clock::now()), 1000.0);
    EXPECT_TRUE(rig.pty.drain(milliseconds(100)).empty());
}

// The silence on the line before every frame the master sends, measured at the instrument's
// end: from just before the last byte of the previous answer was written to when the next frame
// was in. It can only come out longer than the master's own wait, never shorter.
TEST(FrameSilence, EveryFrameWaitsThreeAndAHalfCharactersAfterTheLastByteReceived) {
    struct Row {
        int speedIndex;
        double gapMs;
    };
    for (const Row row : {Row{0, 16.04}, Row{6, 1.75}}) {
        MasterRig rig;
        rig.speedIndex = row.speedIndex;
        ASSERT_TRUE(rig.open());
        const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x00, 0x12, 0x34});
        const Bytes echo = WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01});
        ScriptedPeer peer(rig.pty, {{8, answer}, {8, answer}, {8, echo}, {12, {}}, {8, answer}});
        EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
        EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
        EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 0), E_noer);
        // No earlier than this the service frame is written.
        const Clock::time_point serviceFrame = Clock::now();
        rig.master.SendServiceFrame(0, StopFrame, ModbusMaster::ServiceCheck::ZeroSum);
        // After a frame that gets no answer: its own 12 bytes on the wire, then the gap.
        EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
        peer.join();
        ASSERT_EQ(peer.requestTimes().size(), 5u);
        double shortest = 1e9;
        for (std::size_t i = 1; i < 4; ++i) {
            const double gap = MsBetween(peer.lastByteTimes()[i - 1], peer.requestTimes()[i]);
            EXPECT_GE(gap, row.gapMs) << "frame " << i << " at speed index " << row.speedIndex;
            shortest = std::min(shortest, gap);
        }
        const double wire = 12 * 11 * 1000.0 / SpeedTable[static_cast<std::size_t>(row.speedIndex)];
        EXPECT_GE(MsBetween(serviceFrame, peer.requestTimes()[4]), wire + row.gapMs);
        RecordProperty(
            "shortest_gap_us_" + std::to_string(SpeedTable[static_cast<std::size_t>(row.speedIndex)]),
            static_cast<int>(shortest * 1000));
    }
}

// The device gone in the middle of an exchange: the handler runs once, before the request gives
// its 255; once it has closed the port, later requests fail without calling it again.
TEST(DeviceGone, TheHandlerRunsOnceBeforeTheRequestFails) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    int calls = 0;
    rig.master.SetDeviceGone([&] {
        ++calls;
        EXPECT_TRUE(rig.port.DeviceGone());
        rig.port.CloseCom();
    });
    // The instrument takes the request and the line hangs up.
    ScriptedPeer peer(rig.pty, {{8, {}, milliseconds(0), milliseconds(0), true}});
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    EXPECT_LT(MsBetween(start, Clock::now()), 3000.0) << "a hang-up ends the receive at once";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_nrpl);
    rig.master.SendServiceFrame(0x83, StopFrame, ModbusMaster::ServiceCheck::ZeroSum);
    EXPECT_EQ(calls, 1);
}

// A line that is only silent is no lost device.
TEST(DeviceGone, NoAnswerIsNoLoss) {
    MasterRig rig;
    ASSERT_TRUE(rig.open(true));
    int calls = 0;
    rig.master.SetDeviceGone([&] { ++calls; });
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_nrpl);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(rig.port.IsOpen());
}

TEST(TrafficLog, AShortAnswerIsLoggedWithTheExpectedThenTheReceivedLength) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes answer{0x01, 0x83, 0x02, 0xC0, 0xF1};
    ScriptedPeer peer(rig.pty, {{8, answer}});
    EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, 2, 3), E_addr);
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{
                               "PC > 08   01 03 00 5e 00 02 a5 d9 ",
                               "PC < 09   01 83 02 c0 f1 00 00 00 00 ",
                               "PC < 05   01 83 02 c0 f1 ",
                           }));
}

TEST(TrafficLog, FollowsTheOptionsOnlyWhileTheSwitchIsOn) {
    struct Row {
        bool trafficLog;
        uint8_t options;
        std::vector<std::string> lines;
    };
    const Bytes request{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
    const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02});
    const Row rows[] = {
        {true, LogRequest | LogReply, {Sent(request), Received(answer, 9), Received(answer, 9)}},
        {true, LogRequest, {Sent(request)}},
        {true, LogReply, {Received(answer, 9), Received(answer, 9)}},
        {true, 0, {}},
        {true, LongCount, {}},
        {false, LogRequest | LogReply | LongCount, {}},
    };
    for (const Row& row : rows) {
        MasterRig rig;
        rig.trafficLog = row.trafficLog;
        ASSERT_TRUE(rig.open());
        ScriptedPeer peer(rig.pty, {{8, answer}});
        // LongCount would make this read wait for 4-byte units; give it one unit's worth.
        const uint16_t quantity = (row.options & LongCount) != 0 ? 1 : 2;
        const Bytes wire =
            (row.options & LongCount) != 0 ? WithCrc({0x01, 0x03, 0x00, 0x5E, 0x00, 0x01}) : request;
        EXPECT_EQ(rig.master.ReadRegisters(1, RegVersion, quantity, row.options), E_noer);
        peer.join();
        EXPECT_EQ(peer.requests()[0], wire);
        EXPECT_EQ(rig.lines(), row.lines) << int{row.options} << " " << row.trafficLog;
    }
}

TEST(TrafficLog, WithTheSwitchOffOnlyTheRawServiceReplyIsLogged) {
    MasterRig rig;
    rig.trafficLog = false;
    ASSERT_TRUE(rig.open());
    const Bytes raw{0xCA, 0x35, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ScriptedPeer peer(rig.pty, {{8, WithCrc({0x01, 0x03, 0x04, 0, 0, 0, 0})},
                                {8, WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01})},
                                {15, WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x03})},
                                {12, raw}});
    EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 3), E_noer);
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_noer);
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 3, ThreeWords.data(), 3), E_noer);
    rig.master.SendServiceFrame(0x83, StopFrame, ModbusMaster::ServiceCheck::ZeroSum);
    ASSERT_TRUE(peer.waitReplied(3, milliseconds(5000)));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    EXPECT_TRUE(rig.lines().empty());
    rig.master.ReadServiceReply();
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{Received(raw, 12)}));
}

TEST(TrafficLog, LineLayout) {
    test::FakeControls log;
    bool on = true;
    ComPort port(MakePlatformSerialDevice(), [] {});
    ModbusMaster master(port, log, on);

    const uint8_t frame[] = {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
    master.LogFrame(frame, 8, false);
    master.LogFrame(frame, 3, true);
    master.LogFrame(frame, 0, true);
    EXPECT_EQ(log.log, (std::vector<std::string>{"PC > 08   01 03 00 5e 00 02 a5 d9 ", "PC < 03   01 03 00 ",
                                                 "PC < 00   "}));

    // Byte i starts at column 10 + 3i; a count of three digits stays readable.
    std::vector<uint8_t> big(300);
    std::iota(big.begin(), big.end(), uint8_t{0});
    log.log.clear();
    master.LogFrame(big.data(), 300, false);
    ASSERT_EQ(log.log.size(), 1u);
    EXPECT_EQ(log.log[0].substr(0, 11), "PC > 12c   ");
    EXPECT_EQ(log.log[0].size(), 11u + 3 * 300);
    EXPECT_EQ(log.log[0].substr(11 + 3 * 255, 6), "ff 00 ");

    master.ClearLog();
    EXPECT_TRUE(log.log.empty());
}

TEST(TrafficLog, ALineNeverOutgrowsTheLineBuffer) {
    test::FakeControls log;
    bool on = true;
    ComPort port(MakePlatformSerialDevice(), [] {});
    ModbusMaster master(port, log, on);
    const std::vector<uint8_t> huge(5000, 0xAB);
    master.LogFrame(huge.data(), 5000, true);
    master.LogFrame(huge.data(), 337, true);
    ASSERT_EQ(log.log.size(), 2u);
    EXPECT_LE(log.log[0].size(), 1023u);
    EXPECT_EQ(log.log[0].substr(0, 12), "PC < 1388   ");
    EXPECT_EQ(log.log[0].substr(log.log[0].size() - 3), "ab ") << "a byte was cut in half";
    EXPECT_EQ(log.log[1].size(), 11u + 3 * 337) << "337 bytes, the most that fit, are all shown";

    log.log.clear();
    const std::vector<uint8_t> frame(337, 0x5A);
    master.LogFrame(frame.data(), 337, false);
    master.LogFrame(frame.data(), 338, false);
    EXPECT_EQ(log.log[0].size(), 11u + 3 * 337);
    EXPECT_EQ(log.log[1].size(), 11u + 3 * 337) << "the 338th byte does not fit";
}

// The registers read come back to the caller as the instrument holds them, high byte first on
// the wire; an exception or no answer leaves the caller's registers as they were.
TEST(Requests, ReadRegistersGivesTheRegistersRead) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes answer = WithCrc({0x07, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD});
    const Bytes exception = WithCrc({0x07, 0x83, 0x02});
    ScriptedPeer peer(rig.pty, {{8, answer}, {8, exception}});
    std::array<uint16_t, 2> registers{};
    EXPECT_EQ(rig.master.ReadRegisters(7, RegMeasured, 2, 0, registers), E_noer);
    EXPECT_EQ(registers, (std::array<uint16_t, 2>{0x1234, 0xABCD}));

    registers = {0x5555, 0x6666};
    EXPECT_EQ(rig.master.ReadRegisters(7, RegMeasured, 2, 0, registers), E_addr);
    EXPECT_EQ(registers, (std::array<uint16_t, 2>{0x5555, 0x6666}));
    peer.join();
    ASSERT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(peer.requests()[0], WithCrc({0x07, 0x03, 0x00, 0x31, 0x00, 0x02})) << "the frame as before";
}

TEST(Requests, ALateAnswerNeverAnswersTheNextRequest) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes first = WithCrc({0x01, 0x03, 0x04, 0x11, 0x11, 0x11, 0x11});
    const Bytes late = WithCrc({0x01, 0x03, 0x04, 0x22, 0x22, 0x22, 0x22});
    const Bytes second = WithCrc({0x01, 0x03, 0x04, 0x33, 0x33, 0x33, 0x33});
    // After answering the first request the instrument sends a second answer to it, too late.
    ScriptedPeer peer(rig.pty, {{8, first}, {0, late, milliseconds(20)}, {8, second}});
    EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
    EXPECT_EQ(rig.master.ReceiveBuffer()[3], 0x11);
    ASSERT_TRUE(peer.waitReplied(1, milliseconds(5000)));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));

    EXPECT_EQ(rig.master.ReadRegisters(1, RegMeasured, 2, 0), E_noer);
    EXPECT_EQ(rig.master.ReceiveBuffer()[3], 0x33) << "the stale answer was taken";
    peer.join();
    EXPECT_EQ(peer.requests().size(), 2u);
}

TEST(Requests, StaleBytesAreDiscardedBeforeWritesAndServiceFramesAsWell) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes stale = WithCrc({0x01, 0x83, 0x04});  // would read as status 4
    const Bytes echo = WithCrc({0x01, 0x06, 0x00, 0x34, 0x00, 0x01});
    rig.pty.send(stale);
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    ScriptedPeer peer(rig.pty, {{8, echo}});
    EXPECT_EQ(rig.master.WriteRegister(1, RegCommit, 1, 3), E_noer);
    peer.join();

    rig.pty.send(Bytes(12, 0x77));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    rig.master.SendServiceFrame(0x83, StopFrame, ModbusMaster::ServiceCheck::ZeroSum);
    EXPECT_EQ(rig.pty.receive(12, milliseconds(2000)).size(), 12u);
    EXPECT_EQ(rig.port.DiscardPending(), 0u) << "the service frame left the stale bytes waiting";
}

TEST(Requests, RawServiceReplyKeepsWhatWaits) {
    MasterRig rig;
    ASSERT_TRUE(rig.open(true));
    const Bytes answer{0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56};
    rig.pty.send(answer);
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    rig.master.ReadServiceReply();
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"PC < 0c   ca 35 00 00 18 73 01 00 06 09 10 56 "}));
    // Nothing came: the twelve bytes show as zeros.
    rig.master.ReadServiceReply();
    EXPECT_EQ(rig.lines().back(), Received({}, 12));
}

TEST(Requests, TooManyWordsForOneFrameSendNothing) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const std::vector<uint16_t> words = Words(510);
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 128, words.data(), 3), E_nrpl);
    EXPECT_EQ(rig.master.WriteRegisters(1, RegConfigWindow, 0x00FF, words.data(), 3), E_nrpl);
    EXPECT_TRUE(rig.lines().empty());
    EXPECT_TRUE(rig.pty.drain(milliseconds(100)).empty());

    // 127 words still fit the one-byte count: 9 + 254 bytes.
    ScriptedPeer peer(rig.pty, {{9 + 254, WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x7F})}});
    EXPECT_EQ(rig.master.WriteRegisters(1, 0x0100, 127, words.data(), 1), E_noer);
    peer.join();
    EXPECT_EQ(peer.requests()[0][6], 254);
}

TEST(Requests, PasswordValueIsMaskedInTheLogButNotOnTheWire) {
    MasterRig rig;
    ASSERT_TRUE(rig.open());
    const Bytes request = WithCrc({0x01, 0x06, 0x00, 0x21, 0x04, 0xD2});  // 1234
    ScriptedPeer peer(rig.pty, {{8, request}});
    EXPECT_EQ(rig.master.WriteRegister(1, RegPassword, 1234, 3), E_noer);
    peer.join();
    EXPECT_EQ(peer.requests()[0], request);
    // The CRC would give the value away, so it is hidden with it.
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"PC > 08   01 06 00 21 ** ** ** ** ",
                                                     "PC < 08   01 06 00 21 ** ** ** ** "}));
}

}  // namespace
}  // namespace vok::test
#endif  // _WIN32
