// The encoder of bench/export.sh: called as "null_encoder -i INPUT ... -y OUTPUT", it takes its
// whole input without looking at it and writes the number of bytes taken to OUTPUT. The bytes
// are spliced into /dev/null, so the reading side costs next to nothing and the bench measures
// the player's side of the pipe.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[1]) != "-i" || std::string(argv[argc - 2]) != "-y") {
        std::fprintf(stderr, "usage: %s -i INPUT [...] -y OUTPUT\n", argv[0]);
        return 2;
    }
    const int in = open(argv[2], O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) {
        std::perror(argv[2]);
        return 1;
    }
    long long total = 0;
    for (;;) {
        const ssize_t n = splice(in, nullptr, null, nullptr, 1 << 22, SPLICE_F_MOVE);
        if (n == 0)
            break;
        if (n < 0) {
            // Not a pipe: copy instead.
            static char buffer[1 << 16];
            const ssize_t r = read(in, buffer, sizeof buffer);
            if (r <= 0)
                break;
            total += r;
            continue;
        }
        total += n;
    }
    FILE* out = std::fopen(argv[argc - 1], "w");
    if (!out) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    std::fprintf(out, "%lld\n", total);
    return std::fclose(out) == 0 ? 0 : 1;
}
