#pragma once

class QIcon;
class QImage;

// The program's picture: a white lightning bolt rising from the lower left to
// the upper right across a black square in a grey border, greys only, opaque.
QImage LightningImage(int size);
QIcon LightningIcon();
