// Draws the main window's images and writes them as XPM data with exact colour counts.
// Not part of the build; run it again only to change a drawing:
//   g++ -std=c++17 -fPIC drawmainimages.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw .
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Mean colour of a group of pixels. n is the pixel count and weighs the mean when two groups
// merge, so counting has to be finished before merging starts.
struct Cluster {
    double r, g, b, n;
};

// Ward merging of the picture's colours until exactly `colours` remain (transparency is one).
void writeXpm(const QImage &source, const QString &dir, const char *name, int colours)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    std::map<QRgb, int> index;
    std::vector<Cluster> clusters;
    // Cluster number of each pixel, row by row; -1 stays where the pixel is transparent.
    std::vector<int> pixel(size_t(w * h), -1);
    bool transparent = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            // Pixels end up either opaque or None, so alpha is cut at half: 127 becomes
            // transparent, 128 fully opaque with its colour unblended.
            if (qAlpha(c) < 128) {
                transparent = true;
                continue;
            }
            // Alpha is dropped here, so smoothed edge pixels that differ only in alpha share one
            // cluster.
            const QRgb key = qRgb(qRed(c), qGreen(c), qBlue(c));
            auto it = index.find(key);
            if (it == index.end()) {
                it = index.emplace(key, int(clusters.size())).first;
                clusters.push_back({double(qRed(c)), double(qGreen(c)), double(qBlue(c)), 0});
            }
            clusters[size_t(it->second)].n += 1;
            pixel[size_t(y * w + x)] = it->second;
        }
    // None takes one of the colours: 9 with transparency leaves 8 clusters.
    const int want = colours - (transparent ? 1 : 0);
    std::vector<int> parent(clusters.size());
    // Every cluster starts as its own root. alive lists the remaining roots; merged clusters are
    // reached only through parent.
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    std::vector<int> alive(parent);
    // Merging can only lower the count, so a drawing with too few colours ends the program before
    // its file is written.
    if (int(alive.size()) < want) {
        std::fprintf(stderr, "%s: only %zu colours drawn, %d wanted\n", name, alive.size(), want);
        std::exit(1);
    }
    while (int(alive.size()) > want) {
        double best = 1e300;
        size_t bi = 0, bj = 0;
        for (size_t i = 0; i < alive.size(); ++i)
            for (size_t j = i + 1; j < alive.size(); ++j) {
                const Cluster &a = clusters[size_t(alive[i])], &b = clusters[size_t(alive[j])];
                const double d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                                 (a.b - b.b) * (a.b - b.b);
                // Growth in squared error if the two merge. Groups of 1 and 3 pixels at squared
                // distance 16 cost 1 * 3 / 4 * 16 = 12, so small groups close to another tend to
                // go first.
                const double cost = a.n * b.n / (a.n + b.n) * d;
                if (cost < best) {
                    best = cost;
                    bi = i;
                    bj = j;
                }
            }
        Cluster &a = clusters[size_t(alive[bi])];
        const Cluster &b = clusters[size_t(alive[bj])];
        const double n = a.n + b.n;
        a = {(a.r * a.n + b.r * b.n) / n, (a.g * a.n + b.g * b.n) / n, (a.b * a.n + b.b * b.n) / n, n};
        // bj lies after bi, so the erase leaves bi's entry in place. parent has to be set first,
        // because the erase changes what alive[bj] refers to.
        parent[size_t(alive[bj])] = alive[bi];
        alive.erase(alive.begin() + long(bj));
    }
    const auto root = [&](int i) {
        // Merges chain up: if 5 went into 3 and 3 later into 1, a pixel of cluster 5 gets the
        // colour of 1.
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)];
        return i;
    };
    // Two clusters may round to the same value; nudge them apart so the count stays exact.
    std::map<int, QString> hexOf;
    std::map<QString, int> used;
    for (int a : alive) {
        Cluster &c = clusters[size_t(a)];
        int r = int(std::lround(c.r)), g = int(std::lround(c.g)), b = int(std::lround(c.b));
        QString hex;
        for (int k = 0;; ++k) {
            hex = QString::asprintf("#%02X%02X%02X", r, g, std::min(255, b + k));
            if (!used.count(hex))
                break;
        }
        used[hex] = a;
        hexOf[a] = hex;
    }
    // 77 symbols without a double quote or backslash, which would need escaping inside the C
    // strings written below. Up to 77 colours take one character per pixel, 223 take two.
    const char *symbols = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*=-;:>,<";
    const int base = int(std::strlen(symbols));
    const int cpp = colours <= base ? 1 : 2;
    std::map<int, QString> code;
    int k = transparent ? 1 : 0;
    const auto symbol = [&](int i) {
        // With two characters, number 80 gives 80 / 77 = 1 and 80 % 77 = 3, so "#b".
        return cpp == 1 ? QString(QChar(symbols[i])) : QString(QChar(symbols[i / base])) + QChar(symbols[i % base]);
    };
    for (int a : alive)
        code[a] = symbol(k++);
    // Transparent pixels show as blanks in the file. No symbol is a blank, so this clashes with no
    // colour code.
    const QString none = symbol(0).replace(QLatin1Char('.'), QLatin1Char(' '));

    QFile out(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".xpm"));
    out.open(QIODevice::WriteOnly);
    QTextStream s(&out);
    s << "/* XPM */\nstatic const char *const " << name << "_xpm[] = {\n";
    s << "\"" << w << " " << h << " " << colours << " " << cpp << "\",\n";
    if (transparent)
        s << "\"" << none << " c None\",\n";
    for (int a : alive)
        s << "\"" << code[a] << " c " << hexOf[a] << "\",\n";
    for (int y = 0; y < h; ++y) {
        s << "\"";
        for (int x = 0; x < w; ++x) {
            const int p = pixel[size_t(y * w + x)];
            // pixel still holds the cluster from before merging, hence the way through root to the
            // one that has a code.
            s << (p < 0 ? none : code[root(p)]);
        }
        s << (y + 1 < h ? "\",\n" : "\"};\n");
    }
}

