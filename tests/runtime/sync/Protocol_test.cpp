/*
 * Drives sync::Rocket against a FakeEditor on a loopback port and checks what the client sends,
 * how it applies the editor's commands, what it reports through its callbacks and the stderr lines
 * it prints. The SyncProtocol fixture gives each test a client that is already connected; the
 * other tests build their own editor and client, often in a table of cases. FakeCallbacks records
 * every callback so a test can compare the exact sequence, and Watchdog ends a wait that a faulty
 * client would leave open. The last test fills a listener's accept queue with Descriptor-owned
 * sockets to get a host that never answers.
 */
#include "runtime/sync/Rocket.h"
#include "tests/runtime/sync/FakeEditor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace synctest;
using namespace std::chrono_literals;

// Records what the client asks of the runtime.
struct FakeCallbacks : sync::Rocket::Callbacks {
    // What isPlaying reports; tests set it directly to make the client behave as if the show were
    // running.
    bool playing = false;
    // Every setPlaying argument in order; comparing it to {true} checks that a lost link resumed
    // playback once and the client did nothing else.
    std::vector<bool> playCalls;
    // Each row and rate passed to setRow, so a test can check both the row and the rate the client
    // used.
    std::vector<std::pair<std::uint32_t, double>> rows;
    // Counts keysChanged calls; tests expect it to rise by exactly one for each update that saw a
    // key change.
    int keyReports = 0;

    bool setPlaying(bool p) override {
        playing = p;
        playCalls.push_back(p);
        return true;
    }
    bool isPlaying() override { return playing; }
    bool setRow(std::uint32_t row, double rowsPerSecond) override {
        rows.emplace_back(row, rowsPerSecond);
        return true;
    }
    bool keysChanged() override {
        ++keyReports;
        return true;
    }
};

// Runs an action on a thread after a delay unless destroyed first: it ends a wait that a
// faulty client would never end by itself, so the test fails instead of hanging.
class Watchdog {
public:
    // The worker waits up to delay on wake and runs action only if that wait ends with cancelled
    // still false.
    Watchdog(std::chrono::milliseconds delay, std::function<void()> action)
        : worker([this, delay, action = std::move(action)] {
              std::unique_lock lock(mutex);
              // The predicate covers both a spurious wake-up and a cancel that happened before the
              // wait began; wait_for returns false only on a timeout.
              if (!wake.wait_for(lock, delay, [this] { return cancelled; })) {
                  // Runs with the lock held, so a destructor that starts meanwhile blocks until
                  // action has finished.
                  action();
              }
          }) {}
    // Sets the flag under the lock before notifying, so the worker cannot miss the cancel, then
    // joins; destruction therefore never leaves action running.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        wake.notify_one();
        worker.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    // Declared last so that mutex, wake and cancelled are constructed before the thread that uses
    // them starts.
    std::thread worker;
};

// A client at 16 rows per second connected to a fresh editor.
class SyncProtocol : public testing::Test {
protected:
    // The editor serves before connect so the greeting has a peer to answer it; handshake then
    // gives the greeting the client sent.
    void SetUp() override {
        ASSERT_TRUE(editor.listening());
        editor.serve();
        rocket.connect(dir.path().c_str(), editor.address().c_str());
        ASSERT_EQ(editor.handshake(), "hello, synctracker!");
        ASSERT_TRUE(rocket.isConnected());
    }

    testsupport::TempDir dir;
    FakeEditor editor;
    FakeCallbacks callbacks;
    // 16 is the rate in rows per second. Declared after callbacks, so it is destroyed before the
    // object it points to.
    sync::Rocket rocket{60, 16, &callbacks};
};

