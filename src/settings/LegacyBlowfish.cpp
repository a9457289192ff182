/*
 * Implements the legacy cipher in three layers. The constructor mixes the key into the P-array and
 * S-boxes. The block routines transform two 32-bit halves. The string routines pack Windows-1252
 * text into padded 8-byte blocks and wrap the result in Base64. The key-text helpers turn the hex
 * text of the settings into the 16 bytes the constructor takes.
 */
#include "LegacyBlowfish.h"

#include "TextFiles.h"

#include <cstring>

#include "BlowfishTables.inc"

LegacyBlowfish::LegacyBlowfish(const QByteArray &key)
{
    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s, kInitS, sizeof m_s);
    // The key bytes are read cyclically, so any key length works. An empty key counts as length 1
    // and contributes zero bytes, which leaves the P-array at its initial values.
    const int len = key.isEmpty() ? 1 : key.size();
    int j = 0;
    // Each of the 18 P entries is XORed with the next four key bytes, taken big-endian. With a
    // 16-byte key, entry 4 starts again at byte 0.
    for (quint32 &p : m_p) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) {
            const auto b = key.isEmpty() ? 0u : quint32(static_cast<unsigned char>(key[j]));
            word = (word << 8) | b;
            j = (j + 1) % len;
        }
        p ^= word;
    }
    // A zero block is encrypted repeatedly. Each result replaces the next two P entries and then
    // the S-box entries. The chain of l and r carries on from the P-array into the boxes, so later
    // entries depend on earlier replacements.
    quint32 l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        encryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (auto &box : m_s)
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
}

// Uses the four bytes of x, high byte first, to index the four S-boxes in turn.
quint32 LegacyBlowfish::f(quint32 x) const
{
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xff]) ^ m_s[2][(x >> 8) & 0xff]) + m_s[3][x & 0xff];
}

void LegacyBlowfish::encryptBlock(quint32 &left, quint32 &right) const
{
    // The rounds take their input from the block as it was before them, not from the
    // running halves: that is the legacy component's behaviour, kept for its files.
    const quint32 copyL = left;
    const quint32 copyR = right;
    left ^= m_p[0];
    for (int i = 1; i <= 16; i += 2) {
        right ^= m_p[i] ^ f(copyL);
        left ^= m_p[i + 1] ^ f(copyR);
    }
    right ^= m_p[17];
}

// Reading the cipher halves still inverts encryptBlock. Each half receives f of the same copy
// eight times, an even count, so those terms cancel. Each half is then XORed only with its P
// entries: the even ones for left, the odd ones for right.
void LegacyBlowfish::decryptBlock(quint32 &left, quint32 &right) const
{
    const quint32 copyL = left;
    const quint32 copyR = right;
    right ^= m_p[17];
    for (int i = 15; i >= 1; i -= 2) {
        left ^= m_p[i + 1] ^ f(copyR);
        right ^= m_p[i] ^ f(copyL);
    }
    left ^= m_p[0];
}

namespace {
// Little-endian: bytes 01 02 03 04 give 0x04030201. StoreLE writes a value back in the same order.
quint32 LoadLE(const char *p)
{
    return quint32(static_cast<unsigned char>(p[0])) | quint32(static_cast<unsigned char>(p[1])) << 8
        | quint32(static_cast<unsigned char>(p[2])) << 16 | quint32(static_cast<unsigned char>(p[3])) << 24;
}

void StoreLE(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}
} // namespace

QString LegacyBlowfish::encryptString(const QString &plain) const
{
    QByteArray data = ToCp1252(plain);
    // Padding always adds one to eight bytes. For 5 bytes, rest is 5: two zeros and a byte 5 are
    // appended, giving 8. For 8 bytes, rest is 0: seven zeros and a byte 0 are appended, giving
    // 16.
    const int rest = int(data.size() % 8);
    data.append(QByteArray(7 - rest, '\0'));
    data.append(char(rest));
    for (qsizetype i = 0; i < data.size(); i += 8) {
        quint32 l = LoadLE(data.constData() + i);
        quint32 r = LoadLE(data.constData() + i + 4);
        encryptBlock(l, r);
        StoreLE(data.data() + i, l);
        StoreLE(data.data() + i + 4, r);
    }
    return QString::fromLatin1(data.toBase64());
}

bool LegacyBlowfish::decryptString(const QString &cipher, QString &plain) const
{
    const auto decoded = QByteArray::fromBase64Encoding(cipher.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Rejects text that is not Base64 or whose decoded length is not a whole number of blocks.
    // plain is left unchanged.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % 8 != 0)
        return false;
    QByteArray data = decoded.decoded;
    for (qsizetype i = 0; i < data.size(); i += 8) {
        quint32 l = LoadLE(data.constData() + i);
        quint32 r = LoadLE(data.constData() + i + 4);
        decryptBlock(l, r);
        StoreLE(data.data() + i, l);
        StoreLE(data.data() + i + 4, r);
    }
    // The last byte is the count of real bytes in the last block. For 16 decrypted bytes ending in
    // 5, the plain text is 13 bytes long.
    const int count = static_cast<unsigned char>(data.back());
    if (count > 7)
        return false;
    const qsizetype length = data.size() - 8 + count;
    // The legacy writer filled the rest of the last block with zeros.
    for (qsizetype i = length; i < data.size() - 1; ++i)
        if (data[i] != '\0')
            return false;
    plain = FromCp1252(data.left(length));
    return true;
}

QString LegacyBlowfish::defaultKeyText()
{
    // Parses to the same 16 bytes as the constructor's default key.
    return QString(32, QLatin1Char('0'));
}

bool LegacyBlowfish::parseKeyText(const QString &text, QByteArray &key)
{
    const QString t = text.trimmed();
    // Exactly 32 hex digits after trimming; surrounding whitespace is allowed.
    if (t.size() != 32)
        return false;
    for (QChar c : t)
        if (!isxdigit(c.toLatin1()))
            return false;
    key = QByteArray::fromHex(t.toLatin1());
    return key.size() == 16;
}
