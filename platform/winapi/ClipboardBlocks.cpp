/*
 * Converts between clipboard payloads and Qt text, and makes names fit for files. Incoming bytes
 * are decoded by byte order mark, then by the pattern of their NULs, then as UTF-8. Outgoing HTML
 * is split into the parts before, inside and after the fragment, and put behind a header of byte
 * offsets. The functions share no changing state.
 */
#include "platform/winapi/ClipboardBlocks.h"

#include <QRegularExpression>

#include <cstdio>

namespace platform {

namespace {

QString FromUtf16(const QByteArray& bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Stopping at i + 1 drops an odd last byte. In little-endian order 41 00 gives lo 0x41 and hi
    // 0, hence U+0041.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
    }
    return text;
}

// Each offset is padded to ten digits, so the header has the same length, 105 bytes, whatever the
// values up to that width. HtmlFormatBlock relies on this to measure it before the offsets are
// known.
std::string HtmlHeader(std::size_t startHtml, std::size_t endHtml, std::size_t startFragment,
                       std::size_t endFragment)
{
    char header[160];
    std::snprintf(header, sizeof header,
                  "Version:1.0\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\n"
                  "StartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                  startHtml, endHtml, startFragment, endFragment);
    return header;
}

enum class Utf16Order { None, LittleEndian, BigEndian };

// Which byte order unmarked UTF-16 shows: a whole number of characters, and its NULs (the
// high bytes of Latin characters) at odd offsets (little-endian) or at even ones (big-endian),
// bar the odd low byte of a character such as U+4E00 or a surrogate's U+DE00. The NULs that
// end a payload are its terminator, not text; NULs on both sides alike are no UTF-16.
Utf16Order UnmarkedUtf16Order(std::string_view bytes)
{
    if (bytes.size() % 2)
        return Utf16Order::None;
    // The bytes 41 00 42 00 shrink to 41 00 42, which leaves one NUL at odd offset 1:
    // little-endian.
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    std::size_t even = 0, odd = 0;
    for (std::size_t at = bytes.find('\0'); at != std::string_view::npos; at = bytes.find('\0', at + 1))
        ++(at % 2 ? odd : even);
    // One side must outnumber the other at least four to one: 8 odd against 2 even passes, 8
    // against 3 does not.
    if (odd > 0 && odd >= 4 * even)
        return Utf16Order::LittleEndian;
    if (even > 0 && even >= 4 * odd)
        return Utf16Order::BigEndian;
    return Utf16Order::None;
}

}  // namespace

bool IsUtf16Payload(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || UnmarkedUtf16Order(bytes) != Utf16Order::None;
}

QString DecodeMimeText(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QString text;
    // Marks are tested before the guess by NULs and cut off, so they do not show up as a character
    // in the text.
    if (bytes.startsWith("\xFF\xFE"))
        text = FromUtf16(bytes.mid(2), false);
    else if (bytes.startsWith("\xFE\xFF"))
        text = FromUtf16(bytes.mid(2), true);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (const Utf16Order order = UnmarkedUtf16Order(view); order != Utf16Order::None)
        text = FromUtf16(bytes, order == Utf16Order::BigEndian);
    else
        text = QString::fromUtf8(bytes);
    // Terminators are removed after decoding, because in UTF-16 a single NUL byte may be half of a
    // real character.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

// Builds the block in two stages: settle the three parts as text, then convert them to UTF-8 and
// compute the offsets. A full document keeps its text and only has its fragment located; a bare
// snippet is wrapped in a document with fragment marks.
std::string HtmlFormatBlock(const QString& source)
{
    QString html = source;
    if (html.startsWith(QChar(0xFEFF)))
        html.remove(0, 1);
    while (html.endsWith(QChar(u'\0')))
        html.chop(1);

    static const QRegularExpression documentTag(QStringLiteral("<html[\\s>]"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyTag(QStringLiteral("<body\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charsetPrefix(QStringLiteral("^\\s*(<meta\\b[^>]*charset[^>]*>)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString startMark = QStringLiteral("<!--StartFragment-->");
    const QString endMark = QStringLiteral("<!--EndFragment-->");

    QString before, fragment, after;
    if (documentTag.match(html).hasMatch()) {
        qsizetype start = html.indexOf(startMark, 0, Qt::CaseInsensitive);
        qsizetype end = html.indexOf(endMark, 0, Qt::CaseInsensitive);
        // Existing marks are used only when both are there and in order. They stay outside the
        // fragment, in before and after.
        if (start >= 0 && end >= start + startMark.size()) {
            start += startMark.size();
        } else if (const auto body = bodyTag.match(html); body.hasMatch()) {
            // Without usable marks the fragment is the body's content, up to the closing tag or,
            // if there is none, the end of the text.
            start = body.capturedEnd();
            end = html.indexOf(QStringLiteral("</body"), start, Qt::CaseInsensitive);
            if (end < 0)
                end = html.size();
        } else {
            start = 0;
            end = html.size();
        }
        before = html.left(start);
        fragment = html.mid(start, end - start);
        after = html.mid(end);
    } else {
        QString head;
        // A charset declaration leading a snippet is moved into a head, so it does not become part
        // of the pasted fragment.
        if (const auto meta = charsetPrefix.match(html); meta.hasMatch()) {
            head = QStringLiteral("<head>") + meta.captured(1) + QStringLiteral("</head>");
            html.remove(0, meta.capturedLength());
        }
        before = QStringLiteral("<html>") + head + QStringLiteral("<body>") + startMark;
        fragment = html;
        after = endMark + QStringLiteral("</body></html>");
    }

    // Offsets count UTF-8 bytes, not QString units, so the parts are converted before they are
    // measured.
    const QByteArray pre = before.toUtf8(), frag = fragment.toUtf8(), post = after.toUtf8();
    const std::size_t headerSize = HtmlHeader(0, 0, 0, 0).size();
    // For the snippet <b>x</b> the header takes 105 bytes and the opening part 32, so the fragment
    // runs from 137 to 145, and the closing 32 bytes put EndHTML at 177.
    const std::size_t startFragment = headerSize + pre.size();
    const std::size_t endFragment = startFragment + frag.size();
    std::string block = HtmlHeader(headerSize, endFragment + post.size(), startFragment, endFragment);
    block.append(pre.constData(), pre.size());
    block.append(frag.constData(), frag.size());
    block.append(post.constData(), post.size());
    // The terminating NUL comes after EndHTML and is not counted in it.
    block.push_back('\0');
    return block;
}

// Replaces control and reserved characters with underscores, trims the ends and shortens the name
// to 255 bytes of UTF-8, a common file system limit for one name.
QString SafeFileName(const QString& name, const QString& fallback)
{
    constexpr qsizetype maxBytes = 255;
    QString safe;
    for (QChar c : name) {
        const bool reserved = c.unicode() < 0x20 || c.unicode() == 0x7F ||
                              QStringLiteral("/\\:*?\"<>|").contains(c);
        safe.append(reserved ? QChar(u'_') : c);
    }
    safe = safe.trimmed();
    // Names made only of dots, such as "..", end up empty here and give the fallback; ".profile"
    // becomes "profile".
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    // Dots and spaces are taken in one loop, since removing one can uncover the other, as in "a.
    // .".
    while (safe.endsWith(u'.') || safe.endsWith(u' '))
        safe.chop(1);
    if (safe.toUtf8().size() > maxBytes) {
        const qsizetype dot = safe.lastIndexOf(u'.');
        // An ending of at most 10 units, dot included, survives the cut; a longer one is treated
        // as part of the name.
        const QString suffix = dot > 0 && safe.size() - dot <= 10 ? safe.mid(dot) : QString();
        qsizetype room = maxBytes - suffix.toUtf8().size();
        qsizetype keep = 0;
        for (const qsizetype end = safe.size() - suffix.size(); keep < end;) {
            // A surrogate pair is kept or dropped as a whole and costs 4 bytes, so the cut never
            // splits a character's encoding.
            const qsizetype units = safe[keep].isHighSurrogate() && keep + 1 < end ? 2 : 1;
            const qsizetype bytes = units == 2 ? 4 : safe[keep].unicode() < 0x80 ? 1 : safe[keep].unicode() < 0x800 ? 2 : 3;
            if (bytes > room)
                break;
            // With 300 letters é and ".txt", room starts at 251; 125 letters use 250 bytes, and
            // the result has 254.
            room -= bytes;
            keep += units;
        }
        safe = safe.left(keep) + suffix;
    }
    // The fallback is returned as given, without the cleaning above, so the caller must pass a
    // usable name.
    return safe.isEmpty() ? fallback : safe;
}

}  // namespace platform
