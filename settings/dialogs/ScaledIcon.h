#pragma once
// An icon from a picture drawn at 1×, 2× and 3× ("name.png", "name@2x.png", "name@3x.png"), each
// drawing added whatever the screen's scale when the icon is made, so every screen gets its own.
#include <QIcon>
#include <QString>

QIcon ScaledIcon(const QString& resource);