// connect returns true in every case; only isConnected shows whether the editor's reply was
// accepted.
TEST(SyncConnect, GreetingDecidesTheLink) {
    struct Case {
        std::string reply;
        bool split;
        bool connected;
    };
    // Only the exact reply links, even when it comes in two packets; a different character, a
    // short reply or extra bytes each refuse.
    const Case cases[] = {
        {"hello, demo!", false, true},
        {"hello, demo!", true, true}, // answer split across packets
        {"hello, demo?", false, false},
        {"hello", false, false}, // editor closes after a short answer
        {"HELLO, DEMO!xyz", false, false},
    };
    for (const auto& c : cases) {
        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        editor.serve(c.reply, c.split);
        sync::Rocket rocket(60, 16);
        // For a refused reply, a thread reads the greeting and closes the link, so the client sees
        // the end at once and does not wait out its bound.
        if (!c.connected) {
            // Closing after the answer keeps a refused greeting from waiting for more bytes.
            std::thread closer([&] {
                editor.handshake();
                editor.closeLink();
            });
            EXPECT_TRUE(rocket.connect("", editor.address().c_str()));
            closer.join();
        } else {
            EXPECT_TRUE(rocket.connect("", editor.address().c_str()));
        }
        EXPECT_EQ(rocket.isConnected(), c.connected) << c.reply;
    }

    // The editor is gone when this scope ends, so the address it held refuses connections.
    std::string address;
    {
        FakeEditor gone;
        address = gone.address();
    } // nothing listens on that port any more
    sync::Rocket rocket(60, 16);
    rocket.connect("", address.c_str());
    EXPECT_FALSE(rocket.isConnected());
    // The .invalid domain never resolves, so this fails at name lookup, not at connect.
    rocket.connect("", "no.such.host.invalid");
    EXPECT_FALSE(rocket.isConnected());
}

// With "remote" on and no editor, the show plays from the track files: one line says so, with
// the address tried, why no editor answered there and the folder the tracks come from.
TEST(SyncConnect, NoEditorIsSaidInOneLine) {
    struct Case {
        const char* what;
        // The empty string is a peer that reads the greeting and closes without answering.
        const char* reply;  // the peer's answer to the greeting; null: nothing listens
        std::string server; // empty: the peer's address
        std::string reason;
    };
    const Case cases[] = {
        {"nothing listening", nullptr, "", "(Connection refused)"},
        {"unknown host", nullptr, "no.such.host.invalid", "(name lookup: "},
        {"wrong greeting", "hello, demo?", "",
         "(it answered the greeting with \"hello, demo?\", not as a sync editor does)"},
        {"peer closes unanswered", "", "", "(it closed the link without answering the greeting)"},
        {"peer answers too little", "hello", "", "(no answer to the greeting in 2 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        // An empty server in the table means the test peer's own address.
        std::string server = c.server;
        std::unique_ptr<FakeEditor> peer;
        std::thread closer;
        if (server.empty()) {
            peer = std::make_unique<FakeEditor>();
            ASSERT_TRUE(peer->listening());
            server = peer->address();
            if (c.reply) {
                peer->serve(c.reply);
                // Empty reply: a thread reads the greeting and closes, giving the "closed the link
                // without answering" case.
                if (*c.reply == '\0') {
                    closer = std::thread([&] {
                        peer->handshake();
                        peer->closeLink();
                    });
                }
            } else {
                // Destroying the listener before connect turns this case into a refused
                // connection.
                peer.reset(); // nothing listens on that port any more
            }
        }
        sync::Rocket rocket(60, 16);
        // Created before connect so that the line connect prints is caught.
        StderrCapture capture;
        rocket.connect(dir.path().c_str(), server.c_str());
        if (closer.joinable()) {
            closer.join();
        }
        EXPECT_FALSE(rocket.isConnected());
        // A poll and a look-up after the failure must add no second line; the size check below
        // counts them too.
        rocket.update(1.0);
        rocket.getValue("main#part", 1.0);
        const std::vector<std::string> lines = capture.syncLines();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.size() != 1) {
            continue;
        }
        // A server given without a port is reported with the default port, e.g.
        // "no.such.host.invalid" becomes "no.such.host.invalid:1338".
        const std::string address =
            server.find(':') == std::string::npos ? server + ":1338" : server;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(lines[0].rfind("sync: no editor at " + address + " " + c.reason, 0), 0u)
            << lines[0];
        const std::string tail =
            "); playing the track files in \"" + dir.path().string() + "\", not retrying";
        EXPECT_TRUE(lines[0].ends_with(tail)) << lines[0];
    }

    // An editor that answers is live: nothing to say.
    FakeEditor editor;
    sync::Rocket rocket(60, 16);
    StderrCapture capture;
    ASSERT_TRUE(linkUp(editor, rocket));
    EXPECT_TRUE(capture.syncLines().empty());
}

