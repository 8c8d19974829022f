/*
 * Tests Demo's loadScript and saveScript through the globals they share: demoScript holds the
 * parsed document and scriptPath holds the file it came from. Loading sets scriptPath even when it
 * fails, and a failed parse leaves demoScript as it was. Saving writes the keys sorted with
 * two-space indentation, through symbolic links and keeping the file mode, and a failed save is
 * reported on standard error without touching the old file. All tests share one Demo and these
 * globals, so each one sets the demoScript it needs.
 */
#include "runtime/Demo.h"
#include "runtime/DemoScript.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Demo's teardown closes the window and the debug interface; these tests only need the script
// methods, so the object is built once and never torn down.
Demo& scriptOwner() {
    // The function-local static creates the Demo on first use, so only tests that reach the script
    // methods build one.
    static Demo* owner = new Demo;
    return *owner;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the exception's text, or an empty string when the load does not throw; loadScript's own
// result is not looked at here.
std::string loadError(const std::string& path) {
    try {
        scriptOwner().loadScript(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

// The exception keeps its text; a line before it names the file and the reason.
TEST(DemoScript, MissingFileOrFolderIsUnableToLoad) {
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("absent.json"), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        // Only what is written to standard error between this call and GetCapturedStderr is
        // captured, so the line checked is the one this load printed.
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadError(c.path), "unable to load demo script!") << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "cannot open demo script \"" + c.path + "\": " + c.reason + "\n");
        // scriptPath already names the file even though it could not be opened.
        EXPECT_EQ(scriptPath, c.path);
    }
}

TEST(DemoScript, BrokenJsonThrowsTheParseErrorAndKeepsTheDocument) {
    testsupport::TempDir dir;
    // The document is seeded so that the check after each case shows the failed parse left it
    // untouched.
    demoScript = {{"kept", 1}};
    struct Case {
        const char* text;
        const char* messageStart;
    };
    const Case cases[] = {
        {"{\"duration\": }", "[json.exception.parse_error.101] parse error at line 1, column 14"},
        {"", "[json.exception.parse_error.101]"},
        {"{\"a\": 1 // comment\n}", "[json.exception.parse_error.101]"},
        {"{\"a\": [1, 2}", "[json.exception.parse_error.101]"},
    };
    for (const Case& c : cases) {
        std::string error = loadError(dir.write("broken.json", c.text));
        EXPECT_EQ(error.rfind(c.messageStart, 0), 0u) << c.text << " gave " << error;
        EXPECT_EQ(demoScript, nlohmann::json({{"kept", 1}})) << c.text;
    }
}

TEST(DemoScript, TextAfterTheTopLevelValueIsIgnored) {
    testsupport::TempDir dir;
    // Only the first value is parsed; whatever follows it is neither an error nor part of the
    // document.
    EXPECT_TRUE(scriptOwner().loadScript(dir.write("s.json", "{\"a\": 1} trailing {garbage")));
    EXPECT_EQ(demoScript, nlohmann::json({{"a", 1}}));
}

TEST(DemoScript, RoundTripSortsKeysWithTwoSpaceIndentation) {
    testsupport::TempDir dir;
    std::string path = dir.write("script.json", "{\"window\": {\"width\": 1280, \"caption\": "
                                                "\"Z\xc3\xbc\"},\n \"duration\": 90, "
                                                "\"b\": [1, 2.5, true, null]}");
    ASSERT_TRUE(scriptOwner().loadScript(path));
    EXPECT_EQ(scriptPath, path);
    demoScript["duration"] = 12.5;
    // An empty path saves to scriptPath, the file just loaded.
    EXPECT_FALSE(scriptOwner().saveScript(""));
    // The keys come out sorted (b, duration, window), with no newline at the end, and the UTF-8
    // caption is written as its bytes rather than escaped.
    EXPECT_EQ(readFile(path), "{\n"
                              "  \"b\": [\n"
                              "    1,\n"
                              "    2.5,\n"
                              "    true,\n"
                              "    null\n"
                              "  ],\n"
                              "  \"duration\": 12.5,\n"
                              "  \"window\": {\n"
                              "    \"caption\": \"Z\xc3\xbc\",\n"
                              "    \"width\": 1280\n"
                              "  }\n"
                              "}");
    // Nothing is left beside the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A non-empty path redirects this and later saves.
    std::string other = dir.file("other.json");
    // The new path also becomes scriptPath, so a later save with an empty path goes here.
    scriptOwner().saveScript(other);
    EXPECT_EQ(scriptPath, other);
    EXPECT_EQ(readFile(other), readFile(path));
}

TEST(DemoScript, SaveKeepsTheFileModeAndSymbolicLinks) {
    testsupport::TempDir dir;
    std::string real = dir.write("real.json", "{}");
    // A mode other than the usual default, so the check after the save shows whether the save kept
    // it.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::string link = dir.file("link.json");
    std::filesystem::create_symlink(real, link);

    demoScript = {{"duration", 3}};
    // Saved through the link: the content lands in the real file and the link stays a link.
    scriptOwner().saveScript(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), "{\n  \"duration\": 3\n}");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(DemoScript, FailedSaveIsReportedAndKeepsTheOldFile) {
    testsupport::TempDir dir;
    std::string path = dir.write("script.json", "{\"duration\": 1}");

    // A string that is not UTF-8 cannot be written as JSON: the old script must survive.
    demoScript = {{"duration", 2}, {"caption", "\xff"}};
    testing::internal::CaptureStderr();
    scriptOwner().saveScript(path);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("unable to save demo script \"" + path + "\""), std::string::npos)
        << report;
    // The old content is still there byte for byte.
    EXPECT_EQ(readFile(path), "{\"duration\": 1}");
    // After the failed save the folder holds only the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A folder that does not exist.
    std::string missing = dir.file("no/such/folder/script.json");
    demoScript = {{"duration", 2}};
    testing::internal::CaptureStderr();
    scriptOwner().saveScript(missing);
    report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("unable to save demo script \"" + missing + "\""), std::string::npos)
        << report;
    // No file is created at the unreachable path.
    EXPECT_FALSE(std::filesystem::exists(missing));
}
