// The floor of a safe replacement: each file of a list copied over the file of its name in a folder
// the way the program must replace a library (written under a temporary name beside it, given the
// source's time and mode, then renamed over it), and nothing more: no hash, no record, no log.
//   bench-replace TARGET_FOLDER < list of source paths, one per line
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-replace TARGET_FOLDER < sources\n");
        return 2;
    }
    const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[1 << 16];
    char line[4096];
    unsigned long n = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = 0;
        if (!*line)
            continue;
        const char *slash = std::strrchr(line, '/');
        const char *name = slash ? slash + 1 : line;
        const int in = ::open(line, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (in < 0 || ::fstat(in, &st) != 0) {
            std::perror(line);
            return 1;
        }
        const std::string temp = ".replace-tmp-" + std::to_string(n++);
        const int out = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            std::perror(temp.c_str());
            return 1;
        }
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(out, buffer + done, size_t(got - done));
                if (put < 0) {
                    std::perror(temp.c_str());
                    return 1;
                }
                done += put;
            }
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::close(out) != 0 ||
            ::renameat(folder, temp.c_str(), folder, name) != 0) {
            std::perror(name);
            return 1;
        }
        ::close(in);
    }
    return 0;
}