// A goose quill from the tip (bottom left) to the vane's end (top right).
void drawQuill(QPainter &p, QPointF tip, QPointF end, double width, QColor vane, QColor shaft)
{
    const QPointF d = end - tip;
    const double len = std::hypot(d.x(), d.y());
    // u points along the quill and n across it. tip and end must differ, as len divides.
    const QPointF u = d / len, n(-u.y(), u.x());
    QPainterPath feather;
    // The lower 28 percent stay bare shaft: from (8, 27) to (30, 2) the vane starts at about
    // (14.2, 20).
    const QPointF start = tip + u * (len * 0.28);
    feather.moveTo(start);
    feather.cubicTo(start + n * width + u * (len * 0.15), end + n * (width * 0.9) - u * (len * 0.2), end);
    feather.cubicTo(end - n * (width * 0.5) - u * (len * 0.25), start - n * (width * 0.6) + u * (len * 0.1), start);
    p.setPen(QPen(vane.darker(160), 0.8));
    p.setBrush(vane);
    p.drawPath(feather);
    // The shaft goes on top of the vane, at least 1 pixel thick; width 6 gives 1.5.
    p.setPen(QPen(shaft, std::max(1.0, width / 4)));
    p.drawLine(tip, end - u * (len * 0.05));
}

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and what no drawing covers has to be transparent to
    // become None.
    img.fill(Qt::transparent);
    return img;
}

// Eight opaque colours plus transparency make the nine that main asks for, so writeXpm merges
// nothing here. Losing one of them would make it exit, and smoothing would bring in blends to
// merge.
QImage windowIcon()
{
    QImage img = blank(32, 32);
    QPainter p(&img);
    // A sheet with a folded corner, written lines, and a quill; drawn without smoothing so the
    // nine colours stay crisp at 32 pixels.
    QPolygon sheet({QPoint(4, 3), QPoint(21, 3), QPoint(27, 9), QPoint(27, 29), QPoint(4, 29)});
    p.setPen(QColor(0x30, 0x38, 0x48));
    p.setBrush(QColor(0xFA, 0xF6, 0xE8));
    p.drawPolygon(sheet);
    p.setBrush(QColor(0xD8, 0xD0, 0xB8));
    p.drawPolygon(QPolygon({QPoint(21, 3), QPoint(21, 9), QPoint(27, 9)}));
    p.setPen(QColor(0x9A, 0xA4, 0xB8));
    // Lines at 12, 16, 20 and 24; the lower two stop at x 15, short of the quill's vane, and the
    // last is then partly redrawn in blue.
    for (int y = 12; y <= 26; y += 4)
        p.drawLine(7, y, y < 20 ? 22 : 15, y);
    p.setPen(QColor(0x20, 0x40, 0x90));
    p.drawLine(8, 24, 14, 24);
    // quill
    QPolygon vane({QPoint(14, 22), QPoint(18, 12), QPoint(25, 4), QPoint(30, 1), QPoint(29, 6),
                   QPoint(24, 14), QPoint(16, 22)});
    p.setPen(QColor(0x8A, 0x3A, 0x10));
    p.setBrush(QColor(0xE8, 0x88, 0x30));
    p.drawPolygon(vane);
    p.setPen(QColor(0xF8, 0xD8, 0x90));
    p.drawLine(15, 21, 29, 2);
    p.setPen(QColor(0x30, 0x38, 0x48));
    p.drawLine(12, 25, 15, 21);
    return img;
}

