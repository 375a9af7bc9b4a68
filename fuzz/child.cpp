// The child runner of the fuzz targets (see child.h).
#include "child.h"

#include "base/exit.h"
#include "driver/answers.h"
#include "driver/options.h"
#include "driver/pipeline.h"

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
#include <string_view>
#include <utility>

// The inline 8-bit coverage counters of the whole executable, bounded by the
// linker's section symbols.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
// Present only in a build with clang's source-based coverage (fuzz/coverage.sh).
int __llvm_profile_write_file(void) __attribute__((weak));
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
    if (__llvm_profile_write_file) __llvm_profile_write_file();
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

// The folder the input files are written into, made on first use and kept
// for the life of the fuzzing process (children run one after the other).
const std::string& inputFolder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/qorvel-fuzz-in-XXXXXX";
        if (!mkdtemp(tmpl)) { std::perror("mkdtemp"); std::abort(); }
        return std::string(tmpl);
    }();
    return folder;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) { std::perror("open"); std::abort(); }
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) { std::perror("write"); std::abort(); }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Cuts the input at separator lines into one piece per name and writes the
// pieces; returns the files' paths in the order of the names.
std::vector<std::string> writeInputFiles(const uint8_t* data, size_t size,
                                         const std::vector<std::string>& names) {
    const std::string sep = std::string("\n") + kFileSeparator + "\n";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> paths;
    size_t from = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        size_t to = text.size();
        if (i + 1 < names.size()) {
            size_t at = text.find(sep, from);
            if (at != std::string_view::npos) to = at + 1;   // the piece keeps its last line end
        }
        if (from > text.size()) from = text.size();
        paths.push_back(inputFolder() + "/" + names[i]);
        writeFile(paths.back(), data + from, to - from);
        from = to < text.size() ? to + sep.size() - 1 : text.size();
    }
    return paths;
}

// The body of a child: the program's own main, without the parts that only
// make sense once per process.
[[noreturn]] void runQorvel(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    InstallOutOfMemoryEnd();
    SafeExitVerdictPrinter = &PrintPendingVerdict;
    RegisterInternalBuiltins();
    RunSettings run;
    if (auto status = ProcessCommandLine(argc, argv.data(), run)) std::exit(*status & 255);
    RunPipeline(argc, argv.data(), run);
    std::exit(0);
}

[[noreturn]] void runChild(int errFd, std::vector<std::string> args) {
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
    runQorvel(std::move(args));
}

}  // namespace

size_t PickOptions(const uint8_t* data, size_t size, const std::vector<std::vector<std::string>>& table,
                   std::vector<std::string>& options) {
    options = table[size ? data[0] % table.size() : 0];
    return size ? 1 : 0;
}

void RunInChild(const uint8_t* data, size_t size, const std::vector<std::string>& options,
                const std::vector<std::string>& fileNames, const std::vector<int>& moreStatuses) {
    size_t bytes = counterBytes();
    if (!shared && bytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) { std::perror("mmap"); std::abort(); }
        shared = static_cast<uint8_t*>(p);
    }
    std::vector<std::string> args{"qorvel"};
    args.insert(args.end(), options.begin(), options.end());
    for (auto& path : writeInputFiles(data, size, fileNames)) args.push_back(path);
    int errFd = memfd_create("stderr", 0);
    if (errFd < 0) { std::perror("memfd_create"); std::abort(); }
    if (shared) std::memset(shared, 0, bytes);

    pid_t pid = fork();
    if (pid < 0) { std::perror("fork"); std::abort(); }
    if (pid == 0) runChild(errFd, std::move(args));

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

    bool orderly = false;
    if (WIFEXITED(status))
        for (int s : kOrderlyStatuses)
            if (WEXITSTATUS(status) == s) orderly = true;
    if (WIFEXITED(status))
        for (int s : moreStatuses)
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
