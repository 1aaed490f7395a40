// The window's preview of tags or photo dates not read before, from the control string's last
// key to the target list painted with every posted event processed, through the real MainWidget
// offscreen; and a keystroke after it, the values kept. Helper of bench/cli-tags.sh, which runs
// quillet-cli over the same files in turns with it.
//
//   bench_windowtags preview DIR CONTROLSTRING   prints "first-ms again-ms"
//   bench_windowtags warm DIR                    new times on every file, then its bytes read
//   bench_windowtags id3v2 DIR N                 N MP3 files with an ID3v2.3 tag each
//   bench_windowtags photos DIR N                N JPEG files, each its own DateTimeOriginal
// Before the first key every file gets new times (so no tag or date is kept) and its bytes are
// read again (so that both programs find the same warm page cache on a loaded machine).
#include "tests/ui/paints.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/keslave.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string numbered(const char *stem, long i, const char *extension)
{
    std::string number = std::to_string(i);
    number.insert(0, number.size() < 6 ? 6 - number.size() : 0, '0');
    return stem + number + extension;
}

bool writeFile(int dir, const std::string &name, const std::string &bytes)
{
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        std::perror(name.c_str());
    return ok;
}

std::string syncsafe(std::size_t n)
{
    return {char((n >> 21) & 0x7f), char((n >> 14) & 0x7f), char((n >> 7) & 0x7f), char(n & 0x7f)};
}

// An ID3v2.3 text frame in Latin-1.
std::string textFrame(const char *id, const std::string &text)
{
    const std::size_t n = text.size() + 1;
    std::string frame(id, 4);
    frame += {char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0, 0};
    return frame + text;
}

// A tag at the start as encoders write it (frames, then padding), then some bytes of sound.
int makeId3v2(const char *dirPath, long n)
{
    const int dir = ::open(dirPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (long i = 0; i < n; ++i) {
        std::string frames = textFrame("TIT2", numbered("Title ", i, "")) +
                             textFrame("TPE1", numbered("Artist ", i % 97, "")) +
                             textFrame("TALB", "Album") + textFrame("TYER", "2001");
        frames.resize(frames.size() + 1024, '\0');
        std::string file = std::string("ID3\x03\x00\x00", 6) + syncsafe(frames.size()) + frames;
        file.append(8192, '\x55');
        if (!writeFile(dir, numbered("track-", i, ".mp3"), file))
            return 1;
    }
    return 0;
}

// One JPEG written by exiv2, copied with another minute and second in each.
int makePhotos(const char *dirPath, long n)
{
    const char taken[] = "2023:06:01 09:08:07";
    const std::string model = std::string(dirPath) + "/.model.jpg";
    {
        auto image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, model);
        image->exifData()["Exif.Image.Model"] = "Bench camera";
        image->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
        image->writeMetadata();
    }
    std::string bytes;
    {
        const int fd = ::open(model.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        bytes.resize(std::size_t(st.st_size));
        if (::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            return std::perror("model"), 1;
        ::close(fd);
    }
    ::unlink(model.c_str());
    const std::size_t at = bytes.find(taken);
    if (at == std::string::npos)
        return std::fputs("no date in the model photo\n", stderr), 1;
    const int dir = ::open(dirPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (long i = 0; i < n; ++i) {
        std::string copy = bytes;
        const std::string minuteSecond =
            std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
        copy.replace(at + 14, 5, minuteSecond);
        if (!writeFile(dir, numbered("IMG_", i, ".jpg"), copy))
            return 1;
    }
    return 0;
}

// New times on every file, so that nothing read of it before is kept; then all its bytes read.
void warm(const std::string &dirPath)
{
    DIR *d = ::opendir(dirPath.c_str());
    if (!d)
        return;
    const int dir = ::dirfd(d);
    std::vector<char> buffer(1 << 16);
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        ::utimensat(dir, e->d_name, nullptr, 0);
        const int fd = ::openat(dir, e->d_name, O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::closedir(d);
}

void settle()
{
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
    }
}

// The time from the key to the target list painted, nothing left to process; -1 if never.
double keystroke(QWidget *window, Paints &list, Qt::Key key)
{
    const int before = list.count;
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(window->windowHandle(), key);
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (events->processEvents(QEventLoop::AllEvents))
            continue;
        if (list.count > before)
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return -1;
}

// The control string but its last character in the field, every row selected; then that
// character typed, twice: once over files not read, once again after a backspace.
int preview(int argc, char **argv, const std::string &dir, const QString &controlString)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto *window = new MainWidget;
    window->resize(720, 417);
    window->show();
    Paints paints(window->TargetList->viewport());
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "the window is not active\n");
    window->slave->opendir(QByteArray::fromStdString(dir), 1);
    window->SourceList->selectAll(true);
    QLineEdit *field = window->ControlString->lineEdit();
    field->setFocus();
    window->ControlString->setEditText(controlString.chopped(1));
    field->setCursorPosition(int(field->text().size()));
    settle();
    const Qt::Key last = Qt::Key(controlString.back().unicode());
    warm(dir);
    const double first = keystroke(window, paints, last);
    keystroke(window, paints, Qt::Key_Backspace);
    const double again = keystroke(window, paints, last);
    const int rows = window->TargetList->count();
    const bool shown = window->ControlString->currentText() == controlString && rows > 0 &&
                       rows == window->SourceList->count() &&
                       window->TargetList->bytes(0) != window->SourceList->bytes(0);
    delete window;
    if (first < 0 || again < 0 || !shown) {
        std::fprintf(stderr, "the target list does not show the new names\n");
        return 1;
    }
    std::printf("%.3f %.3f\n", first, again);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "preview" && argc == 4)
        return preview(argc, argv, argv[2], QString::fromUtf8(argv[3]));
    if (mode == "warm" && argc == 3)
        return warm(argv[2]), 0;
    if (mode == "id3v2" && argc == 4)
        return makeId3v2(argv[2], std::atol(argv[3]));
    if (mode == "photos" && argc == 4)
        return makePhotos(argv[2], std::atol(argv[3]));
    std::fputs("usage: bench_windowtags preview DIR CS | warm DIR | id3v2|photos DIR N\n", stderr);
    return 2;
}
