#pragma once
// The basket's own pictures, decoded when the program was built (assets/<name>.png). Each image
// shares the program's constant pixels.
#include <QImage>

QImage BasketPicture();     // basket.png
QImage Basket2xPicture();   // basket@2x.png
QImage Basket3xPicture();   // basket@3x.png
QImage DroppedPicture();    // basket-drop.png
QImage Dropped2xPicture();  // basket-drop@2x.png
QImage Dropped3xPicture();  // basket-drop@3x.png
QImage ProgramPicture();  // dropbasket.png, the window icon