// Painted back to front: rear wall, sheet, front flap, shine, arrow, so the order of the blocks
// decides what is covered. main asks for 223 colours, which the gradients and smoothed edges have
// to supply.
QImage openFolder()
{
    QImage img = blank(22, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // back of the folder
    QLinearGradient back(0, 3, 0, 19);
    back.setColorAt(0, QColor(0xF6, 0xD3, 0x6B));
    back.setColorAt(1, QColor(0xC8, 0x8A, 0x1E));
    QPainterPath rear;
    rear.moveTo(1.5, 18.5);
    // Corners at half coordinates centre the 1 pixel pen on a pixel row or column, so straight
    // edges stay sharp despite the smoothing.
    rear.lineTo(1.5, 4.5);
    rear.lineTo(7.5, 4.5);
    rear.lineTo(9.5, 6.5);
    rear.lineTo(17.5, 6.5);
    rear.lineTo(17.5, 18.5);
    rear.closeSubpath();
    p.setPen(QPen(QColor(0x7A, 0x4E, 0x08), 1));
    p.setBrush(back);
    p.drawPath(rear);
    // a sheet sticking out
    QLinearGradient paper(4, 3, 14, 14);
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xC8, 0xD0, 0xDC));
    p.setPen(QPen(QColor(0x80, 0x88, 0x98), 0.8));
    p.setBrush(paper);
    p.drawRect(QRectF(4.5, 2.5, 11, 12));
    // open front flap, tilted
    QLinearGradient front(6, 9, 14, 21);
    front.setColorAt(0, QColor(0xFF, 0xE8, 0x90));
    front.setColorAt(0.5, QColor(0xF2, 0xB8, 0x3A));
    front.setColorAt(1, QColor(0xB0, 0x70, 0x10));
    QPainterPath flap;
    flap.moveTo(1.5, 18.5);
    flap.lineTo(5.0, 9.5);
    flap.lineTo(20.5, 9.5);
    flap.lineTo(17.5, 18.5);
    flap.closeSubpath();
    p.setPen(QPen(QColor(0x7A, 0x4E, 0x08), 1));
    p.setBrush(front);
    p.drawPath(flap);
    // shine on the flap
    QRadialGradient shine(9, 12, 6);
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    // White fades to nothing 6 pixels from the centre; painting it with the flap's own path keeps
    // the glow inside the flap.
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawPath(flap);
    // green arrow: "open"
    QLinearGradient arrowFill(14, 12, 21, 21);
    arrowFill.setColorAt(0, QColor(0x90, 0xE0, 0x70));
    arrowFill.setColorAt(1, QColor(0x20, 0x80, 0x20));
    QPainterPath arrow;
    arrow.moveTo(17.5, 11.0);
    arrow.lineTo(21.5, 15.0);
    arrow.lineTo(19.0, 15.0);
    arrow.lineTo(19.0, 20.5);
    arrow.lineTo(16.0, 20.5);
    arrow.lineTo(16.0, 15.0);
    arrow.lineTo(13.5, 15.0);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x10, 0x50, 0x10), 0.8));
    p.setBrush(arrowFill);
    p.drawPath(arrow);
    return img;
}

