// Writes the program's picture as a PNG at one size, for the desktop's icon theme.
#include "window_icon.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE FILE.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024 || !LightningImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write a %s px icon to %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    return 0;
}
