// launch_clock.cpp: milliseconds from starting a program to the end of its
// first buffer swap, measured with the first_swap shim, then the processor
// time the program used in all (which a busy machine inflates far less); the
// program is ended (TERM, then KILL) once it has shown its first frame; its
// own output goes to LOG:
//   launch_clock SHIM TIMEOUT_SECONDS LOG COMMAND [ARGUMENTS...]
#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const long POLL_NS = 500000;         // nanoseconds between two looks at the file, 0.5 ms
const int GRACE_MS = 5000;           // milliseconds a program gets to end after TERM

long long monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void nap()
{
    timespec pause = {0, POLL_NS};
    nanosleep(&pause, nullptr);
}

// the time the shim wrote, or -1 while there is none
long long read_time(const std::string& path)
{
    FILE* in = fopen(path.c_str(), "r");
    if (!in)
        return -1;
    long long ns = -1;
    if (fscanf(in, "%lld", &ns) != 1)
        ns = -1;
    fclose(in);
    return ns;
}

// true when the child has ended (and has been reaped)
bool reaped(pid_t child, int* status)
{
    return waitpid(child, status, WNOHANG) == child;
}

void stop(pid_t child)
{
    int status;
    kill(child, SIGTERM);
    long long deadline = monotonic_ns() + GRACE_MS * 1000000LL;
    while (monotonic_ns() < deadline) {
        if (reaped(child, &status))
            return;
        nap();
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

std::string preload_with(const char* shim)
{
    const char* earlier = getenv("LD_PRELOAD");
    return earlier && *earlier ? std::string(shim) + ":" + earlier : shim;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: launch_clock SHIM TIMEOUT_SECONDS LOG COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    char dir_pattern[] = "/tmp/launch-clock-XXXXXX";
    if (!mkdtemp(dir_pattern)) {
        perror("mkdtemp");
        return 2;
    }
    std::string dir = dir_pattern, file = dir + "/first-swap";
    long long timeout_ns = atoll(argv[2]) * 1000000000LL;

    long long start = monotonic_ns();
    pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        setenv("LD_PRELOAD", preload_with(argv[1]).c_str(), 1);
        setenv("FIRST_SWAP_FILE", file.c_str(), 1);
        int log = open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) {
            perror(argv[3]);
            _exit(127);
        }
        close(log);
        execvp(argv[4], argv + 4);
        perror(argv[4]);
        _exit(127);
    }

    long long swapped = -1;
    int status = 0;
    bool ended = false;
    while ((swapped = read_time(file)) < 0 && monotonic_ns() - start < timeout_ns) {
        if (reaped(child, &status)) {
            ended = true;
            swapped = read_time(file);
            break;
        }
        nap();
    }
    if (!ended)
        stop(child);
    remove(file.c_str());
    remove((file + ".part").c_str());
    rmdir(dir.c_str());
    if (swapped < 0) {
        fprintf(stderr, "launch_clock: %s showed no frame within %s s\n", argv[4], argv[2]);
        return 1;
    }
    rusage used;
    getrusage(RUSAGE_CHILDREN, &used);
    double cpu_ms = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                    (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    printf("%.1f %.1f\n", (swapped - start) / 1e6, cpu_ms);
    return 0;
}