QImage builderButton()
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a magic wand with sparks: the builder composes the control string
    p.setPen(QPen(QColor(0x20, 0x20, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 13.5), QPointF(10, 6));
    p.setPen(QPen(QColor(0xF0, 0xF0, 0xF0), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 6), QPointF(11.5, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF8, 0xC8, 0x20));
    QPainterPath star;
    const double cx = 12, cy = 4, r1 = 3.6, r2 = 1.2;
    for (int i = 0; i < 8; ++i) {
        // Eight points 45 degrees apart alternate between radius 3.6 and 1.2, a star with four
        // rays: (15.6, 4) first, then about (12.85, 4.85).
        const double a = i * M_PI / 4, r = i % 2 ? r2 : r1;
        const QPointF q(cx + r * std::cos(a), cy + r * std::sin(a));
        i ? star.lineTo(q) : star.moveTo(q);
    }
    star.closeSubpath();
    p.drawPath(star);
    p.setBrush(QColor(0x40, 0x90, 0xF0));
    p.drawEllipse(QPointF(5, 4), 1.3, 1.3);
    p.setBrush(QColor(0xE0, 0x40, 0x60));
    p.drawEllipse(QPointF(13, 11), 1.3, 1.3);
    return img;
}

// The gradient fills the whole image, so it needs no blank start and has no transparent pixel: all
// 10 colours go to clusters.
QImage banner()
{
    QImage img(260, 30, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 260, 0);
    sky.setColorAt(0, QColor(0x1C, 0x3A, 0x5E));
    sky.setColorAt(1, QColor(0x3E, 0x78, 0xA8));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawQuill(p, QPointF(8, 27), QPointF(30, 2), 6, QColor(0xF4, 0xEE, 0xDA), QColor(0xC8, 0xB8, 0x90));
    // Qt puts in another font where this one is missing, so the drawn text depends on the fonts
    // installed.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(22);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(QColor(0x0C, 0x1C, 0x30));
    // The same word drawn twice, dark first and then light 1.5 pixels up and left, leaves the dark
    // one as a shadow.
    p.drawText(QRectF(40, 2, 140, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillet"));
    p.setPen(QColor(0xFF, 0xF6, 0xDC));
    p.drawText(QRectF(38.5, 0.5, 140, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillet"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(QColor(0xB8, 0xD4, 0xEC));
    p.drawText(QRectF(140, 4, 116, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("many files, one go"));
    return img;
}

QImage ornament()
{
    QImage img = blank(22, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a small compass rose, shaded like a brass boss
    QRadialGradient disc(9, 9, 12);
    // The gradient's centre (9, 9) lies up and left of the disc's own (11, 11), so the light seems
    // to come from there.
    disc.setColorAt(0, QColor(0xFF, 0xF0, 0xB0));
    disc.setColorAt(0.6, QColor(0xD0, 0x98, 0x30));
    disc.setColorAt(1, QColor(0x70, 0x40, 0x08));
    p.setPen(QPen(QColor(0x50, 0x30, 0x08), 1));
    p.setBrush(disc);
    p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    QPainterPath rose;
    const double c = 11;
    for (int i = 0; i < 8; ++i) {
        // The quarter turn back puts the first ray straight up, at (11, 3), as y grows downwards.
        const double a = i * M_PI / 4 - M_PI / 2, r = i % 2 ? 3.0 : 8.0;
        const QPointF q(c + r * std::cos(a), c + r * std::sin(a));
        i ? rose.lineTo(q) : rose.moveTo(q);
    }
    rose.closeSubpath();
    QLinearGradient steel(4, 4, 18, 18);
    steel.setColorAt(0, QColor(0xE8, 0xF0, 0xFF));
    steel.setColorAt(1, QColor(0x30, 0x48, 0x78));
    p.setPen(QPen(QColor(0x18, 0x20, 0x38), 0.6));
    p.setBrush(steel);
    p.drawPath(rose);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    p.drawEllipse(QPointF(c, c), 1.6, 1.6);
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The count includes transparency, and the name serves twice: main_icon becomes main_icon.xpm
    // and the array main_icon_xpm.
    writeXpm(windowIcon(), dir, "main_icon", 9);
    writeXpm(openFolder(), dir, "main_openfolder", 223);
    writeXpm(builderButton(), dir, "main_builder", 12);
    writeXpm(banner(), dir, "main_banner", 10);
    writeXpm(ornament(), dir, "main_ornament", 74);
    return 0;
}
