// Telling H.264 access units that no other picture refers to from the bytes alone, in both layouts.

#include "engine/media/h264_access_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// NAL unit headers: nal_ref_idc in bits 5-6, the type in bits 0-4.
constexpr std::uint8_t kAud = 0x09;  // access unit delimiter
constexpr std::uint8_t kSei = 0x06;
constexpr std::uint8_t kSps = 0x67;
constexpr std::uint8_t kIdr = 0x65;
constexpr std::uint8_t kRefSlice = 0x41;  // nal_ref_idc 2
constexpr std::uint8_t kNonRefSlice = 0x01;
constexpr std::uint8_t kNonRefPartitionA = 0x02;
constexpr std::uint8_t kPrefix = 0x0e;    // SVC/MVC prefix unit, nal_ref_idc 0
constexpr std::uint8_t kMvcSlice = 0x14;  // slice of another view, nal_ref_idc 0

using Units = std::vector<std::vector<std::uint8_t>>;

// Each unit: its header and a few payload bytes.
std::vector<std::uint8_t> unit(std::uint8_t header) { return {header, 0x88, 0x84, 0x21}; }

// Writes each unit behind a big-endian length field of lengthSize bytes, most significant byte
// first. A 4-byte unit with lengthSize 2 becomes 00 04 followed by its four bytes. Each field byte
// keeps only the low eight bits of its shift.
std::vector<std::uint8_t> lengthPrefixed(const Units& units, int lengthSize) {
    std::vector<std::uint8_t> out;
    for (const auto& u : units) {
        for (int i = lengthSize - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(u.size() >> (8 * i)));
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// Joins units in the start-code layout: two units give 00 00 00 01, the first unit, 00 00 01, the
// second unit.
std::vector<std::uint8_t> startCoded(const Units& units) {
    std::vector<std::uint8_t> out;
    bool first = true;
    for (const auto& u : units) {
        // The first unit of an access unit takes the four-byte start code, as encoders write it.
        if (first) out.push_back(0);
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
        first = false;
    }
    return out;
}

// Builds one four-byte unit per header, in the order given.
Units units(std::initializer_list<std::uint8_t> headers) {
    Units result;
    for (std::uint8_t h : headers) result.push_back(unit(h));
    return result;
}

// Each row is encoded four ways: length-prefixed with fields of 1, 2 and 4 bytes, and with start
// codes. Every encoding must give the row's answer.
TEST(H264AccessUnit, OnlyPicturesNothingRefersToCountAsUnreferenced) {
    struct Row {
        const char* name;
        Units units;
        bool unreferenced;
    };
    const Row rows[] = {
        {"B-frame nothing refers to", units({kNonRefSlice}), true},
        {"with delimiter and SEI", units({kAud, kSei, kNonRefSlice, kNonRefSlice}), true},
        {"data partition nothing refers to", units({kNonRefPartitionA}), true},
        {"reference slice", units({kRefSlice}), false},
        {"key frame", units({kAud, kSps, kIdr}), false},
        {"one slice of two referenced", units({kNonRefSlice, kRefSlice}), false},
        {"no slice at all", units({kAud, kSei}), false},
        {"base view of a multi-view picture", units({kPrefix, kNonRefSlice, kMvcSlice}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const int lengthSize : {1, 2, 4}) {
            const std::vector<std::uint8_t> avc = lengthPrefixed(row.units, lengthSize);
            EXPECT_EQ(engine::isUnreferencedAccessUnit(avc.data(), avc.size(), lengthSize), row.unreferenced)
                << "length size " << lengthSize;
        }
        const std::vector<std::uint8_t> annexB = startCoded(row.units);
        // A length size of 0 asks for the start-code layout.
        EXPECT_EQ(engine::isUnreferencedAccessUnit(annexB.data(), annexB.size(), 0), row.unreferenced)
            << "start codes";
    }
}

// Any input that cannot be parsed must answer false, the same answer a referenced picture gets.
TEST(H264AccessUnit, MalformedDataCountsAsReferenced) {
    const std::vector<std::uint8_t> good = lengthPrefixed(units({kNonRefSlice}), 4);
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int lengthSize;
    };
    std::vector<std::uint8_t> overlong = good;
    // good holds 00 00 00 04 and then the unit. Setting its fourth byte to 0x40 claims 64 bytes
    // where only 4 follow.
    overlong[3] = 0x40;  // a length past the end of the buffer
    // Only the first two of the four length bytes remain.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 2);
    const Row rows[] = {
        {"length past the end", overlong, 4},
        {"cut inside the length", cut, 4},
        {"zero length", {0, 0, 0, 0, kNonRefSlice}, 4},
        {"length size 3 does not exist", lengthPrefixed(units({kNonRefSlice}), 3), 3},
        {"empty", {}, 4},
        {"no start code", {kNonRefSlice, 0x88, 0x84}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(engine::isUnreferencedAccessUnit(row.bytes.data(), row.bytes.size(), row.lengthSize));
    }
    // A null pointer with size 0 must also answer false.
    EXPECT_FALSE(engine::isUnreferencedAccessUnit(nullptr, 0, 0));
}

}  // namespace
