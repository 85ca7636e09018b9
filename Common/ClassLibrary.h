#pragma once
// The class library's types under the names the components are written against.
#include <functional>
#include <string>
#include <vector>

class QImage;
class QObject;
class QWidget;

using TObject = QObject;
using TComponent = QObject;
using TWinControl = QWidget;
using AnsiString = std::string;     // 8-bit text in the system code page, or raw bytes
using WideString = std::u16string;  // UTF-16
using TStrings = std::vector<std::string>;
using TBitmap = QImage;
using TNotifyEvent = std::function<void(TObject* Sender)>;
