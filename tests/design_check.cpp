// The window's design checked in a screenshot taken elsewhere, such as a
// browser's: design_check SHOT.png SCALE prints what of the design the shot
// misses and fails, or prints nothing; with "note" it prints the share of the
// window's middle that a note covers; with "browser" it takes the check boxes
// as a browser draws them.
#include "design_checks.h"

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    const bool note = argc == 4 && QLatin1String(argv[3]) == QLatin1String("note");
    const bool browser = argc == 4 && QLatin1String(argv[3]) == QLatin1String("browser");
    if (argc != 3 && !note && !browser) {
        std::fputs("usage: design_check SHOT.png SCALE [note | browser]\n", stderr);
        return 2;
    }
    const QImage shot(QString::fromLocal8Bit(argv[1]));
    bool isNumber = false;
    const double scale = QString::fromLatin1(argv[2]).toDouble(&isNumber);
    if (shot.isNull() || !isNumber || scale <= 0) {
        std::fprintf(stderr, "design_check: no image in %s, or no scale in %s\n", argv[1], argv[2]);
        return 2;
    }
    if (note) {
        std::printf("%.3f\n", design_checks::share(shot, design_checks::WindowMiddle, scale,
                                                   design_checks::toolTipColour));
        return 0;
    }
    const QString missed = design_checks::mismatch(shot, scale, 0,
                                                   browser ? design_checks::Boxes::Browser : design_checks::Boxes::Qt);
    std::fputs(qPrintable(missed.isEmpty() ? missed : missed + u'\n'), stdout);
    return missed.isEmpty() ? 0 : 1;
}
