#pragma once
// The basket's own pictures, decoded when the program was built (assets/<name>.png). Each image
// shares the program's constant pixels.
#include <QImage>

QImage BasketPicture();   // basket.png
QImage DroppedPicture();  // basket-drop.png
QImage ProgramPicture();  // dropbasket.png, the window icon
