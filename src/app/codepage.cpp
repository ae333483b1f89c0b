/*
 * Converts between cell bytes and Qt text, one byte per UTF-16 unit, through the Windows-1252
 * tables; messageText tries strict UTF-8 first and falls back to that byte decoding.
 */
#include "app/codepage.h"

#include "base/windows1252.h"

#include <QStringDecoder>

QString fromCodePage(std::string_view bytes) {
    QString text;
    // Every byte yields exactly one UTF-16 unit, so sizing first and writing through data() fills
    // the string without growing it.
    text.resize(static_cast<qsizetype>(bytes.size()));
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(windows1252::kCodePoints[static_cast<unsigned char>(c)]);
    return text;
}

std::string toCodePage(const QString& text, char replacement) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text)
        bytes.push_back(windows1252::fromUtf16(ch.unicode(), replacement));
    return bytes;
}

QString messageText(std::string_view message) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(message.data(), qsizetype(message.size())));
    if (!utf8.hasError())
        return text;
    return fromCodePage(message);
}
