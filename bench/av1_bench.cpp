// Decodes an IVF file through the AV1 decoder worker as fast as it goes, the way the video player
// consumes it (polling replies, releasing each picture), and prints the frame rate reached.
#include "nodes/video/AV1Decoder.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s clip.ivf\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    AV1Decoder decoder;
    if (!decoder.open(argv[1]))
        return 1;
    decoder.post(DecoderRequestType::Play, 0);
    decoder.post(DecoderRequestType::Decode, uint64_t(1) << 40); // everything: runs to the end
    uint64_t frames = 0;
    for (bool done = false; !done;) {
        const auto reply = decoder.tryPopReply();
        if (!reply) {
            // The render thread would be drawing; do not steal a core from the decoder.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        switch (reply->status) {
        case DecoderReplyStatus::FrameReady:
            if (auto frame = decoder.tryPopFrame()) {
                decoder.releasePicture(frame->picture);
                ++frames;
            }
            break;
        case DecoderReplyStatus::EndOfStream:
            done = true;
            break;
        case DecoderReplyStatus::Rejected:
        case DecoderReplyStatus::DecodeError:
            fprintf(stderr, "decoding failed (reply %d)\n", reply->status);
            return 1;
        default:
            break;
        }
    }
    decoder.close();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%llu frames %.6f s %.2f fps\n", (unsigned long long)frames, seconds, frames / seconds);
    return 0;
}