// Covers a short reply and no reply at all; 30 s is far above the 2 s answer bound named in the
// client's message.
TEST(SyncConnect, PeerThatAnswersTooLittleIsGivenUpNotWaitedForForever) {
    // The peer keeps the link open: only a bounded wait for the answer lets start-up go on.
    for (const std::string reply : {"hello", ""}) {
        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        editor.serve(reply);
        sync::Rocket rocket(60, 16);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(rocket.connect("", editor.address().c_str()));
        EXPECT_FALSE(rocket.isConnected()) << '"' << reply << '"';
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << '"' << reply << '"';
    }
}

TEST(SyncConnect, ServerNamesHostAndOptionalPort) {
    // Bound to a free port, which is taken from the text after the colon of its address.
    FakeEditor ephemeral;
    ASSERT_TRUE(ephemeral.listening());
    std::string port = ephemeral.address().substr(ephemeral.address().find(':') + 1);
    struct Case {
        std::string server;
        FakeEditor* editor;
    };
    // The default port may be in use, so cases without a port are added only when this listener
    // bound it.
    FakeEditor standard(1338);
    std::vector<Case> cases = {{"localhost:" + port, &ephemeral},
                               {"127.0.0.1:" + port, &ephemeral}};
    if (standard.listening()) {
        cases.push_back({"127.0.0.1", &standard});
        // An empty port after the colon also means the default port.
        cases.push_back({"127.0.0.1:", &standard});
    }
    for (const auto& c : cases) {
        c.editor->serve();
        sync::Rocket rocket(60, 16);
        rocket.connect("", c.server.c_str());
        EXPECT_EQ(c.editor->handshake(), "hello, synctracker!") << c.server;
        EXPECT_TRUE(rocket.isConnected()) << c.server;
        c.editor->closeLink();
    }
    // Skipped only after the other cases have run, so they still count.
    if (!standard.listening()) {
        GTEST_SKIP() << "port 1338 is taken on this machine; default port not checked";
    }
}

// A track request is command 2, a 4-byte big-endian length and the name: 5 + 9 = 14 bytes for
// "main#part", 5 + 16 = 21 for "tonemap#exposure".
TEST_F(SyncProtocol, EditorKeysChangeTheTrackAskedFor) {
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 0.0);
    EXPECT_EQ(editor.receive(14), bytes({2, 0, 0, 0, 9}) + "main#part");
    rocket.getValue("tonemap#exposure", 1.0);
    EXPECT_EQ(editor.receive(21), bytes({2, 0, 0, 0, 16}) + "tonemap#exposure");
    rocket.getValue("main#part", 1.0);
    // The track already has an index, so a second look-up sends no request.
    EXPECT_TRUE(editor.quiet()) << "a known track is not asked for again";

    // Tracks are numbered in the order they were asked for: 0 is main#part, 1 is tonemap#exposure.
    // At 16 rows per second, time 1.0 is row 16.
    editor.send(setKey(0, 16, 0x3F800000, 1)); // row 16, 1.0, linear
    editor.send(setKey(1, 0, 0x40000000, 0));  // row 0, 2.0, step
    ASSERT_TRUE(pumpUntil(rocket, [&] { return rocket.getValue("main#part", 1.0) == 1.0; }));
    // Time 0.5 is row 8, before the only key, and reads 0.0.
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 0.5), 0.0);
    EXPECT_DOUBLE_EQ(rocket.getValue("tonemap#exposure", 7.0), 2.0);

    editor.send(deleteKey(0, 16));
    // Without its only key the track reads 0.0 at any time, so time 7.0 gives 0.0.
    editor.send(deleteKey(1, 0)); // the row-0 key returns to 0.0
    ASSERT_TRUE(pumpUntil(rocket, [&] { return rocket.getValue("main#part", 1.0) == 0.0; }));
    EXPECT_DOUBLE_EQ(rocket.getValue("tonemap#exposure", 7.0), 0.0);
    EXPECT_TRUE(rocket.isConnected());
}

