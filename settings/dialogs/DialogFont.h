#pragma once
// The settings dialogs' font: one that shows Chinese on a stock Linux desktop, 12 pixels high.
#include <QFont>

QFont DialogFont();
