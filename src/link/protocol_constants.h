// Constants of the serial protocol between the console and the weighing unit.
// This header is all that the console's link layer and the simulated unit
// share: the simulator implements the protocol on its own, so it checks the
// console instead of mirroring it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// Command frame, console to unit: '1', a, b, c, d high, d low, sum of bytes
// 0..5 modulo 256.
constexpr std::size_t kCommandFrameSize = 7;
constexpr uint8_t kCommandStart = '1';

// Block frame (both directions): '2', type, number high, number low, 128 data
// bytes, then the 16-bit sum of the 66 big-endian words of bytes 0..131, high
// byte first.
constexpr std::size_t kBlockFrameSize = 134;
constexpr std::size_t kBlockDataOffset = 4;
constexpr std::size_t kBlockDataSize = 128;
constexpr std::size_t kBlockChecksumOffset = 132;
constexpr uint8_t kBlockStart = '2';

// The single-byte acknowledgement of commands 9 and 15 (a block frame is
// answered with a status block).
constexpr uint8_t kAck = 0xA5;

// The resynchronisation byte, sent with odd parity between retries.
constexpr uint8_t kResyncByte = 'x';

// The console's reply buffer holds one block reply and one byte more.
constexpr std::size_t kReplyBufferSize = 135;

// Block types.
constexpr uint8_t kBlockMachineData = 1;  // also the program block sent after command 9
constexpr uint8_t kBlockStatus = 3;       // block number = status page
constexpr uint8_t kBlockParameters = 4;
constexpr uint8_t kBlockSettings = 6;

// Command numbers (byte 1 of a command frame).
constexpr uint8_t kCmdPoll = 1;             // b = status page 0, 1 or 2
constexpr uint8_t kCmdReadParameters = 3;   // reply: block type 4
constexpr uint8_t kCmdParametersStored = 4; // no reply awaited
constexpr uint8_t kCmdAction = 7;           // b = action code, c = bucket
constexpr uint8_t kCmdProgramFollows = 9;   // ack, then one block frame type 1
constexpr uint8_t kCmdReadSettings = 12;    // reply: block type 6
constexpr uint8_t kCmdSet = 13;             // b = group, c = item
constexpr uint8_t kCmdClear = 14;           // b = group, c = item
constexpr uint8_t kCmdMachineDataFollows = 15;  // ack, then one block frame type 1
constexpr uint8_t kCmdReadMachineData = 16;     // reply: block type 1, number 0
constexpr uint8_t kCmdWriteValue = 17;          // b = item, d = value
constexpr uint8_t kCmdWriteConfig = 18;         // b = machine word index, d = value

// The protocol version the console speaks (status word 4).
constexpr int kProtocolVersion = 3;

// Status block offsets (within the 128 data bytes; words and longs are
// big-endian).
namespace status {
constexpr std::size_t kFlagsWord = 0;        // page 0: status line flags, phase
constexpr std::size_t kFaultByte = 2;        // fault bits; 0x08 hand operation
constexpr std::size_t kRequestByte = 3;      // 0x02 parameters, 0x80 program, 0x08 emptying
constexpr std::size_t kVersionWord = 4;      // protocol version
constexpr std::size_t kBucketStates = 6;     // 16 bytes, buckets 1..16
constexpr std::size_t kAckByte = 23;         // 17 or 18 once a write was executed
constexpr std::size_t kUnitErrorCode = 25;
constexpr std::size_t kUnitErrorSource = 27;
constexpr std::size_t kUnitErrorPresent = 29;
constexpr std::size_t kAlarmWord = 30;       // bit i: bucket i + 1 in alarm
constexpr std::size_t kOutputsWord = 32;     // page 1: test screen outputs
constexpr std::size_t kLogRecord = 34;       // page 2: 64 bytes for the weighing log
constexpr std::size_t kLogRecordSize = 64;
constexpr std::size_t kVariantWord = 44;     // page 1
constexpr std::size_t kTotalLong = 46;       // page 0
constexpr std::size_t kBucketValues = 46;    // page 1: 16 signed words
constexpr std::size_t kCountA = 50;          // page 0
constexpr std::size_t kCountB = 52;
constexpr std::size_t kLastPackA = 54;
constexpr std::size_t kLastPackB = 56;
constexpr std::size_t kOverweightA = 66;     // signed grams
constexpr std::size_t kOverweightB = 68;
constexpr std::size_t kToPackA = 70;
constexpr std::size_t kToPackB = 72;
constexpr std::size_t kSetWeight = 76;
constexpr std::size_t kSoftwareVersion = 78; // page 1: version x 1000
constexpr std::size_t kSoftwareDate = 80;    // page 1: 12 characters
constexpr std::size_t kMachineNumber = 92;   // page 1
constexpr std::size_t kCalibrationCheck = 94;
constexpr std::size_t kCalibrationCounter = 96;
constexpr std::size_t kBucketButtons = 100;  // page 1
}  // namespace status

}  // namespace protocol
