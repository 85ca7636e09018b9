#pragma once
// The byte layouts of the clipboard formats a drag is presented in, built from what an X11
// drag source hands over.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Whether a MIME payload is UTF-16: it starts with a UTF-16 byte-order mark, or (as some
// sources send UTF-16 without saying so) it has an even size and its NULs before the
// terminating ones sit, nearly all, in the high bytes of characters of one byte order.
bool IsUtf16Payload(std::string_view bytes);

// Text from a MIME payload: UTF-16 when IsUtf16Payload says so, UTF-8 otherwise; trailing
// NULs dropped.
QString DecodeMimeText(const QByteArray& bytes);

// The "HTML Format" block: a Version:1.0 header whose 10-digit offsets point at the document
// and the fragment, then the document in UTF-8, then a NUL. A bare fragment is wrapped in a
// document; a leading charset <meta> (as Firefox prefixes its fragments) moves into its head.
std::string HtmlFormatBlock(const QString& html);

// A name that is safe as a single file name on every system: no path separators, reserved
// or control characters, no leading dots, at most 255 bytes in UTF-8 (the encoding Qt gives
// file names) keeping a short suffix; fallback when nothing is left.
QString SafeFileName(const QString& name, const QString& fallback);

}  // namespace platform
