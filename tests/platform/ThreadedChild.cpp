// A child with threads for the process tests, as an encoder has them:
//     ThreadedChild <threads> [main-exits] <pid file>
// starts that many threads, each busy on a processor until the process is ended, and writes its
// process id into the pid file. With "main-exits" the main thread then ends by itself and the
// other threads run on: /proc shows the process's leader a zombie while the process cannot be
// waited for yet, as it shows a process with threads that is being torn down for as long as its
// last threads take to go.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const int threads = std::atoi(argv[1]);
    const bool mainExits = argc > 3 && std::strcmp(argv[2], "main-exits") == 0;
    const std::string pidFile = argv[argc - 1];
    for (int i = 0; i < threads; ++i) {
        std::thread([] {
            // Atomic, so that the loop is work the compiler keeps.
            std::atomic<unsigned long> spins{0};
            for (;;)
                spins.fetch_add(1, std::memory_order_relaxed);
        }).detach();
    }
    // Written whole, then renamed: a reader never sees part of it.
    const std::string part = pidFile + ".part";
    std::ofstream out(part);
    out << getpid() << '\n';
    out.close();
    if (!out || std::rename(part.c_str(), pidFile.c_str()) != 0)
        return 2;
    if (mainExits)
        pthread_exit(nullptr);
    for (;;)
        pause();
}