// A set-key is 13 bytes: the command byte, then a 4-byte track, then a 4-byte row. Splitting after
// byte 6 cuts the row field in two.
TEST_F(SyncProtocol, FieldSplitAcrossPacketsIsReadWhole) {
    rocket.getValue("main#part", 0.0);
    editor.receive(14);
    // Split inside the row field: the client must wait for the rest, not drop the link.
    editor.sendSplit(setKey(0, 16, 0x40200000, 1), 6);
    ASSERT_TRUE(pumpUntil(rocket, [&] { return rocket.getValue("main#part", 1.0) == 2.5; }));
    EXPECT_TRUE(rocket.isConnected());
}

TEST_F(SyncProtocol, BadCommandsDropTheLinkAndResumePlayback) {
    struct Case {
        std::string what;
        std::string command;
    };
    const Case cases[] = {
        {"key on an unregistered track", setKey(1, 16, 0x3F800000, 1)},
        {"key on a huge track index", setKey(0xFFFFFFFF, 16, 0x3F800000, 1)},
        {"delete on an unregistered track", deleteKey(5, 16)},
        {"get-track from the editor", bytes({2, 0, 0, 0, 1, 'x'})},
        {"unknown command", bytes({6})},
    };
    for (const auto& c : cases) {
        FakeEditor editor;
        FakeCallbacks callbacks;
        sync::Rocket rocket(60, 16, &callbacks);
        ASSERT_TRUE(linkUp(editor, rocket));
        rocket.getValue("main#part", 0.0); // track 0
        editor.send(c.command);
        EXPECT_TRUE(pumpUntil(rocket, [&] { return !rocket.isConnected(); })) << c.what;
        // The drop resumes playback once, and the track reads 0.0 because no key arrived.
        EXPECT_EQ(callbacks.playCalls, std::vector<bool>{true}) << c.what;
        EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 0.0) << c.what;
    }
}

TEST_F(SyncProtocol, EditorDrivesPlayState) {
    // Command 4 is pause: flag 1 calls setPlaying(false), flag 0 calls setPlaying(true).
    editor.send(bytes({4, 1}));
    ASSERT_TRUE(pumpUntil(rocket, [&] { return callbacks.playCalls.size() == 1; }));
    EXPECT_FALSE(callbacks.playCalls[0]);
    editor.send(bytes({4, 0}));
    ASSERT_TRUE(pumpUntil(rocket, [&] { return callbacks.playCalls.size() == 2; }));
    EXPECT_TRUE(callbacks.playCalls[1]);

    // Playing: a row set by the editor reaches the callbacks and is not echoed back.
    editor.send(bytes({3}) + be32(48));
    ASSERT_TRUE(pumpUntil(
        rocket, [&] { return !callbacks.rows.empty(); }, 3.0));
    EXPECT_EQ(callbacks.rows[0], (std::pair<std::uint32_t, double>(48, 16.0)));
    rocket.update(3.0);
    EXPECT_TRUE(editor.quiet());
}

// While paused, update sends nothing. Playing, 2.5 s is row 40 and 2.55 s is 40.8, still row 40,
// so nothing is sent; 2.5625 s is exactly row 41.
TEST_F(SyncProtocol, RowIsSentOnlyWhenItChanges) {
    rocket.update(2.5);
    EXPECT_TRUE(editor.quiet()) << "nothing is sent while paused";
    callbacks.playing = true;
    rocket.update(2.5);
    rocket.update(2.55);
    rocket.update(2.5625);
    rocket.update(-1.0); // before the start: row 0
    rocket.update(1e12); // past the last row: clamped
    // Four set-rows of 5 bytes each make up the 20 bytes; each change is sent once.
    EXPECT_EQ(editor.receive(20), bytes({3}) + be32(40) + bytes({3}) + be32(41) + bytes({3}) +
                                      be32(0) + bytes({3}) + be32(0xFFFFFFFF));
    EXPECT_TRUE(editor.quiet());
}

