// The child runner of the fuzz targets (see child.h).
#include "child.h"

#include "base/exit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The inline 8-bit coverage counters of the whole executable, bounded by the
// linker's section symbols.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

// Sanitizer reports must kill the child by a signal, so that the parent can
// tell them from the program's own statuses.
extern "C" const char* __asan_default_options() { return "abort_on_error=1:detect_leaks=0"; }
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}

namespace {

constexpr long kWallLimitMs = 4000;                       // per input
constexpr long kRssLimitKb = 1024L * 1024L;               // 1 GiB per input
// Statuses of orderly ends: normal, refused input, fatal scanner error,
// out of memory, unknown option or missing input.
constexpr int kOrderlyStatuses[] = {0, 1, 2, kOutOfMemoryStatus, 255};

uint8_t* shared = nullptr;   // the child's counters on their way back

size_t counterBytes() {
    if (!__start___sancov_cntrs || !__stop___sancov_cntrs) return 0;
    return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
}

// Runs first among the exit handlers of the child: hands the counters back and
// ends before the fuzzer's own handler would report the exit as a crash.
void sendCounters(int status, void*) {
    std::fflush(nullptr);
    if (shared) std::memcpy(shared, __start___sancov_cntrs, counterBytes());
    _exit(status);
}

long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

long rssKb(pid_t pid) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid));
    FILE* f = std::fopen(name, "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void dumpFd(int fd) {
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        if (write(2, buf, static_cast<size_t>(n)) < 0) break;
}

[[noreturn]] void runChild(int inputFd, int errFd, void (*body)(const char*)) {
    // The fuzzer's own handlers would report the caps and the sanitizers'
    // aborts as its own crash inside the child.
    for (int sig : {SIGALRM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGINT, SIGTERM, SIGXCPU, SIGXFSZ})
        signal(sig, SIG_DFL);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(errFd, 2);
    // Library names in programs are looked up in the working folder: an empty one.
    if (chdir("/var/empty") != 0 && chdir("/nonexistent") != 0) {
        char tmpl[] = "/tmp/qorvel-fuzz-XXXXXX";
        if (mkdtemp(tmpl) && chdir(tmpl) == 0) rmdir(tmpl);
    }
    on_exit(sendCounters, nullptr);
    std::string path = "/proc/self/fd/" + std::to_string(inputFd);
    body(path.c_str());
    std::exit(0);
}

}  // namespace

void RunInChild(const uint8_t* data, size_t size, void (*body)(const char* path)) {
    size_t bytes = counterBytes();
    if (!shared && bytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) { std::perror("mmap"); std::abort(); }
        shared = static_cast<uint8_t*>(p);
    }
    int inputFd = memfd_create("input", 0);
    int errFd = memfd_create("stderr", 0);
    if (inputFd < 0 || errFd < 0) { std::perror("memfd_create"); std::abort(); }
    for (size_t done = 0; done < size;) {
        ssize_t n = write(inputFd, data + done, size - done);
        if (n <= 0) { std::perror("write"); std::abort(); }
        done += static_cast<size_t>(n);
    }
    lseek(inputFd, 0, SEEK_SET);
    if (shared) std::memset(shared, 0, bytes);

    pid_t pid = fork();
    if (pid < 0) { std::perror("fork"); std::abort(); }
    if (pid == 0) runChild(inputFd, errFd, body);

    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    long start = nowMs();
    bool capped = false;
    for (;;) {
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) break;
        } else {
            int st;
            if (waitpid(pid, &st, WNOHANG | WNOWAIT | __WALL) == pid) break;
            usleep(1000);
        }
        if (nowMs() - start > kWallLimitMs || rssKb(pid) > kRssLimitKb) {
            kill(pid, SIGKILL);
            capped = true;
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (pidFd >= 0) close(pidFd);
    close(inputFd);

    bool orderly = false;
    if (WIFEXITED(status))
        for (int s : kOrderlyStatuses)
            if (WEXITSTATUS(status) == s) orderly = true;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && capped) orderly = true;
    if (!orderly) {
        dumpFd(errFd);
        if (WIFEXITED(status))
            std::fprintf(stderr, "fuzz: the run ended with status %d\n", WEXITSTATUS(status));
        else
            std::fprintf(stderr, "fuzz: the run was killed by signal %d\n", WTERMSIG(status));
        std::abort();
    }
    close(errFd);
    if (shared && WIFEXITED(status)) std::memcpy(__start___sancov_cntrs, shared, bytes);
}
