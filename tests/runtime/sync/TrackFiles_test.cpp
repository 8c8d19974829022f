#include "runtime/sync/Rocket.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Bytes from a list of small integers, so file contents read as in a hex dump.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) {
        out += static_cast<char>(b);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names of the files in the folder, sorted.
std::vector<std::string> filesIn(const testsupport::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// count 1: row 16, value 2.5, linear
const std::string oneKeyAtRow16 = bytes({1, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0x20, 0x40, 1});

TEST(SyncTrackFiles, NamesAreHashesOfTrackNames) {
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"main#part", "8E4D63E8.trk"},
        {"tonemap#exposure", "211A2843.trk"},
        {"", "811C9DC5.trk"},
        // Bytes above 0x7F are hashed as signed chars (unsigned would give 850B939F).
        {"\x80", "04F3B29F.trk"},
        {"caf\xc3\xa9#x", "E0971752.trk"},
    };
    sync::Rocket rocket(125, 4);
    for (const auto& c : cases) {
        EXPECT_EQ(rocket.trackFileName(c.name), c.file) << c.name;
    }
}

TEST(SyncTrackFiles, SavedFileHoldsEveryKeyInRowOrder) {
    testsupport::TempDir dir;
    dir.write("8E4D63E8.trk", oneKeyAtRow16);
    sync::Rocket rocket(60, 16);
    rocket.reset(dir.path().c_str());
    // 16 rows per second: 1 s is row 16, 0.75 s row 12 (still the row-0 step key).
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 2.5);
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 0.75), 0.0);

    std::filesystem::remove(dir.file("8E4D63E8.trk"));
    ASSERT_TRUE(rocket.saveTracks());
    EXPECT_EQ(readFile(dir.file("8E4D63E8.trk")),
              bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0x20, 0x40, 1}));
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"8E4D63E8.trk"})
        << "a temporary file was left";
}

TEST(SyncTrackFiles, ReaderAcceptsAnyOrderAndKeepsUnknownKinds) {
    testsupport::TempDir dir;
    // count 2: row 20 value 4.0 step, then row 10 value 2.0 kind 7 (read as linear)
    dir.write("211A2843.trk",
              bytes({2, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0x80, 0x40, 0, 10, 0, 0, 0, 0, 0, 0, 0x40, 7}));
    sync::Rocket rocket(60, 16);
    rocket.reset(dir.path().c_str());
    EXPECT_DOUBLE_EQ(rocket.getValue("tonemap#exposure", 15.0 / 16.0), 3.0);
    EXPECT_DOUBLE_EQ(rocket.getValue("tonemap#exposure", 5.0 / 16.0), 0.0);
    EXPECT_DOUBLE_EQ(rocket.getValue("tonemap#exposure", 2.5), 4.0);

    ASSERT_TRUE(rocket.saveTracks());
    std::string saved = readFile(dir.file("211A2843.trk"));
    ASSERT_EQ(saved.size(), 4u + 9u * 3u);
    EXPECT_EQ(saved[4 + 9 + 8], 7) << "the unknown kind survives a save";
}

TEST(SyncTrackFiles, TimeBecomesRowsAtTheSinglePrecisionRate) {
    testsupport::TempDir dir;
    // row 0 value 0 linear, row 1000 value 1000: the value equals the row
    dir.write("8E4D63E8.trk",
              bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xE8, 3, 0, 0, 0, 0, 0x7A, 0x44, 0}));
    sync::Rocket rocket(125, 4);
    rocket.reset(dir.path().c_str());
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), static_cast<double>(125.0f / 60.0f * 4.0f));
    rocket.setRowRate(60, 16);
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 2.5), 40.0);
    EXPECT_DOUBLE_EQ(rocket.getValue(0, 2.5), 40.0);
    EXPECT_DOUBLE_EQ(rocket.getValue(1, 2.5), 0.0) << "no name has index 1";
    // No rows per second: every time is row 0, no division anywhere.
    rocket.setRowRate(0, 4);
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 2.5), 0.0);
}

TEST(SyncTrackFiles, DamagedOrMissingFilesGiveWhatCouldBeRead) {
    struct Case {
        std::string what;
        std::string content;
        double first;
        double later;
    };
    const Case cases[] = {
        // count 3, two records: row 8 value 1.0 step, row 16 value 2.0 step
        {"truncated records",
         bytes({3, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 16, 0, 0, 0, 0, 0, 0, 0x40, 0}), 0.0,
         1.0},
        {"half a record", oneKeyAtRow16.substr(0, 9), 0.0, 0.0},
        {"truncated count", bytes({1, 0}), 0.0, 0.0},
        {"empty file", "", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        dir.write("8E4D63E8.trk", c.content);
        sync::Rocket rocket(60, 16);
        rocket.reset(dir.path().c_str());
        EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 0.75), c.first) << c.what;
        EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 0.75), c.later) << c.what;
    }

    testsupport::TempDir dir;
    sync::Rocket rocket(60, 16);
    rocket.reset(dir.path().c_str());
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 0.0);
    // A missing file is looked for again on the next call.
    dir.write("8E4D63E8.trk", oneKeyAtRow16);
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 2.5);
}

TEST(SyncTrackFiles, FailedSaveKeepsTheOldFileAndSaysSo) {
    testsupport::TempDir dir;
    dir.write("8E4D63E8.trk", oneKeyAtRow16);
    sync::Rocket rocket(60, 16);
    rocket.reset(dir.path().c_str());
    ASSERT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 2.5);

    // A file size limit of 16 bytes makes writing the 22-byte file fail half way, as a full
    // disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::ostringstream errors;
    auto* oldErrors = std::cerr.rdbuf(errors.rdbuf()); // a capture file would hit the limit too
    bool saved = rocket.saveTracks();
    std::cerr.rdbuf(oldErrors);
    std::string message = errors.str();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(dir.file("8E4D63E8.trk")), oneKeyAtRow16);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"8E4D63E8.trk"})
        << "a temporary file was left";
    EXPECT_NE(message.find("main#part"), std::string::npos) << message;
    EXPECT_NE(message.find("8E4D63E8.trk"), std::string::npos) << message;

    // A folder that does not exist fails the same way.
    rocket.reset((dir.path() / "missing").c_str());
    rocket.createTrack("main#part");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rocket.saveTracks());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing/8E4D63E8.trk"),
              std::string::npos);
}

} // namespace