TEST_F(SyncProtocol, SaveTracksWritesTheTrackFiles) {
    rocket.getValue("main#part", 0.0);
    editor.receive(14);
    editor.send(setKey(0, 16, 0x40200000, 1));
    editor.send(bytes({5}));
    std::string path = dir.file("8E4D63E8.trk");
    ASSERT_TRUE(pumpUntil(rocket, [&] { return std::filesystem::exists(path); }));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0x20, 0x40, 1}));
    EXPECT_TRUE(rocket.isConnected());
}

// After its only key is deleted, the track reads and saves the same as a track that never had
// keys.
TEST_F(SyncProtocol, DeletedRowZeroKeyReadsAndSavesAsANewTrackDoes) {
    rocket.getValue("main#part", 0.0);
    editor.receive(14);
    editor.send(setKey(0, 0, 0x40800000, 0)); // row 0, 4.0, step
    ASSERT_TRUE(pumpUntil(rocket, [&] { return rocket.getValue("main#part", 3.0) == 4.0; }));
    editor.send(deleteKey(0, 0));
    editor.send(bytes({5}));
    std::string path = dir.file("8E4D63E8.trk");
    ASSERT_TRUE(pumpUntil(rocket, [&] { return std::filesystem::exists(path); }));
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 0.0), 0.0);
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 3.0), 0.0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rocket.isConnected());
}

TEST_F(SyncProtocol, LostLinkResumesPlaybackAndFallsBackToFiles) {
    // The file is written for a track not yet asked for, so after the loss the look-up has to load
    // it from the folder.
    dir.write(rocket.trackFileName("later#track"),
              bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0}));
    editor.closeLink();
    EXPECT_TRUE(pumpUntil(rocket, [&] { return !rocket.isConnected(); }));
    EXPECT_EQ(callbacks.playCalls, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(rocket.getValue("later#track", 1.0), 1.0);
    // update returns true once unconnected, since there is no link left to fail.
    EXPECT_TRUE(rocket.update(1.0)) << "an unconnected client has nothing to poll";
}

TEST_F(SyncProtocol, VanishedEditorIsASendFailureNotASignal) {
    // Once the editor is gone, row sends hit a reset socket, which would raise SIGPIPE and
    // end the test process without MSG_NOSIGNAL.
    editor.closeLink();
    bool dropped = false;
    // Sends that follow soon after the close can still succeed until the reset arrives, so it
    // tries up to 199 rows, 1 ms apart, until one fails.
    for (std::uint32_t row = 1; row < 200 && !dropped; ++row) {
        dropped = !rocket.sendRow(row / 16.0);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(rocket.isConnected());
    EXPECT_EQ(callbacks.playCalls, std::vector<bool>{true});
}

TEST(SyncProtocolWithoutCallbacks, CommandsAndLossNeedNoCallbacks) {
    FakeEditor editor;
    // No callbacks: update must process the commands and the loss without calling any.
    sync::Rocket rocket(0, 4); // no rows per second either
    ASSERT_TRUE(linkUp(editor, rocket));
    editor.send(bytes({4, 1}) + bytes({3}) + be32(48) + bytes({4, 0}));
    EXPECT_TRUE(rocket.update(5.0));
    EXPECT_TRUE(rocket.sendRow(5.0)) << "row 0 is the last row: nothing to send";
    editor.closeLink();
    EXPECT_TRUE(pumpUntil(rocket, [&] { return !rocket.isConnected(); }));
}

TEST(SyncProtocolZeroRate, EditorRowIsNotTurnedIntoATime) {
    FakeEditor editor;
    FakeCallbacks callbacks;
    sync::Rocket rocket(120, 0, &callbacks);
    ASSERT_TRUE(linkUp(editor, rocket));
    // The pause comes after the set-row and commands are read in order, so once setPlaying has
    // run, the set-row has been handled too.
    editor.send(bytes({3}) + be32(48) + bytes({4, 1}));
    ASSERT_TRUE(pumpUntil(rocket, [&] { return !callbacks.playCalls.empty(); }));
    EXPECT_TRUE(callbacks.rows.empty()) << "row / 0 rows per second has no time";
    EXPECT_TRUE(rocket.isConnected());
}

// Each key change must reach keysChanged once, from the update that read it.
TEST_F(SyncProtocol, KeyChangesAreReportedByTheUpdateThatSawThem) {
    rocket.getValue("main#part", 0.0);
    editor.receive(14);
    for (const std::string& command : {setKey(0, 16, 0x3F800000, 1), deleteKey(0, 16)}) {
        const int before = callbacks.keyReports;
        editor.send(command);
        ASSERT_TRUE(pumpUntil(rocket, [&] { return callbacks.keyReports > before; }));
        // An update that reads nothing new adds no report.
        rocket.update(0.0);
        EXPECT_EQ(callbacks.keyReports, before + 1) << "reported once";
    }
    EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 2.0), 0.0);

    // Commands that change no key report nothing.
    editor.send(bytes({4, 1}) + bytes({3}) + be32(48));
    ASSERT_TRUE(pumpUntil(rocket, [&] { return !callbacks.rows.empty(); }));
    EXPECT_EQ(callbacks.keyReports, 2);
}

