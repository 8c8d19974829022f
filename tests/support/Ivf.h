#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One frame of an IVF file.
struct IvfFrame {
    uint64_t timestamp = 0;
    std::string payload;
    uint32_t storedSize = UINT32_MAX; // size field when it should lie about the payload
};

// The fields of the 32-byte IVF header.
struct IvfHeader {
    int width = 64;
    int height = 48;
    uint32_t rate = 30;
    uint32_t scale = 1;
    int64_t count = -1; // frames the header claims; -1: as many as there are
    std::string codec = "AV01";
    std::string signature = "DKIF";
};

// An IVF file: the header, then each frame's size, timestamp and payload.
std::string ivfBytes(const std::vector<IvfFrame>& frames, const IvfHeader& header = {});

// The header and frames of an IVF file as they are stored.
struct IvfFile {
    IvfHeader header;
    std::vector<IvfFrame> frames;
};
IvfFile readIvf(const std::string& path);

} // namespace testsupport
