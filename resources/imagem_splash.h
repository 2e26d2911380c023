#pragma once

class QImage;

// splash.png as the build compiled it in (gera_pixels): shown without decoding anything,
// and without the look for image plugins that the first picture read makes. Format_RGB32,
// over the program's own read-only pixels, which no copy of the image can write to.
QImage Imagem_Splash();