TEST_F(SyncProtocol, KeyReadDuringALookUpIsReportedByUpdate) {
    rocket.getValue("main#part", 0.0);
    editor.receive(14);
    editor.send(setKey(0, 16, 0x3F800000, 1));
    // Only look-ups poll here, as while the effector draws.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (rocket.getValue("main#part", 1.0) != 1.0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 1.0);
    // A look-up applies the key but does not report it; only the next update does, and only once.
    EXPECT_EQ(callbacks.keyReports, 0);
    rocket.update(1.0);
    EXPECT_EQ(callbacks.keyReports, 1);
    rocket.update(1.0);
    EXPECT_EQ(callbacks.keyReports, 1) << "reported once";
}

TEST(SyncStall, EditorStalledInsideACommandIsDroppedWithinTheBound) {
    struct Case {
        std::string what;
        std::function<void(FakeEditor&)> send;
    };
    const std::string key = setKey(0, 16, 0x3F800000, 1);
    // Each case leaves the client with part of a command and the rest never coming in time.
    const Case cases[] = {
        {"set-key with 2 of its 13 bytes", [&](FakeEditor& e) { e.send(key.substr(0, 2)); }},
        {"pause without its flag", [](FakeEditor& e) { e.send(bytes({4})); }},
        // Each field comes in time, the whole command does not: the bound is for the command.
        {"set-key a byte every 400 ms", [&](FakeEditor& e) { e.sendPaced(key, 400ms); }},
    };
    for (const auto& c : cases) {
        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        FakeCallbacks callbacks;
        sync::Rocket rocket(60, 16, &callbacks);
        ASSERT_TRUE(linkUp(editor, rocket));
        rocket.getValue("main#part", 0.0);

        // Without a bound the client would wait for the editor to close: close it a minute
        // later, far past the margin a loaded machine needs.
        Watchdog closer(60s, [&] { editor.shutdownLink(); });
        const auto start = std::chrono::steady_clock::now();
        c.send(editor);
        // The 90 s cap lies past the watchdog, so the loop ends even when nothing else ends it.
        auto end = start + 90s;
        while (rocket.isConnected() && std::chrono::steady_clock::now() < end) {
            rocket.update(0.0);
            std::this_thread::sleep_for(1ms);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(rocket.isConnected()) << c.what;
        EXPECT_LT(took, 30s) << c.what;
        // Playback goes on from the tracks, as after any lost link.
        EXPECT_EQ(callbacks.playCalls, std::vector<bool>{true}) << c.what;
        EXPECT_DOUBLE_EQ(rocket.getValue("main#part", 1.0), 0.0) << c.what;
    }
}

// A lost editor is said once, with why and what plays from then on; the client never
// connects again, so neither later polls nor later look-ups say more.
TEST(SyncLoss, LostEditorIsSaidOnce) {
    struct Case {
        const char* what;
        std::function<void(FakeEditor&)> act;
        const char* reason;
    };
    const Case cases[] = {
        {"editor closes", [](FakeEditor& e) { e.closeLink(); }, "it closed the link"},
        {"editor stalls inside a command", [](FakeEditor& e) { e.send(bytes({4})); },
         "it stalled inside a command for 2 s"},
        {"editor sends nonsense", [](FakeEditor& e) { e.send(bytes({6})); },
         "it sent the unknown command 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        FakeEditor editor;
        ASSERT_TRUE(editor.listening());
        FakeCallbacks callbacks;
        sync::Rocket rocket(60, 16, &callbacks);
        StderrCapture capture;
        editor.serve();
        rocket.connect(dir.path().c_str(), editor.address().c_str());
        editor.handshake();
        ASSERT_TRUE(rocket.isConnected());
        rocket.getValue("main#part", 0.0);
        c.act(editor);
        // Polls until the client gives up; the 60 s cap only keeps a failing case from hanging the
        // test.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (rocket.isConnected() && std::chrono::steady_clock::now() < end) {
            rocket.update(0.0);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(rocket.isConnected());
        // Three frames of polls and look-ups, one of them on a track never asked for, must print
        // nothing more.
        for (int frame = 1; frame <= 3; ++frame) {
            rocket.update(frame / 16.0);
            rocket.getValue("main#part", frame / 16.0);
            rocket.getValue("later#track", frame / 16.0);
        }
        EXPECT_EQ(capture.syncLines(),
                  std::vector<std::string>{"sync: lost the editor at " + editor.address() + " (" +
                                           c.reason +
                                           "); playing on with the keys it sent, other tracks "
                                           "from the track files in \"" +
                                           dir.path().string() + "\"; no reconnection"});
    }
}

// A socket descriptor, closed when destroyed.
struct Descriptor {
    // Owns fd; a negative value from a failed socket call is never closed.
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Not copyable, so no two owners close the same descriptor; the fillers are held through
    // unique_ptr.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

TEST(SyncConnect, HostThatNeverAnswersIsGivenUpWithinTheBound) {
    // A loopback listener whose accept queue is full: the system drops further connection
    // requests unanswered, as a host behind a packet-dropping link does.
    Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(listener.fd, 0);
    // A zeroed port lets bind choose a free one, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Backlog 0 keeps the accept queue as short as the system allows, so a few connects fill it.
    ASSERT_EQ(::listen(listener.fd, 0), 0);
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);

    std::vector<std::unique_ptr<Descriptor>> fillers;
    bool full = false;
    // At most 16 non-blocking connects, each given 300 ms to become writable; the first that does
    // not marks the queue full.
    for (int i = 0; i < 16 && !full; ++i) {
        fillers.push_back(std::make_unique<Descriptor>(
            ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)));
        const int filler = fillers.back()->fd;
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd entry{filler, POLLOUT, 0};
        full = ::poll(&entry, 1, 300) == 0; // not answered: the queue is full
    }
    // Every filler was answered, so no unanswered host can be made here.
    if (!full) {
        GTEST_SKIP() << "this system answers connections beyond a full accept queue";
    }
    sync::Rocket rocket(60, 16);
    StderrCapture capture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        rocket.connect("", ("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str()));
    EXPECT_FALSE(rocket.isConnected());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    const std::vector<std::string> lines = capture.syncLines();
    ASSERT_EQ(lines.size(), 1u);
    // The empty folder given to connect is reported as the working folder.
    EXPECT_NE(lines[0].find(" (no answer to connect in 2 s); playing the track files in the "
                            "working folder, not retrying"),
              std::string::npos)
        << lines[0];
}

} // namespace
