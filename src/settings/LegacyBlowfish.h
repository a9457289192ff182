#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The Blowfish routine of the component that wrote "Security.INI" in existing installations.
// Its round routine reads every round's input from a copy of the block taken before the rounds,
// so the cipher reduces to an XOR with a key-dependent value: obfuscation, not protection. It is
// kept so that existing files stay readable; the file's permissions are what protect it.
class LegacyBlowfish
{
public:
    // 16 key bytes; the component's initial key is all zero.
    explicit LegacyBlowfish(const QByteArray &key = QByteArray(16, '\0'));

    void encryptBlock(quint32 &left, quint32 &right) const;
    void decryptBlock(quint32 &left, quint32 &right) const;

    // ECB over the text's Windows-1252 bytes, zero padding, the count of bytes in the last
    // block in its last byte; Base64.
    QString encryptString(const QString &plain) const;
    // False (and plain untouched) for text that is no such cipher text.
    bool decryptString(const QString &cipher, QString &plain) const;

    // The default key as it is written in the settings: 32 hex zeros.
    static QString defaultKeyText();
    // Hex text to 16 key bytes; false for anything else.
    static bool parseKeyText(const QString &text, QByteArray &key);

private:
    quint32 f(quint32 x) const;

    quint32 m_p[18];
    quint32 m_s[4][256];
};
