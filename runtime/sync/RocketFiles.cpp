// Track files of sync::Rocket: one little-endian file of keys per track, named by a hash.
#include "platform/file/ReplaceFile.h"
#include "runtime/sync/Rocket.h"

#include <bit>
#include <cstdio>
#include <iostream>
#include <memory>

namespace demo_sync::sync {

namespace {

// Closes the file on every return of loadTrack, the early ones after a short read included.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the first byte as the lowest, so bytes 01 02 03 04 give 0x04030201.
std::uint32_t getLittleEndian(const unsigned char* in) {
    return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
           (std::uint32_t{in[3]} << 24);
}

// Appends four bytes, lowest first, so 0x04030201 becomes 01 02 03 04, which getLittleEndian reads
// back unchanged.
void putLittleEndian(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>(value >> shift);
    }
}

// File bytes of a track: key count, then row, single-precision value and interpolation byte
// for each key in ascending row order.
std::string encodeTrack(const Track& track) {
    std::string bytes;
    auto keys = track.getKeys();
    putLittleEndian(bytes, static_cast<std::uint32_t>(keys.size()));
    for (const auto& key : keys) {
        putLittleEndian(bytes, static_cast<std::uint32_t>(key.row));
        // Values are stored in single precision, so a double key comes back from loadTrack rounded
        // to the nearest float.
        putLittleEndian(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(key.value)));
        // Only the low byte of the interpolation is stored; the record has one byte for it.
        bytes += static_cast<char>(key.interpolation & 0xFF);
    }
    return bytes;
}

} // namespace

// Each byte is XORed into the hash, then the hash is multiplied, wrapping modulo 2^32; an empty
// name returns start.
std::uint32_t Rocket::hashTrackName(const char* text, std::uint32_t start,
                                    std::uint32_t multiplier) {
    std::uint32_t hash = start;
    for (; *text; ++text) {
        // Bytes widen as signed chars: 0x80 ... 0xFF contribute 0xFFFFFF80 ... 0xFFFFFFFF.
        auto byte = static_cast<std::int32_t>(static_cast<signed char>(*text));
        hash ^= static_cast<std::uint32_t>(byte);
        hash *= multiplier;
    }
    return hash;
}

std::string Rocket::trackFileName(const std::string& name) const {
    // Eight hex digits, ".trk" and the terminator take 13 bytes, so the name always fits.
    char fileName[16];
    std::snprintf(fileName, sizeof fileName, "%08X.trk",
                  static_cast<unsigned>(hashTrackName(name.c_str(), 0x811C9DC5u, 0x01000193u)));
    return fileName;
}

std::string Rocket::trackPath(const std::string& name) const {
    std::string fileName = trackFileName(name);
    // With no folder the bare file name is used, which is a path relative to the working folder.
    return tracksFolder.empty() ? fileName : tracksFolder + "/" + fileName;
}

int Rocket::loadTrack(const char* name) {
    return loadTrack(std::string(name));
}

int Rocket::loadTrack(const std::string& name) {
    File file(std::fopen(trackPath(name).c_str(), "rb"));
    if (!file) {
        return -1;
    }
    // The name is registered before the contents are read, so after a short read later lookups
    // still find it, holding the keys set so far.
    int index = createTrack(name);
    unsigned char countBytes[4];
    if (std::fread(countBytes, sizeof countBytes, 1, file.get()) != 1) {
        return -1;
    }
    std::uint32_t count = getLittleEndian(countBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each record takes 9 bytes: the row, the float bits and the interpolation byte.
        unsigned char record[9];
        if (std::fread(record, sizeof record, 1, file.get()) != 1) {
            return -1;
        }
        float value = std::bit_cast<float>(getLittleEndian(record + 4));
        tracks[static_cast<std::size_t>(index)].setKey(getLittleEndian(record),
                                                       {static_cast<double>(value), record[8]});
    }
    return index;
}

bool Rocket::saveTracks() {
    // Tracks are saved in name order and saving stops at the first failure, so files already
    // written stay replaced and the rest keep their old contents.
    for (const auto& [name, index] : nameMap) {
        std::string path = trackPath(name);
        // A failed write never leaves a damaged track file.
        std::string error =
            platform::replaceFile(path, encodeTrack(tracks[static_cast<std::size_t>(index)]));
        if (!error.empty()) {
            std::cerr << "failed to save track \"" << name << "\" to " << path << ": " << error
                      << std::endl;
            return false;
        }
    }
    return true;
}

} // namespace demo_sync::sync
