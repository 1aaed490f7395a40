// Helper of cli-rename.sh: makes the files, the bare rename loop, and runs a command with its
// time and peak memory.
//
//   renamehelper create DIR N     N empty files file-000000.dat ... in DIR
//   renamehelper named DIR N      N empty files of names 18 to 38 bytes long, 28 on average
//   renamehelper tagged DIR N     N MP3 files track-000000.mp3 ... with an ID3v1 tag each
//   renamehelper rename DIR N     renameat2 each to FILE-000000.DAT over a descriptor of DIR
//   renamehelper unrename DIR N   the same back, FILE-000000.DAT to file-000000.dat
//   renamehelper run CMD ARG...   CMD with stdout to /dev/null; prints
//                                 "seconds maxrss-KiB cpu-seconds"
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif

static std::string number(long i)
{
    std::string s = std::to_string(i);
    return std::string(s.size() < 6 ? 6 - s.size() : 0, '0') + s;
}

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "create") == 0) {
        const int dir = ::open(argv[2], O_RDONLY | O_DIRECTORY);
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i) {
            const int fd = ::openat(dir, ("file-" + number(i) + ".dat").c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return std::perror("create"), 1;
            ::close(fd);
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "named") == 0) {
        const int dir = ::open(argv[2], O_RDONLY | O_DIRECTORY);
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i) {
            // 18 + 0..20 bytes: "t0000042 " and letters, then ".mp3"
            std::string name = "t" + std::string(7, '0') + std::to_string(i) + ' ';
            name.erase(1, name.size() - 10);
            name.resize(size_t(18 + (i * 7919) % 21) - 4, 'a' + char(i % 26));
            name += ".mp3";
            const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return std::perror("named"), 1;
            ::close(fd);
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "tagged") == 0) {
        const int dir = ::open(argv[2], O_RDONLY | O_DIRECTORY);
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i) {
            // Some audio bytes, then the 128-byte trailer: title, artist, album, year.
            std::string file(4096, '\x55');
            std::string tag(128, '\0');
            const std::string title = "Title " + number(i), artist = "Artist " + number(i % 97);
            tag.replace(0, 3, "TAG");
            tag.replace(3, title.size(), title);
            tag.replace(33, artist.size(), artist);
            tag.replace(63, 5, "Album");
            tag.replace(93, 4, "2001");
            file += tag;
            const int fd = ::openat(dir, ("track-" + number(i) + ".mp3").c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size()))
                return std::perror("tagged"), 1;
            ::close(fd);
        }
        return 0;
    }
    const bool back = argc >= 4 && std::strcmp(argv[1], "unrename") == 0;
    if (argc >= 4 && (back || std::strcmp(argv[1], "rename") == 0)) {
        const int dir = ::open(argv[2], O_RDONLY | O_DIRECTORY);
        const long n = std::atol(argv[3]);
        for (long i = 0; i < n; ++i) {
            std::string from = "file-" + number(i) + ".dat";
            std::string to = "FILE-" + number(i) + ".DAT";
            if (back)
                from.swap(to);
            if (::syscall(SYS_renameat2, dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) != 0)
                return std::perror("renameat2"), 1;
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execvp(argv[2], argv + 2);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto secondsOf = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        std::printf("%.6f %ld %.6f\n", seconds, usage.ru_maxrss,
                    secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime));
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    std::fputs("usage: renamehelper create|named|tagged|rename|unrename DIR N | run CMD...\n",
               stderr);
    return 2;
}
