// makephoto PATH [DATE]: writes a small JPEG at PATH, with EXIF DateTimeOriginal DATE
// ("2023:06:01 09:08:07") when given, for the scripts that run the documents' examples.
#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: makephoto PATH [DATE]\n");
        return 2;
    }
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, argv[1]);
        if (argc == 3)
            image->exifData()["Exif.Photo.DateTimeOriginal"] = argv[2];
        image->writeMetadata();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "makephoto: %s\n", e.what());
        return 1;
    }
    return 0;
}
